// A window of Firefox, driven over WebDriver BiDi: a top-level browsing context. The kept document is
// its window realm; page functions run in that realm only, with `this` the document.
#pragma once

#include "platform/BidiSocket.h"
#include "platform/BrowserWindow.h"

#include <QSet>
#include <memory>

namespace platform {

// WebDriver BiDi's serialisation of values: a JSON value as the protocol's local value, and back.
namespace bidi {
QJsonObject localValue(const QJsonValue& value);
QJsonValue fromRemote(const QJsonObject& remote);
} // namespace bidi

class FirefoxWindow : public BrowserWindow {
    Q_OBJECT

public:
    FirefoxWindow(std::shared_ptr<BidiSocket> socket, QString context);
    ~FirefoxWindow() override;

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
    QString id() const override { return context_; }

private:
    QJsonObject call(const QString& method, const QJsonObject& params, QString* error);
    bool checkOpen(QString* error) const;
    QString currentRealm(QString* error);
    void browserEvent(const QString& method, const QJsonObject& params);
    bool ours(const QJsonObject& params) const;

    std::shared_ptr<BidiSocket> socket_;
    QString context_;
    QSet<QString> frames_; // the contexts of its frames, at any depth
    bool closed_ = false;
    int navigateCall_ = 0;
    QString navigation_;
    QSet<QString> committed_; // navigations that have produced their document
    QString realm_;
    QString handle_;
    quint64 activity_ = 0;
};

} // namespace platform
