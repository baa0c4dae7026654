// One window of the driven browser: what it loads, whether it is still loading, and the document it
// loaded, on which page functions run with their values passed as protocol arguments.
#pragma once

#include "platform/DevToolsPipe.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QObject>
#include <QRect>
#include <QString>
#include <memory>

namespace platform {

class BrowserWindow : public QObject {
    Q_OBJECT

public:
    BrowserWindow(std::shared_ptr<DevToolsPipe> pipe, QString targetId, QString sessionId);
    ~BrowserWindow() override;

    // False once the user closed the window or the browser went away.
    bool isOpen() const;

    // Starts loading address (completed as a web address would be typed); false with error set when
    // the browser refuses it.
    [[nodiscard]] bool navigate(const QString& address, QString* error);
    // Brings the window to the screen.
    [[nodiscard]] bool show(QString* error);
    // True until the navigation has produced its document; an error when the window went away.
    bool busy(QString* error);
    // Keeps the document the last navigation produced; the checks below look at that one only.
    [[nodiscard]] bool keepDocument(QString* error);
    // The kept document's ready state ("loading", "interactive", "complete"); empty with error set
    // when the window went away or shows another document by now.
    QString readyState(QString* error);
    // True when the window shows the kept document still; false with error empty when it moved on to
    // another one (a redirect, the next step of a login), with error set when it went away.
    bool showsKeptDocument(QString* error);
    // The address of the kept document.
    QString documentUrl(QString* error);
    // Presses and lets go of Enter in the element that has the focus, as the keyboard would.
    [[nodiscard]] bool pressEnter(QString* error);
    // Goes up with each request that sends something and each navigation of the window's document: a
    // page's reaction to a sending, whatever way it sends (a form, a script, a new address).
    quint64 activity() const { return activity_; }
    // Runs function (a JavaScript function text whose `this` is the kept document) with arguments
    // passed as values; returns what it returns.
    QJsonValue callOnDocument(const QString& function, const QJsonArray& arguments, QString* error);

    // The window's place and outer size on the screen, in pixels; empty with error set when it went.
    QRect bounds(QString* error);

    // Closes the window, as its close box does.
    void close();

    QString targetId() const { return targetId_; }

signals:
    // The document shown has finished loading (its load event ran).
    void loaded();

private:
    QJsonObject call(const QString& method, const QJsonObject& params, QString* error);
    QString currentLoaderId(QString* error);
    bool checkOpen(QString* error) const;
    bool sends(const QString& method, const QJsonObject& params) const;

    std::shared_ptr<DevToolsPipe> pipe_;
    QString targetId_;
    QString sessionId_;
    bool closed_ = false;
    int navigateCall_ = 0;
    QString navigateError_;
    QString documentLoaderId_;
    QString documentObjectId_;
    quint64 activity_ = 0;
};

} // namespace platform
