// A window of a Chromium-family browser, driven over its DevTools pipe.
#pragma once

#include "platform/BrowserWindow.h"
#include "platform/DevToolsPipe.h"

#include <memory>

namespace platform {

class ChromiumWindow : public BrowserWindow {
    Q_OBJECT

public:
    ChromiumWindow(std::shared_ptr<DevToolsPipe> pipe, QString targetId, QString sessionId);
    ~ChromiumWindow() override;

    bool isOpen() const override;

    [[nodiscard]] bool navigate(const QString& address, QString* error) override;
    [[nodiscard]] bool show(QString* error) override;
    bool busy(QString* error) override;
    [[nodiscard]] bool keepDocument(QString* error) override;
    QString readyState(QString* error) override;
    bool showsKeptDocument(QString* error) override;
    QString documentUrl(QString* error) override;
    [[nodiscard]] bool pressEnter(QString* error) override;
    quint64 activity() const override { return activity_; }
    QJsonValue callOnDocument(const QString& function, const QJsonArray& arguments, QString* error) override;

    QRect bounds(QString* error) override;

    void close() override;

    QString id() const override { return targetId_; }

private:
    QJsonObject call(const QString& method, const QJsonObject& params, QString* error);
    QString currentLoaderId(QString* error);
    bool checkOpen(QString* error) const;
    bool sends(const QString& method, const QJsonObject& params) const;

    std::shared_ptr<DevToolsPipe> pipe_;
    QString targetId_;
    QString sessionId_;
    // Set when the pipe closes, this session is detached or the target is destroyed; never reset.
    bool closed_ = false;
    // Id of the pending Page.navigate send; 0 when there is none, which busy reports as not busy.
    int navigateCall_ = 0;
    // Message of the last navigation the browser answered with an error.
    QString navigateError_;
    // Main-frame loader id at the time the document was kept; a different id shown means the
    // window moved on.
    QString documentLoaderId_;
    // Remote object id of the kept document. Empty means nothing is kept, and navigate empties it.
    QString documentObjectId_;
    // Counts the events of this session that sends() accepts.
    quint64 activity_ = 0;
};

} // namespace platform
