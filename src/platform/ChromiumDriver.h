// A Chromium-family browser driven over its DevTools pipe: no port is opened.
#pragma once

#include "platform/BrowserDriver.h"
#include "platform/DevToolsPipe.h"

#include <QList>
#include <memory>

class QTimer;

namespace platform {

class ChromiumDriver : public BrowserDriver {
public:
    ChromiumDriver();
    ~ChromiumDriver() override;

    [[nodiscard]] bool start(const QString& program, const QString& programFolder, QString* error) override;
    // False before a successful start and after quit, when pipe_ is null, and once the pipe has
    // closed.
    bool isRunning() const override { return pipe_ && pipe_->isOpen(); }
    std::unique_ptr<BrowserWindow> newWindow(QString* error) override;
    std::unique_ptr<BrowserWindow> newPageWindow(QSize pixels, bool resizable, QString* error) override;
    void quit() override;

private:
    // Opens a bar-less pop-up from the page openerId; returns its target id, or empty on failure.
    QString openPopup(const QString& openerId, const QString& features, QString* error);
    void keepSizes();

    // A window that keepSizes holds at pixels until its target can no longer be found.
    struct FixedSize {
        QString targetId;
        QSize pixels;
    };

    std::shared_ptr<DevToolsPipe> pipe_;
    QList<FixedSize> fixedSizes_;
    // Made with the first fixed-size window; it runs while fixedSizes_ is not empty.
    std::unique_ptr<QTimer> sizeKeeper_;
};

} // namespace platform
