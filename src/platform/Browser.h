// The web browser the program drives: one Chromium-family or Firefox process per program run, started
// on first use and again after the user closed it, with its own profile under the user's data folder.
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

    enum class Family { Chromium, Firefox };

    // The browser program: PELMORA_BROWSER, else the desktop's default browser when it is Firefox or
    // of the Chromium family, else the first of them on PATH; empty when there is none.
    static QString findProgram();
    // Which driver a program takes, by its name.
    static Family familyOf(const QString& program);
    // The desktop's default web browser as a program on PATH; empty when it is none the program
    // drives, or the desktop does not say.
    static QString desktopDefault();
    // The browser's name for people ("Firefox", "Chromium", "Google Chrome", ...), from its program.
    static QString displayName(const QString& program);
    // What to tell a user who has none.
    static QString noBrowserMessage();
    // The profile folder of browsers started from programFolder.
    static QString profileFolder(const QString& programFolder);
    static QString profileFolder(const QString& programFolder, Family family);
    // Arguments for a browser started from programFolder (the pipe flag is added by the pipe).
    static QStringList arguments(const QString& programFolder);
    // Variables added to the browser's environment ("NAME=value"): its crash reports stay in the profile.
    static QStringList environment(const QString& programFolder);
    // Makes the profile folder (owner only) and switches off, in its preferences, the browser's own
    // password saving, sign-in offers and form autofill; every other preference is kept. Done before
    // each start: the browser writes its preferences back when it ends.
    [[nodiscard]] static bool prepareProfile(const QString& profile, QString* error);
    // Firefox's profile folder, beside the Chromium one.
    static QString firefoxProfileFolder(const QString& programFolder);
    // Arguments for Firefox started from programFolder (the port flag is added by the connection);
    // PELMORA_FIREFOX_ARGS adds to them.
    static QStringList firefoxArguments(const QString& programFolder);
    // Variables added to Firefox's environment: no crash reporter, so nothing is kept or sent.
    static QStringList firefoxEnvironment(const QString& programFolder);
    // Makes Firefox's profile folder (owner only) and writes its user.js: no password saving, form
    // history, telemetry, studies, crash report uploads, first-run pages or update checks.
    [[nodiscard]] static bool prepareFirefoxProfile(const QString& profile, QString* error);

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
