#include "app/Main.h"

#include "app/Application.h"
#include "app/DatabaseWatch.h"
#include "app/DisplayPlatform.h"
#include "app/Locker.h"
#include "app/Module1.h"
#include "data/KeyRing.h"
#include "platform/RunningCopy.h"
#include "windows/common/Forms.h"
#include "windows/launcher/LauncherHotkey.h"
#include "windows/login/Form2.h"
#include "windows/palette/PaletteHotkey.h"

#include <sys/prctl.h>
#include <sys/resource.h>

int main(int argc, char* argv[]) {
    // A core file would hold decrypted rows and the key: none is ever written, and the process
    // cannot be read through /proc or a debugger by other processes of the user.
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    const struct rlimit noCore { 0, 0 };
    ::setrlimit(RLIMIT_CORE, &noCore);
    Module1::preferX11Platform();
    Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("PelmoraExp"));
    // The program lives in the tray with every window hidden; only its exit routine ends it.
    QApplication::setQuitOnLastWindowClosed(false);

    // A second start in the same folder brings up the running copy's launcher and ends here, before
    // the database or any window is touched.
    platform::RunningCopy runningCopy(QCoreApplication::applicationDirPath());
    if (!runningCopy.claimOrHandOver())
        return 0;
    bool started = false;
    bool askedWhileStarting = false;
    QObject::connect(&runningCopy, &platform::RunningCopy::showRequested, [&] {
        if (started)
            forms::get<Form2>()->pTrayNotify(Form2::LeftDown); // placed as a tray press places it
        else
            askedWhileStarting = true;
    });

    if (Module1::Main() == Module1::StartResult::Ended)
        return 0;
    started = true;
    // Locks by itself after the idle time and on the desktop's lock and sleep.
    Locker locker;
    locker.setKeyWiper([] { data::KeyRing::current().forget(); });
    locker.readIdleSetting();
    locker.watchDesktop();
    // Other writers of the file: sync engines, the same file open on another machine.
    DatabaseWatch databaseWatch(Module1::appFile(Module1::DatabaseFile));
    Form2* login = forms::get<Form2>();
    login->showLauncherWithoutTray();
    if (askedWhileStarting)
        login->pTrayNotify(Form2::LeftDown);
    // The search palette's global hotkey; one that cannot be had is told once.
    PaletteHotkey paletteHotkey;
    paletteHotkey.start();
    // The launcher's, beside it.
    LauncherHotkey launcherHotkey;
    launcherHotkey.start();
    return QApplication::exec();
}
