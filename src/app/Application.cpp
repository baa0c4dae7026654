#include "app/Application.h"

#include "data/DbError.h"
#include "windows/common/MsgBox.h"

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
    // Only Main's start-up error and Exit end the program; every other error is reported where it
    // happened and the event counts as handled.
    try {
        return QApplication::notify(receiver, event);
    } catch (const data::DbError& e) {
        MsgBox(e.description());
    } catch (const std::exception& e) {
        MsgBox(QString::fromLocal8Bit(e.what()));
    }
    return true;
}
