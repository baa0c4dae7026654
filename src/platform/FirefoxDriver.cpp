#include "platform/FirefoxDriver.h"

#include "platform/Browser.h"
#include "platform/FirefoxWindow.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <csignal>

namespace platform {
namespace {
const QString Sandbox = QStringLiteral("pelmora");
// A new window takes Firefox a while on a busy machine: as long as its start may take.
constexpr int WindowMs = 30000;
} // namespace

FirefoxDriver::FirefoxDriver() = default;

FirefoxDriver::~FirefoxDriver() {
    // Chromium ends with its pipe; Firefox would outlive its remote connection: it ends with the
    // program likewise.
    if (isRunning() && socket_->pid() > 0)
        ::kill(socket_->pid(), SIGTERM);
}

bool FirefoxDriver::start(const QString& program, const QString& folder, QString* error) {
    const QString profile = Browser::firefoxProfileFolder(folder);
    if (!Browser::prepareFirefoxProfile(profile, error))
        return false;
    // A browser the user has just closed may still hold the profile for a moment (its lock names its
    // process); a second one started then would refuse the profile.
    const QString lock = QFileInfo(profile + QStringLiteral("/lock")).symLinkTarget();
    const pid_t holder = pid_t(QFileInfo(lock).fileName().section(QLatin1Char('+'), -1).toInt());
    QElapsedTimer clock;
    clock.start();
    while (holder > 0 && ::kill(holder, 0) == 0 && clock.elapsed() < 10000)
        QThread::msleep(50);
    auto socket = std::make_shared<BidiSocket>();
    // The browser's own output stays in the profile, where the port it listens on is read from.
    if (!socket->start(program, Browser::firefoxArguments(folder), profile + QStringLiteral("/output.log"),
                       error, Browser::firefoxEnvironment(folder)))
        return false;
    // Windows coming and going, navigations, load events and requests, for every window; the
    // navigation that produced its document is what a window waits for after navigating.
    static const char* const events[] = {
        "browsingContext.contextCreated",    "browsingContext.contextDestroyed",
        "browsingContext.navigationStarted", "browsingContext.navigationCommitted",
        "browsingContext.navigationFailed",  "browsingContext.navigationAborted",
        "browsingContext.fragmentNavigated", "browsingContext.historyUpdated",
        "browsingContext.domContentLoaded",  "browsingContext.load",
        "network.beforeRequestSent",
    };
    QJsonArray all;
    for (const char* event : events)
        all.append(QString::fromLatin1(event));
    QString refused;
    socket->call(QStringLiteral("session.subscribe"), {{QStringLiteral("events"), all}}, &refused);
    // An older browser that lacks one of them refuses them all: each is asked for on its own then.
    if (!refused.isEmpty())
        for (const QJsonValue& event : std::as_const(all))
            socket->call(QStringLiteral("session.subscribe"), {{QStringLiteral("events"), QJsonArray{event}}},
                         &refused);
    QObject::connect(socket.get(), &BidiSocket::browserEvent,
                     [this](const QString& method, const QJsonObject& params) {
                         if (method == QLatin1String("browsingContext.contextCreated") &&
                             params.value(QStringLiteral("parent")).isNull())
                             created_.append(params.value(QStringLiteral("context")).toString());
                     });
    const QJsonArray windows =
        socket->call(QStringLiteral("browsingContext.getTree"), {{QStringLiteral("maxDepth"), 0}}, error)
            .value(QStringLiteral("contexts"))
            .toArray();
    if (!error->isEmpty())
        return false;
    startWindow_ = windows.isEmpty() ? QString()
                                     : windows.first().toObject().value(QStringLiteral("context")).toString();
    socket_ = std::move(socket);
    return true;
}

std::unique_ptr<BrowserWindow> FirefoxDriver::newWindow(QString* error) {
    // Firefox opens a window of its own when it starts: the first window asked for is that one.
    if (!startWindow_.isEmpty()) {
        const QString context = std::exchange(startWindow_, {});
        auto window = std::make_unique<FirefoxWindow>(socket_, context);
        if (window->isOpen())
            return window;
    }
    const QString context = socket_
                                ->call(QStringLiteral("browsingContext.create"),
                                       {{QStringLiteral("type"), QStringLiteral("window")}}, error, WindowMs)
                                .value(QStringLiteral("context"))
                                .toString();
    if (context.isEmpty())
        return nullptr;
    return std::make_unique<FirefoxWindow>(socket_, context);
}

QString FirefoxDriver::openPopup(const QString& openerId, const QString& features, QString* error) {
    created_.clear();
    // The features are numbers and keywords made here, never text from outside. The call counts as
    // the user's, so no pop-up blocker stands in the way.
    socket_->call(QStringLiteral("script.evaluate"),
                  {{QStringLiteral("expression"),
                    QStringLiteral("void window.open('about:blank', '_blank', '%1')").arg(features)},
                   {QStringLiteral("target"),
                    QJsonObject{{QStringLiteral("context"), openerId}, {QStringLiteral("sandbox"), Sandbox}}},
                   {QStringLiteral("awaitPromise"), false},
                   {QStringLiteral("userActivation"), true}},
                  error);
    if (!error->isEmpty())
        return {};
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
        for (const QString& context : std::as_const(created_))
            if (context != openerId)
                return context;
        if (!socket_->isOpen())
            break;
        socket_->poll();
        QThread::msleep(10);
    }
    *error = QStringLiteral("The browser did not open the page window.");
    return {};
}

bool FirefoxDriver::resize(const QString& context, QSize pixels, QString* error, int timeoutMs) {
    // A window opened by a page may be resized by it; the size asked for is the whole window's.
    socket_->call(
        QStringLiteral("script.callFunction"),
        {{QStringLiteral("functionDeclaration"),
          QStringLiteral("function(w, h) { if (outerWidth !== w || outerHeight !== h) resizeTo(w, h); }")},
         {QStringLiteral("arguments"),
          QJsonArray{bidi::localValue(pixels.width()), bidi::localValue(pixels.height())}},
         {QStringLiteral("target"),
          QJsonObject{{QStringLiteral("context"), context}, {QStringLiteral("sandbox"), Sandbox}}},
         {QStringLiteral("awaitPromise"), false}},
        error, timeoutMs);
    return error->isEmpty();
}

std::unique_ptr<BrowserWindow> FirefoxDriver::newPageWindow(QSize pixels, bool resizable, QString* error) {
    // A window without bars is a page's pop-up: a window of our own opens it, then goes.
    const QString openerId = socket_
                                 ->call(QStringLiteral("browsingContext.create"),
                                        {{QStringLiteral("type"), QStringLiteral("window")}}, error, WindowMs)
                                 .value(QStringLiteral("context"))
                                 .toString();
    if (openerId.isEmpty())
        return nullptr;
    const auto closeOpener = qScopeGuard([&] {
        socket_->send(QStringLiteral("browsingContext.close"), {{QStringLiteral("context"), openerId}});
    });
    const QString features =
        QStringLiteral(
            "popup,location=no,toolbar=no,menubar=no,status=no,scrollbars=yes,resizable=%1,width=%2,"
            "height=%3")
            .arg(resizable ? QStringLiteral("yes") : QStringLiteral("no"))
            .arg(pixels.width())
            .arg(pixels.height());
    const QString context = openPopup(openerId, features, error);
    if (context.isEmpty())
        return nullptr;
    if (!resize(context, pixels, error, 10000))
        return nullptr;
    if (!resizable) {
        fixedSizes_.append({context, pixels});
        if (!sizeKeeper_) {
            sizeKeeper_ = std::make_unique<QTimer>();
            sizeKeeper_->setInterval(250);
            QObject::connect(sizeKeeper_.get(), &QTimer::timeout, [this] { keepSizes(); });
        }
        sizeKeeper_->start();
    }
    return std::make_unique<FirefoxWindow>(socket_, context);
}

void FirefoxDriver::keepSizes() {
    // Firefox lets the user resize any window: a size the user gave is set back.
    if (!isRunning())
        fixedSizes_.clear();
    for (auto it = fixedSizes_.begin(); it != fixedSizes_.end();) {
        QString error;
        if (!resize(it->context, it->pixels, &error, 2000) &&
            (error.contains(QLatin1String("no such frame")) || !isRunning())) {
            it = fixedSizes_.erase(it); // closed
            continue;
        }
        ++it;
    }
    if (fixedSizes_.isEmpty() && sizeKeeper_)
        sizeKeeper_->stop();
}

void FirefoxDriver::quit() {
    if (!isRunning())
        return;
    const pid_t pid = socket_->pid();
    QString ignored;
    socket_->call(QStringLiteral("browser.close"), {}, &ignored, 5000);
    // Windows still held see the browser gone, not only their own page closed.
    if (!socket_->waitClosed(5000) && pid > 0)
        ::kill(pid, SIGKILL);
    socket_.reset();
    fixedSizes_.clear();
}

} // namespace platform
