// The web browser the program drives: one Chromium-family process per program run, started on first
// use and again after the user closed it, with its own profile under the user's data folder.
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>

namespace platform {

class BrowserDriver;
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
    // Variables added to the browser's environment ("NAME=value"): its crash reports stay in the profile.
    static QStringList environment(const QString& programFolder);
    // Makes the profile folder (owner only) and switches off, in its preferences, the browser's own
    // password saving, sign-in offers and form autofill; every other preference is kept. Done before
    // each start: the browser writes its preferences back when it ends.
    [[nodiscard]] static bool prepareProfile(const QString& profile, QString* error);

    // A new top-level window, on a browser started now if none runs; null with error set on failure.
    std::unique_ptr<BrowserWindow> newWindow(QString* error);
    // A new window for reading a page: a pop-up of the browser, without address bar, tool bar, menu bar
    // or status bar, of outer size pixels. A window that is not resizable is given its size back
    // whenever it changes, for as long as it is open. Null with error set on failure.
    std::unique_ptr<BrowserWindow> newPageWindow(QSize pixels, bool resizable, QString* error);
    // True while the browser started by this program is running.
    bool isRunning() const;
    // Ends the browser (tests; the program leaves it to the user).
    void quit();

private:
    Browser();
    ~Browser();
    bool ensureRunning(QString* error);

    std::unique_ptr<BrowserDriver> driver_;
};

} // namespace platform
