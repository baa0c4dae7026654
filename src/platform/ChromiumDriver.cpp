/*
 * Drives a Chromium-family browser through one DevToolsPipe that the driver shares with every
 * ChromiumWindow it makes. start launches the browser and retries until Browser.getVersion
 * answers. newWindow and newPageWindow create a target, attach a flattened session to it, and hand
 * the pipe, target id and session id to a ChromiumWindow. A window without bars is opened as the
 * pop-up of a minimised opener window, and a guard sends Target.closeTarget for that opener as
 * newPageWindow returns. A non-resizable pop-up is recorded in fixedSizes_, and a 250 ms timer
 * runs keepSizes to set its size back; the window methods use pipe_ unchecked, so they need a
 * successful start.
 */
#include "platform/ChromiumDriver.h"

#include "platform/Browser.h"
#include "platform/ChromiumWindow.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>

namespace platform {

ChromiumDriver::ChromiumDriver() = default;
ChromiumDriver::~ChromiumDriver() = default;

bool ChromiumDriver::start(const QString& program, const QString& folder, QString* error) {
    // When the profile cannot be prepared, nothing is launched and start returns false.
    if (!Browser::prepareProfile(Browser::profileFolder(folder), error))
        return false;
    // A browser the user has just closed may still hold the profile for a moment; the new one then
    // hands over to it and ends at once, so it is started again for a few seconds.
    QElapsedTimer clock;
    clock.start();
    std::shared_ptr<DevToolsPipe> pipe;
    for (;;) {
        // Each attempt gets a new pipe; the pipe of a failed attempt is dropped when this variable
        // is reassigned.
        pipe = std::make_shared<DevToolsPipe>();
        // Success below is told by an empty error, so an error left by the previous attempt is
        // cleared first.
        error->clear();
        // A launch that fails outright is not retried; only a browser that starts and then closes
        // its pipe or fails to answer is tried again.
        if (!pipe->start(program, Browser::arguments(folder), error, Browser::environment(folder)))
            return false;
        // The first answer says the browser is up and speaks the protocol.
        pipe->call(QStringLiteral("Browser.getVersion"), {}, {}, error, 30000);
        if (pipe->isOpen() && error->isEmpty())
            break;
        // The limit is checked only between attempts. With the 200 ms pause, a browser that ends
        // at once is tried about 25 times, but a single attempt whose Browser.getVersion waits out
        // its 30000 ms ends the loop at this check.
        if (clock.elapsed() > 5000) {
            *error = QStringLiteral("The browser \"%1\" did not start.").arg(program);
            return false;
        }
        QThread::msleep(200);
    }
    // pipe_ is set only on success, so isRunning stays false after a failed start.
    pipe_ = std::move(pipe);
    return true;
}

std::unique_ptr<BrowserWindow> ChromiumDriver::newWindow(QString* error) {
    const QJsonObject created = pipe_->call(
        QStringLiteral("Target.createTarget"),
        {{QStringLiteral("url"), QStringLiteral("about:blank")}, {QStringLiteral("newWindow"), true}}, {},
        error);
    const QString targetId = created.value(QStringLiteral("targetId")).toString();
    // An empty id means the call failed; null is returned with whatever error the call left.
    if (targetId.isEmpty())
        return nullptr;
    const QJsonObject attached =
        pipe_->call(QStringLiteral("Target.attachToTarget"),
                    {{QStringLiteral("targetId"), targetId}, {QStringLiteral("flatten"), true}}, {}, error);
    const QString sessionId = attached.value(QStringLiteral("sessionId")).toString();
    if (sessionId.isEmpty())
        return nullptr;
    // Its load events tell the window when a document is complete, its network events that a page
    // sent something; the answers are not waited for.
    pipe_->send(QStringLiteral("Page.enable"), {}, sessionId);
    pipe_->send(QStringLiteral("Network.enable"), {}, sessionId);
    // The window holds its own share of the pipe, so it keeps the pipe alive after quit drops the
    // driver's share.
    return std::make_unique<ChromiumWindow>(pipe_, targetId, sessionId);
}

// Runs window.open in a session attached to the opener, flagged with userGesture so it counts as
// the user's action. Then lists the targets every 20 ms for up to 10 s until a page whose openerId
// is the opener appears, and returns that page's target id, or empty on failure.
QString ChromiumDriver::openPopup(const QString& openerId, const QString& features, QString* error) {
    const QJsonObject attached =
        pipe_->call(QStringLiteral("Target.attachToTarget"),
                    {{QStringLiteral("targetId"), openerId}, {QStringLiteral("flatten"), true}}, {}, error);
    const QString session = attached.value(QStringLiteral("sessionId")).toString();
    if (session.isEmpty())
        return {};
    // The features are numbers and keywords made here, never text from outside.
    pipe_->call(QStringLiteral("Runtime.evaluate"),
                {{QStringLiteral("expression"),
                  QStringLiteral("void window.open('about:blank', '_blank', '%1')").arg(features)},
                 {QStringLiteral("userGesture"), true}},
                session, error);
    if (!error->isEmpty())
        return {};
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
        const QJsonArray targets = pipe_->call(QStringLiteral("Target.getTargets"), {}, {}, error)
                                       .value(QStringLiteral("targetInfos"))
                                       .toArray();
        if (!error->isEmpty())
            return {};
        // The first page target from this opener is taken; the opener is a new about:blank window
        // that has opened nothing else.
        for (const QJsonValue& t : targets) {
            const QJsonObject info = t.toObject();
            if (info.value(QStringLiteral("openerId")).toString() == openerId &&
                info.value(QStringLiteral("type")).toString() == QLatin1String("page"))
                return info.value(QStringLiteral("targetId")).toString();
        }
        QThread::msleep(20);
    }
    *error = QStringLiteral("The browser did not open the page window.");
    return {};
}

std::unique_ptr<BrowserWindow> ChromiumDriver::newPageWindow(QSize pixels, bool resizable, QString* error) {
    // Chromium makes a window without bars only as the pop-up of a page: a minimised window of our own
    // opens it, then goes.
    const QString openerId = pipe_
                                 ->call(QStringLiteral("Target.createTarget"),
                                        {{QStringLiteral("url"), QStringLiteral("about:blank")},
                                         {QStringLiteral("newWindow"), true},
                                         {QStringLiteral("windowState"), QStringLiteral("minimized")}},
                                        {}, error)
                                 .value(QStringLiteral("targetId"))
                                 .toString();
    if (openerId.isEmpty())
        return nullptr;
    // From here on the opener is closed on every way out, success included, and the pop-up stays
    // open after it. The close is sent without waiting for its answer.
    const auto closeOpener = qScopeGuard([&] {
        pipe_->send(QStringLiteral("Target.closeTarget"), {{QStringLiteral("targetId"), openerId}});
    });
    // For 800x600 and not resizable this gives
    // popup,location=no,toolbar=no,menubar=no,status=no,scrollbars=yes,resizable=no,width=800,height=600.
    const QString features =
        QStringLiteral(
            "popup,location=no,toolbar=no,menubar=no,status=no,scrollbars=yes,resizable=%1,width=%2,"
            "height=%3")
            .arg(resizable ? QStringLiteral("yes") : QStringLiteral("no"))
            .arg(pixels.width())
            .arg(pixels.height());
    const QString targetId = openPopup(openerId, features, error);
    if (targetId.isEmpty())
        return nullptr;
    const QJsonObject attached =
        pipe_->call(QStringLiteral("Target.attachToTarget"),
                    {{QStringLiteral("targetId"), targetId}, {QStringLiteral("flatten"), true}}, {}, error);
    const QString sessionId = attached.value(QStringLiteral("sessionId")).toString();
    if (sessionId.isEmpty())
        return nullptr;
    // The pop-up's size counts its page only; the size asked for is the whole window's.
    const QJsonValue windowId = pipe_
                                    ->call(QStringLiteral("Browser.getWindowForTarget"),
                                           {{QStringLiteral("targetId"), targetId}}, {}, error)
                                    .value(QStringLiteral("windowId"));
    if (!error->isEmpty())
        return nullptr;
    // Only width and height are set, so the window keeps the place the browser gave it.
    pipe_->call(QStringLiteral("Browser.setWindowBounds"),
                {{QStringLiteral("windowId"), windowId},
                 {QStringLiteral("bounds"), QJsonObject{{QStringLiteral("width"), pixels.width()},
                                                        {QStringLiteral("height"), pixels.height()}}}},
                {}, error);
    if (!error->isEmpty())
        return nullptr;
    // Only fixed-size windows are watched. The timer is made once and started again for each new
    // fixed-size window.
    if (!resizable) {
        fixedSizes_.append({targetId, pixels});
        if (!sizeKeeper_) {
            sizeKeeper_ = std::make_unique<QTimer>();
            sizeKeeper_->setInterval(250);
            // The timer is owned by the driver, so it cannot fire after the driver, and with it
            // the captured this, is gone.
            QObject::connect(sizeKeeper_.get(), &QTimer::timeout, [this] { keepSizes(); });
        }
        sizeKeeper_->start();
    }
    return std::make_unique<ChromiumWindow>(pipe_, targetId, sessionId);
}

// Each lookup waits at most 2000 ms. When the browser is no longer running, the list is emptied
// first, so no call goes to a dropped pipe and the timer stops below.
void ChromiumDriver::keepSizes() {
    // Chromium has no window the user cannot resize: a size the user gave is set back.
    if (!isRunning())
        fixedSizes_.clear();
    for (auto it = fixedSizes_.begin(); it != fixedSizes_.end();) {
        QString error;
        const QJsonObject window =
            pipe_->call(QStringLiteral("Browser.getWindowForTarget"),
                        {{QStringLiteral("targetId"), it->targetId}}, {}, &error, 2000);
        // Any error here is taken as the window being gone, and its entry is dropped for good.
        if (!error.isEmpty()) {
            it = fixedSizes_.erase(it); // closed
            continue;
        }
        const QJsonValue windowId = window.value(QStringLiteral("windowId"));
        const QJsonObject bounds = window.value(QStringLiteral("bounds")).toObject();
        const QString state = bounds.value(QStringLiteral("windowState")).toString();
        // The state is reset in a call of its own, before any size is set.
        if (state == QLatin1String("maximized") || state == QLatin1String("fullscreen"))
            pipe_->call(QStringLiteral("Browser.setWindowBounds"),
                        {{QStringLiteral("windowId"), windowId},
                         {QStringLiteral("bounds"),
                          QJsonObject{{QStringLiteral("windowState"), QStringLiteral("normal")}}}},
                        {}, &error, 2000);
        // A minimised window is left alone. Otherwise the size is set when the state read was not
        // normal or the size differs; with 800x600 recorded and the user's 900x600, the window
        // goes back to 800x600. Failures of either call go unchecked, and the entry is tried again
        // on the next tick.
        if (state != QLatin1String("minimized") &&
            (state != QLatin1String("normal") ||
             bounds.value(QStringLiteral("width")).toInt() != it->pixels.width() ||
             bounds.value(QStringLiteral("height")).toInt() != it->pixels.height()))
            pipe_->call(
                QStringLiteral("Browser.setWindowBounds"),
                {{QStringLiteral("windowId"), windowId},
                 {QStringLiteral("bounds"), QJsonObject{{QStringLiteral("width"), it->pixels.width()},
                                                        {QStringLiteral("height"), it->pixels.height()}}}},
                {}, &error, 2000);
        ++it;
    }
    // With nothing left to watch the timer stops; newPageWindow starts it again.
    if (fixedSizes_.isEmpty() && sizeKeeper_)
        sizeKeeper_->stop();
}

void ChromiumDriver::quit() {
    // There is nothing to end before a successful start or after quit.
    if (!isRunning())
        return;
    QString ignored;
    // Errors of the close call are ignored; the pipe is dropped either way.
    pipe_->call(QStringLiteral("Browser.close"), {}, {}, &ignored, 5000);
    // Windows still held see the browser gone, not only their own page closed.
    pipe_->waitClosed(5000);
    pipe_.reset();
    // With the list empty and pipe_ null, the next keepSizes tick finds nothing and stops the
    // timer.
    fixedSizes_.clear();
}

} // namespace platform
