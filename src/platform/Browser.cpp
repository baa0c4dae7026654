#include "platform/Browser.h"

#include "platform/BrowserWindow.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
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
    QStringList args{QStringLiteral("--user-data-dir=") + profileFolder(programFolder),
                     QStringLiteral("--no-first-run"), QStringLiteral("--no-default-browser-check"),
                     QStringLiteral("--no-startup-window")};
    // Chromium refuses to run as root inside its sandbox; a normal user always keeps the sandbox.
    if (::geteuid() == 0)
        args << QStringLiteral("--no-sandbox");
    args << QProcess::splitCommand(qEnvironmentVariable("PELMORA_BROWSER_ARGS"));
    return args;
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
    QDir().mkpath(profileFolder(folder));
    QFile::setPermissions(profileFolder(folder), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    auto pipe = std::make_shared<DevToolsPipe>();
    if (!pipe->start(program, arguments(folder), error))
        return false;
    // The first answer says the browser is up and speaks the protocol.
    pipe->call(QStringLiteral("Browser.getVersion"), {}, {}, error, 30000);
    if (!pipe->isOpen() || !error->isEmpty()) {
        if (error->isEmpty() || !pipe->isOpen())
            *error = QStringLiteral("The browser \"%1\" did not start.").arg(program);
        return false;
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
    return std::make_unique<BrowserWindow>(pipe_, targetId, sessionId);
}

void Browser::quit() {
    if (!isRunning())
        return;
    QString ignored;
    pipe_->call(QStringLiteral("Browser.close"), {}, {}, &ignored, 5000);
    pipe_.reset();
}

} // namespace platform
