// What the program needs of a browser it drives: started, asked for windows, ended. One per kind of
// browser (Chromium over its pipe, Firefox over WebDriver BiDi); Browser picks one and owns it.
#pragma once

#include <QSize>
#include <QString>
#include <memory>

namespace platform {

class BrowserWindow;

class BrowserDriver {
public:
    virtual ~BrowserDriver() = default;

    // Starts program for the copy of the program in programFolder; false with error set on failure.
    [[nodiscard]] virtual bool start(const QString& program, const QString& programFolder,
                                     QString* error) = 0;
    // True while the browser started is running.
    virtual bool isRunning() const = 0;
    // A new top-level window; null with error set on failure.
    virtual std::unique_ptr<BrowserWindow> newWindow(QString* error) = 0;
    // A window for reading a page, without address bar, tool bar, menu bar or status bar, of outer
    // size pixels, kept at that size when not resizable; null with error set on failure.
    virtual std::unique_ptr<BrowserWindow> newPageWindow(QSize pixels, bool resizable, QString* error) = 0;
    // Ends the browser.
    virtual void quit() = 0;
};

} // namespace platform
