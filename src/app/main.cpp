#include "app/Main.h"

#include "windows/common/Forms.h"
#include "windows/login/Form2.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("PelmoraExp"));
    // The program lives in the tray with every window hidden; only its exit routine ends it.
    QApplication::setQuitOnLastWindowClosed(false);
    Form2::LauncherWithoutTray = true;
    if (Module1::Main() == Module1::StartResult::Ended)
        return 0;
    forms::get<Form2>()->keepReachableWithoutTray();
    return QApplication::exec();
}
