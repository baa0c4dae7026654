#include "platform/Browser.h"

#include "platform/BrowserWindow.h"
#include "platform/ChromiumDriver.h"
#include "platform/FirefoxDriver.h"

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

namespace {

// The browsers the program drives, as their programs are named on PATH, most wanted first.
const char* const ChromiumPrograms[] = {
    "chromium",       "chromium-browser",      "google-chrome", "google-chrome-stable",
    "microsoft-edge", "microsoft-edge-stable", "brave-browser"};
const char* const FirefoxPrograms[] = {"firefox-esr", "firefox"};

bool drivable(const QString& name) {
    for (const char* known : ChromiumPrograms)
        if (name == QLatin1String(known))
            return true;
    for (const char* known : FirefoxPrograms)
        if (name == QLatin1String(known))
            return true;
    return false;
}

// The first word of a desktop entry's Exec line (a program name or path).
QString execOf(const QString& desktopId) {
    QStringList dirs{QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)};
    dirs << qEnvironmentVariable("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"))
                .split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& dir : std::as_const(dirs)) {
        QFile entry(dir + QStringLiteral("/applications/") + desktopId);
        if (!entry.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        while (!entry.atEnd()) {
            const QString line = QString::fromUtf8(entry.readLine()).trimmed();
            if (line.startsWith(QLatin1String("Exec="))) {
                const QStringList words = QProcess::splitCommand(line.mid(5));
                return words.isEmpty() ? QString() : words.first();
            }
        }
        return {};
    }
    return {};
}

QString askDesktop(const QString& program, const QStringList& arguments) {
    if (QStandardPaths::findExecutable(program).isEmpty())
        return {};
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(1000);
        return {};
    }
    return process.exitCode() == 0 ? QString::fromUtf8(process.readAllStandardOutput()).trimmed() : QString();
}

} // namespace

QString Browser::desktopDefault() {
    QString id = askDesktop(QStringLiteral("xdg-settings"),
                            {QStringLiteral("get"), QStringLiteral("default-web-browser")});
    if (id.isEmpty())
        id = askDesktop(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                                     QStringLiteral("x-scheme-handler/https")});
    if (id.isEmpty())
        return {};
    // The entry's own program when it names one the program drives, else the entry's name read as one
    // ("firefox-esr.desktop").
    for (const QString& candidate :
         {execOf(id), id.endsWith(QLatin1String(".desktop")) ? id.chopped(8) : id}) {
        if (candidate.isEmpty() || !drivable(QFileInfo(candidate).fileName()))
            continue;
        const QString path = QStandardPaths::findExecutable(candidate);
        if (!path.isEmpty())
            return path;
    }
    return {};
}

QString Browser::findProgram() {
    const QString chosen = qEnvironmentVariable("PELMORA_BROWSER");
    if (!chosen.isEmpty())
        return QStandardPaths::findExecutable(chosen).isEmpty() && !QFileInfo(chosen).isExecutable()
                   ? QString()
                   : chosen;
    const QString fromDesktop = desktopDefault();
    if (!fromDesktop.isEmpty())
        return fromDesktop;
    for (const char* name : ChromiumPrograms) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            return path;
    }
    for (const char* name : FirefoxPrograms) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            return path;
    }
    return {};
}

Browser::Family Browser::familyOf(const QString& program) {
    return QFileInfo(program).fileName().contains(QLatin1String("firefox"), Qt::CaseInsensitive)
               ? Family::Firefox
               : Family::Chromium;
}

QString Browser::displayName(const QString& program) {
    const QString name = QFileInfo(program).fileName().toLower();
    if (name.contains(QLatin1String("firefox")))
        return QStringLiteral("Firefox");
    if (name.contains(QLatin1String("chrome")))
        return QStringLiteral("Google Chrome");
    if (name.contains(QLatin1String("edge")))
        return QStringLiteral("Microsoft Edge");
    if (name.contains(QLatin1String("brave")))
        return QStringLiteral("Brave");
    if (name.contains(QLatin1String("chromium")))
        return QStringLiteral("Chromium");
    return QFileInfo(program).fileName();
}

QString Browser::noBrowserMessage() {
    return QStringLiteral("No web browser for automatic logins was found. Install the package "
                          "\"chromium\" or \"firefox-esr\" (or Google Chrome, Microsoft Edge or Brave), then "
                          "try again.");
}

namespace {

// One profile per program folder: two copies of the program in different folders never share a
// profile, which the browser would hand to the first copy's browser.
QString profileIn(const QString& programFolder, const QString& prefix) {
    const QByteArray folderHash =
        QCryptographicHash::hash(QDir(programFolder).absolutePath().toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(12);
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/PelmoraExp/") + prefix + QString::fromLatin1(folderHash);
}

} // namespace

QString Browser::profileFolder(const QString& programFolder) {
    return profileIn(programFolder, QStringLiteral("browser-"));
}

QString Browser::profileFolder(const QString& programFolder, Family family) {
    return family == Family::Firefox ? firefoxProfileFolder(programFolder) : profileFolder(programFolder);
}

QString Browser::firefoxProfileFolder(const QString& programFolder) {
    return profileIn(programFolder, QStringLiteral("firefox-"));
}

QStringList Browser::firefoxArguments(const QString& programFolder) {
    // Its own instance on our profile, never handed to a Firefox the user runs.
    QStringList args{QStringLiteral("--profile"), firefoxProfileFolder(programFolder),
                     QStringLiteral("--no-remote"), QStringLiteral("--new-instance")};
    args << QProcess::splitCommand(qEnvironmentVariable("PELMORA_FIREFOX_ARGS"));
    return args;
}

QStringList Browser::firefoxEnvironment(const QString& programFolder) {
    const QString profile = firefoxProfileFolder(programFolder);
    // The crash reporter would offer to send its reports. Firefox keeps its crash folder, pings and
    // cache under the user's configuration and cache folders whatever the profile: for this browser
    // they are folders of the profile.
    return {QStringLiteral("MOZ_CRASHREPORTER_DISABLE=1"),
            QStringLiteral("XDG_CONFIG_HOME=") + profile + QStringLiteral("/config"),
            QStringLiteral("XDG_CACHE_HOME=") + profile + QStringLiteral("/cache")};
}

bool Browser::prepareFirefoxProfile(const QString& profile, QString* error) {
    if (!QDir().mkpath(profile)) {
        *error = QStringLiteral("Cannot create the browser profile folder \"%1\".").arg(profile);
        return false;
    }
    QFile::setPermissions(profile, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The user's own folders (downloads among them) stay where the desktop has them, though the
    // browser's configuration folder is in the profile.
    const QString config = profile + QStringLiteral("/config");
    QDir().mkpath(config);
    const QString userDirs = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                             QStringLiteral("/user-dirs.dirs");
    QFile::remove(config + QStringLiteral("/user-dirs.dirs"));
    if (QFile::exists(userDirs))
        QFile::copy(userDirs, config + QStringLiteral("/user-dirs.dirs"));
    // user.js is read at each start and wins over what the browser kept in prefs.js; it is ours.
    static const char* const prefs[][2] = {
        // The program is the one place logins are kept: the browser neither saves nor offers them.
        {"signon.rememberSignons", "false"},
        {"signon.autofillForms", "false"},
        {"signon.generation.enabled", "false"},
        {"signon.management.page.breach-alerts.enabled", "false"},
        {"browser.formfill.enable", "false"},
        {"extensions.formautofill.addresses.enabled", "false"},
        {"extensions.formautofill.creditCards.enabled", "false"},
        // Nothing is reported or tried out on the user.
        {"toolkit.telemetry.enabled", "false"},
        {"toolkit.telemetry.unified", "false"},
        {"toolkit.telemetry.archive.enabled", "false"},
        {"datareporting.healthreport.uploadEnabled", "false"},
        {"datareporting.policy.dataSubmissionEnabled", "false"},
        {"app.shield.optoutstudies.enabled", "false"},
        {"app.normandy.enabled", "false"},
        {"browser.crashReports.unsubmittedCheck.autoSubmit2", "false"},
        {"browser.tabs.crashReporting.sendReport", "false"},
        {"breakpad.reportURL", "\"\""},
        // No first-run, welcome or what's-new pages, no default-browser question.
        {"browser.aboutwelcome.enabled", "false"},
        {"browser.startup.homepage_override.mstone", "\"ignore\""},
        {"startup.homepage_welcome_url", "\"\""},
        {"startup.homepage_welcome_url.additional", "\"\""},
        {"datareporting.policy.firstRunURL", "\"\""},
        {"browser.startup.page", "0"},
        {"browser.startup.homepage", "\"about:blank\""},
        {"browser.newtabpage.enabled", "false"},
        {"browser.shell.checkDefaultBrowser", "false"},
        {"browser.sessionstore.resume_from_crash", "false"},
        // No update checks of the browser, its add-ons or its search engines.
        {"app.update.enabled", "false"},
        {"app.update.auto", "false"},
        {"app.update.checkInstallTime", "false"},
        {"extensions.update.enabled", "false"},
        {"browser.search.update", "false"},
        // WebDriver BiDi only, on the port given.
        {"remote.active-protocols", "1"},
    };
    QByteArray text = "// Written by PelmoraExp at each start of the browser.\n";
    for (const auto& pref : prefs)
        text += "user_pref(\"" + QByteArray(pref[0]) + "\", " + QByteArray(pref[1]) + ");\n";
    const QString path = profile + QStringLiteral("/user.js");
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(text) < 0 || !out.commit()) {
        *error =
            QStringLiteral("Cannot write the browser preferences \"%1\": %2").arg(path, out.errorString());
        return false;
    }
    return true;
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
    std::unique_ptr<BrowserDriver> driver;
    if (familyOf(program) == Family::Firefox)
        driver = std::make_unique<FirefoxDriver>();
    else
        driver = std::make_unique<ChromiumDriver>();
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
