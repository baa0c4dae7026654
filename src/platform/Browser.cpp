#include "platform/Browser.h"

#include "platform/BrowserWindow.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSaveFile>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <unistd.h>

namespace platform {

Browser& Browser::instance() {
    static Browser browser;
    return browser;
}

QString Browser::findProgram() {
    const QString chosen = qEnvironmentVariable("PELMORA_BROWSER");
    if (!chosen.isEmpty())
        return QStandardPaths::findExecutable(chosen).isEmpty() && !QFileInfo(chosen).isExecutable()
                   ? QString()
                   : chosen;
    for (const char* name : {"chromium", "chromium-browser", "google-chrome", "google-chrome-stable",
                             "microsoft-edge", "microsoft-edge-stable", "brave-browser"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            return path;
    }
    return {};
}

QString Browser::noBrowserMessage() {
    return QStringLiteral("No web browser for automatic logins was found. Install the package "
                          "\"chromium\" (or Google Chrome, Microsoft Edge or Brave), then try again.");
}

QString Browser::profileFolder(const QString& programFolder) {
    // One profile per program folder: two copies of the program in different folders never share a
    // profile, which Chromium would hand to the first copy's browser.
    const QByteArray folderHash =
        QCryptographicHash::hash(QDir(programFolder).absolutePath().toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(12);
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/PelmoraExp/browser-") + QString::fromLatin1(folderHash);
}

QStringList Browser::arguments(const QString& programFolder) {
    const QString profile = profileFolder(programFolder);
    QStringList args{QStringLiteral("--user-data-dir=") + profile, QStringLiteral("--no-first-run"),
                     QStringLiteral("--no-default-browser-check"), QStringLiteral("--no-startup-window"),
                     // Nothing in the desktop's keyring: what the browser keeps stays in the profile.
                     QStringLiteral("--password-store=basic"),
                     QStringLiteral("--crash-dumps-dir=") + profile + QStringLiteral("/Crash Reports")};
    // Chromium refuses to run as root inside its sandbox; a normal user always keeps the sandbox.
    if (::geteuid() == 0)
        args << QStringLiteral("--no-sandbox");
    args << QProcess::splitCommand(qEnvironmentVariable("PELMORA_BROWSER_ARGS"));
    return args;
}

QStringList Browser::environment(const QString& programFolder) {
    // Chromium on Linux keeps its crash database beside the default profile (~/.config/chromium), not
    // beside the one given on the command line; this variable is what moves it.
    return {QStringLiteral("BREAKPAD_DUMP_LOCATION=") + profileFolder(programFolder) +
            QStringLiteral("/Crash Reports")};
}

namespace {

// Sets the preference at a dotted path, making the objects on the way (a value in their place is
// replaced, as the browser itself would).
void setPreference(QJsonObject& root, QStringView path, const QJsonValue& value) {
    const qsizetype dot = path.indexOf(QLatin1Char('.'));
    if (dot < 0) {
        root.insert(path.toString(), value);
        return;
    }
    const QString head = path.left(dot).toString();
    QJsonObject child = root.value(head).toObject();
    setPreference(child, path.mid(dot + 1), value);
    root.insert(head, child);
}

} // namespace

bool Browser::prepareProfile(const QString& profile, QString* error) {
    const QString defaultFolder = profile + QStringLiteral("/Default");
    if (!QDir().mkpath(defaultFolder)) {
        *error = QStringLiteral("Cannot create the browser profile folder \"%1\".").arg(defaultFolder);
        return false;
    }
    QFile::setPermissions(profile, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString path = defaultFolder + QStringLiteral("/Preferences");
    QJsonObject prefs;
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly)) {
        QJsonParseError parsed;
        const QJsonDocument doc = QJsonDocument::fromJson(existing.readAll(), &parsed);
        existing.close();
        if (doc.isObject()) {
            prefs = doc.object();
        } else if (existing.size() > 0) {
            // The browser would start afresh from a file it cannot read; it is kept aside as the browser
            // itself keeps one.
            QFile::remove(path + QStringLiteral(".bad"));
            QFile::rename(path, path + QStringLiteral(".bad"));
        }
    }
    const QJsonObject before = prefs;
    // The program is the one place logins are kept: the browser neither saves nor offers them.
    static const char* const off[] = {
        "credentials_enable_service",
        "credentials_enable_autosignin",
        "profile.password_manager_enabled",
        "profile.password_manager_leak_detection",
        "autofill.enabled",
        "autofill.profile_enabled",
        "autofill.credit_card_enabled",
    };
    for (const char* name : off)
        setPreference(prefs, QString::fromLatin1(name), false);
    if (prefs == before && existing.exists())
        return true;
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(QJsonDocument(prefs).toJson(QJsonDocument::Compact)) < 0 || !out.commit()) {
        *error =
            QStringLiteral("Cannot write the browser preferences \"%1\": %2").arg(path, out.errorString());
        return false;
    }
    return true;
}

bool Browser::ensureRunning(QString* error) {
    if (isRunning())
        return true;
    const QString program = findProgram();
    if (program.isEmpty()) {
        *error = noBrowserMessage();
        return false;
    }
    const QString folder = QCoreApplication::applicationDirPath();
    if (!prepareProfile(profileFolder(folder), error))
        return false;
    // A browser the user has just closed may still hold the profile for a moment; the new one then
    // hands over to it and ends at once, so it is started again for a few seconds.
    QElapsedTimer clock;
    clock.start();
    std::shared_ptr<DevToolsPipe> pipe;
    for (;;) {
        pipe = std::make_shared<DevToolsPipe>();
        error->clear();
        if (!pipe->start(program, arguments(folder), error, environment(folder)))
            return false;
        // The first answer says the browser is up and speaks the protocol.
        pipe->call(QStringLiteral("Browser.getVersion"), {}, {}, error, 30000);
        if (pipe->isOpen() && error->isEmpty())
            break;
        if (clock.elapsed() > 5000) {
            *error = QStringLiteral("The browser \"%1\" did not start.").arg(program);
            return false;
        }
        QThread::msleep(200);
    }
    pipe_ = std::move(pipe);
    return true;
}

std::unique_ptr<BrowserWindow> Browser::newWindow(QString* error) {
    error->clear();
    if (!ensureRunning(error))
        return nullptr;
    const QJsonObject created = pipe_->call(
        QStringLiteral("Target.createTarget"),
        {{QStringLiteral("url"), QStringLiteral("about:blank")}, {QStringLiteral("newWindow"), true}}, {},
        error);
    const QString targetId = created.value(QStringLiteral("targetId")).toString();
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
    return std::make_unique<BrowserWindow>(pipe_, targetId, sessionId);
}

QString Browser::openPopup(const QString& openerId, const QString& features, QString* error) {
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

std::unique_ptr<BrowserWindow> Browser::newPageWindow(QSize pixels, bool resizable, QString* error) {
    error->clear();
    if (!ensureRunning(error))
        return nullptr;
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
    const auto closeOpener = qScopeGuard([&] {
        pipe_->send(QStringLiteral("Target.closeTarget"), {{QStringLiteral("targetId"), openerId}});
    });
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
    pipe_->call(QStringLiteral("Browser.setWindowBounds"),
                {{QStringLiteral("windowId"), windowId},
                 {QStringLiteral("bounds"), QJsonObject{{QStringLiteral("width"), pixels.width()},
                                                        {QStringLiteral("height"), pixels.height()}}}},
                {}, error);
    if (!error->isEmpty())
        return nullptr;
    if (!resizable) {
        fixedSizes_.append({targetId, pixels});
        if (!sizeKeeper_) {
            sizeKeeper_ = std::make_unique<QTimer>();
            sizeKeeper_->setInterval(250);
            QObject::connect(sizeKeeper_.get(), &QTimer::timeout, [this] { keepSizes(); });
        }
        sizeKeeper_->start();
    }
    return std::make_unique<BrowserWindow>(pipe_, targetId, sessionId);
}

void Browser::keepSizes() {
    // Chromium has no window the user cannot resize: a size the user gave is set back.
    if (!isRunning())
        fixedSizes_.clear();
    for (auto it = fixedSizes_.begin(); it != fixedSizes_.end();) {
        QString error;
        const QJsonObject window =
            pipe_->call(QStringLiteral("Browser.getWindowForTarget"),
                        {{QStringLiteral("targetId"), it->targetId}}, {}, &error, 2000);
        if (!error.isEmpty()) {
            it = fixedSizes_.erase(it); // closed
            continue;
        }
        const QJsonValue windowId = window.value(QStringLiteral("windowId"));
        const QJsonObject bounds = window.value(QStringLiteral("bounds")).toObject();
        const QString state = bounds.value(QStringLiteral("windowState")).toString();
        if (state == QLatin1String("maximized") || state == QLatin1String("fullscreen"))
            pipe_->call(QStringLiteral("Browser.setWindowBounds"),
                        {{QStringLiteral("windowId"), windowId},
                         {QStringLiteral("bounds"),
                          QJsonObject{{QStringLiteral("windowState"), QStringLiteral("normal")}}}},
                        {}, &error, 2000);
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
    if (fixedSizes_.isEmpty() && sizeKeeper_)
        sizeKeeper_->stop();
}

void Browser::quit() {
    if (!isRunning())
        return;
    QString ignored;
    pipe_->call(QStringLiteral("Browser.close"), {}, {}, &ignored, 5000);
    // Windows still held see the browser gone, not only their own page closed.
    pipe_->waitClosed(5000);
    pipe_.reset();
    fixedSizes_.clear();
}

} // namespace platform
