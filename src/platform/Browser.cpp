#include "platform/Browser.h"

#include "platform/BrowserWindow.h"
#include "platform/ChromiumDriver.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <unistd.h>

namespace platform {

Browser::Browser() = default;
Browser::~Browser() = default;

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

bool Browser::isRunning() const {
    return driver_ && driver_->isRunning();
}

bool Browser::ensureRunning(QString* error) {
    if (isRunning())
        return true;
    const QString program = findProgram();
    if (program.isEmpty()) {
        *error = noBrowserMessage();
        return false;
    }
    auto driver = std::make_unique<ChromiumDriver>();
    if (!driver->start(program, QCoreApplication::applicationDirPath(), error))
        return false;
    driver_ = std::move(driver);
    return true;
}

std::unique_ptr<BrowserWindow> Browser::newWindow(QString* error) {
    error->clear();
    if (!ensureRunning(error))
        return nullptr;
    return driver_->newWindow(error);
}

std::unique_ptr<BrowserWindow> Browser::newPageWindow(QSize pixels, bool resizable, QString* error) {
    error->clear();
    if (!ensureRunning(error))
        return nullptr;
    return driver_->newPageWindow(pixels, resizable, error);
}

void Browser::quit() {
    if (driver_)
        driver_->quit();
    driver_.reset();
}

} // namespace platform
