// Firefox driven over WebDriver BiDi, its remote port on 127.0.0.1 and its single session ours.
#pragma once

#include "platform/BidiSocket.h"
#include "platform/BrowserDriver.h"

#include <QList>
#include <QStringList>
#include <memory>

class QTimer;

namespace platform {

class FirefoxDriver : public BrowserDriver {
public:
    FirefoxDriver();
    ~FirefoxDriver() override;

    [[nodiscard]] bool start(const QString& program, const QString& programFolder, QString* error) override;
    bool isRunning() const override { return socket_ && socket_->isOpen(); }
    std::unique_ptr<BrowserWindow> newWindow(QString* error) override;
    std::unique_ptr<BrowserWindow> newPageWindow(QSize pixels, bool resizable, QString* error) override;
    void quit() override;

    // The browser's connection (tests: the port it listens on, its process).
    const BidiSocket* socket() const { return socket_.get(); }

private:
    QString openPopup(const QString& openerId, const QString& features, QString* error);
    bool resize(const QString& context, QSize pixels, QString* error, int timeoutMs);
    void keepSizes();

    struct FixedSize {
        QString context;
        QSize pixels;
    };

    std::shared_ptr<BidiSocket> socket_;
    QString startWindow_; // the window the browser opened itself, handed out first
    QStringList created_; // top-level windows created since the last look
    QList<FixedSize> fixedSizes_;
    std::unique_ptr<QTimer> sizeKeeper_;
};

} // namespace platform
