// One window of the driven browser: what it loads, whether it is still loading, and the document it
// loaded, on which page functions run with their values passed as protocol arguments. Each browser
// the program drives has its own kind of window behind this one; the login engine and the help pages
// see only this.
#pragma once

#include <QJsonArray>
#include <QJsonValue>
#include <QObject>
#include <QRect>
#include <QString>

namespace platform {

class BrowserWindow : public QObject {
    Q_OBJECT

public:
    ~BrowserWindow() override = default;

    // False once the user closed the window or the browser went away.
    virtual bool isOpen() const = 0;

    // Starts loading address (completed as a web address would be typed); false with error set when
    // the browser refuses it.
    [[nodiscard]] virtual bool navigate(const QString& address, QString* error) = 0;
    // Brings the window to the screen.
    [[nodiscard]] virtual bool show(QString* error) = 0;
    // True until the navigation has produced its document; an error when the window went away.
    virtual bool busy(QString* error) = 0;
    // Keeps the document the last navigation produced; the checks below look at that one only.
    [[nodiscard]] virtual bool keepDocument(QString* error) = 0;
    // The kept document's ready state ("loading", "interactive", "complete"); empty with error set
    // when the window went away or shows another document by now.
    virtual QString readyState(QString* error) = 0;
    // True when the window shows the kept document still; false with error empty when it moved on to
    // another one (a redirect, the next step of a login), with error set when it went away.
    virtual bool showsKeptDocument(QString* error) = 0;
    // The address of the kept document.
    virtual QString documentUrl(QString* error) = 0;
    // Presses and lets go of Enter in the element that has the focus, as the keyboard would.
    [[nodiscard]] virtual bool pressEnter(QString* error) = 0;
    // Goes up with each request that sends something and each navigation of the window's document: a
    // page's reaction to a sending, whatever way it sends (a form, a script, a new address).
    virtual quint64 activity() const = 0;
    // Runs function (a JavaScript function text whose `this` is the kept document) with arguments
    // passed as values; returns what it returns.
    virtual QJsonValue callOnDocument(const QString& function, const QJsonArray& arguments,
                                      QString* error) = 0;

    // The window's place and outer size on the screen, in pixels; empty with error set when it went.
    virtual QRect bounds(QString* error) = 0;

    // Closes the window, as its close box does.
    virtual void close() = 0;

    // What the browser calls the window: another window has another, for as long as the browser runs.
    virtual QString id() const = 0;

signals:
    // The document shown has finished loading (its load event ran).
    void loaded();
};

} // namespace platform
