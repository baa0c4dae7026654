// The web browser the program drives: one Chromium-family process per program run, started on first
// use and again after the user closed it, with its own profile under the user's data folder.
#pragma once

#include "platform/DevToolsPipe.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace platform {

class BrowserWindow;

class Browser {
public:
    static Browser& instance();

    // The browser program: PELMORA_BROWSER, else the first Chromium-family browser on PATH; empty
    // when there is none.
    static QString findProgram();
    // What to tell a user who has none.
    static QString noBrowserMessage();
    // The profile folder of browsers started from programFolder.
    static QString profileFolder(const QString& programFolder);
    // Arguments for a browser started from programFolder (the pipe flag is added by the pipe).
    static QStringList arguments(const QString& programFolder);

    // A new top-level window, on a browser started now if none runs; null with error set on failure.
    std::unique_ptr<BrowserWindow> newWindow(QString* error);
    // True while the browser started by this program is running.
    bool isRunning() const { return pipe_ && pipe_->isOpen(); }
    // Ends the browser (tests; the program leaves it to the user).
    void quit();

private:
    bool ensureRunning(QString* error);

    std::shared_ptr<DevToolsPipe> pipe_;
};

} // namespace platform
