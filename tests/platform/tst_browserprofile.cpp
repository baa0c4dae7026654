// The browser's profile: its preferences switch the browser's own password keeping off without losing
// the others, and a real Chromium run with HOME and the XDG folders in a temporary folder leaves nothing
// outside the profile, its crash reports included. Firefox likewise, its remote port on 127.0.0.1 only
// and its one session ours.
#include "platform/BidiSocket.h"
#include "platform/Browser.h"
#include "platform/BrowserWindow.h"
#include "support/LocalHttpServer.h"
#include "support/Required.h"
#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using platform::Browser;
using platform::BrowserWindow;

namespace {

QJsonObject readJson(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The value at a dotted path, undefined when a step is missing.
QJsonValue at(const QJsonObject& root, const QString& path) {
    QJsonValue v = root;
    for (const QString& step : path.split(QLatin1Char('.')))
        v = v.toObject().value(step);
    return v;
}

const QStringList passwordKeepingOff = {
    QStringLiteral("credentials_enable_service"),
    QStringLiteral("credentials_enable_autosignin"),
    QStringLiteral("profile.password_manager_enabled"),
    QStringLiteral("profile.password_manager_leak_detection"),
    QStringLiteral("autofill.profile_enabled"),
    QStringLiteral("autofill.credit_card_enabled"),
};

// Every file and folder below root, as paths relative to it.
QStringList everything(const QString& root) {
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

// True while any process runs with the profile on its command line (the browser and its helpers).
bool browserRunsOn(const QString& profile) {
    const QByteArray needle = profile.toLocal8Bit();
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile cmdline(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline"));
        if (pid.front().isDigit() && cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(needle))
            return true;
    }
    return false;
}

// The new files and folders below root since before, outside inside (a path relative to root).
QStringList newOutside(const QString& root, const QStringList& before, const QString& inside) {
    QStringList outside;
    for (const QString& path : everything(root)) {
        const bool inProfile = path == inside || path.startsWith(inside + QLatin1Char('/'));
        const bool aboveProfile = inside.startsWith(path + QLatin1Char('/'));
        if (!inProfile && !aboveProfile && !before.contains(path))
            outside << path;
    }
    return outside;
}

// The addresses listening on port, as /proc/net/tcp and tcp6 write them (hexadecimal).
QStringList listeners(quint16 port) {
    QStringList out;
    const QString wanted = QStringLiteral("%1").arg(port, 4, 16, QLatin1Char('0')).toUpper();
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile f(QString::fromLatin1(table));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        f.readLine(); // the heading
        while (!f.atEnd()) {
            const QStringList fields = QString::fromLatin1(f.readLine()).simplified().split(QLatin1Char(' '));
            if (fields.size() < 4 || fields[3] != QLatin1String("0A")) // LISTEN
                continue;
            const QStringList local = fields[1].split(QLatin1Char(':'));
            if (local.size() == 2 && local[1] == wanted)
                out << local[0];
        }
    }
    return out;
}

} // namespace

class TestBrowserProfile : public QObject {
    Q_OBJECT

    QTemporaryDir root;
    QString home;
    QString runtime;
    LocalHttpServer server;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(root.isValid());
        home = root.filePath(QStringLiteral("home"));
        runtime = root.filePath(QStringLiteral("run"));
        QVERIFY(QDir().mkpath(home) && QDir().mkpath(runtime));
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Everything a program finds its user's folders by points into the empty home.
        qputenv("HOME", home.toUtf8());
        qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
        qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/.cache")).toUtf8());
        qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toUtf8());
        qputenv("XDG_STATE_HOME", (home + QStringLiteral("/.local/state")).toUtf8());
        qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
        server.page("/login", R"(<html><body><form action="/session" method="post">
            <input type="text" name="user" autocomplete="username">
            <input type="password" name="pass" autocomplete="current-password">
            <input type="submit" value="Sign in"></form></body></html>)");
        server.page("/session", "<html><body>Welcome</body></html>");
    }
    void cleanupTestCase() {
        Browser::instance().quit();
        // The temporary folder goes once nothing writes into it any more.
        waitFor([&] { return !browserRunsOn(root.path()); });
    }

    // Preferences already there are kept; only the browser's own password and form keeping is switched
    // off.
    void preferencesMerged_data() {
        QTest::addColumn<QByteArray>("existing"); // empty: no file
        QTest::addColumn<QStringList>("kept");    // dotted paths that must keep their value
        QTest::addColumn<bool>("setAside");       // the unreadable file kept as Preferences.bad
        QTest::newRow("new profile") << QByteArray() << QStringList() << false;
        QTest::newRow("other preferences, also beside ours")
            << QByteArray(
                   R"({"browser":{"show_home_button":true},"profile":{"name":"Work","avatar_index":26},"autofill":{"last_version_deduped":120},"intl":{"accept_languages":"fr"}})")
            << QStringList{QStringLiteral("browser.show_home_button"), QStringLiteral("profile.name"),
                           QStringLiteral("profile.avatar_index"),
                           QStringLiteral("autofill.last_version_deduped"),
                           QStringLiteral("intl.accept_languages")}
            << false;
        QTest::newRow("password manager switched on by the user")
            << QByteArray(
                   R"({"credentials_enable_service":true,"profile":{"password_manager_enabled":true,"name":"Home"},"autofill":{"profile_enabled":true}})")
            << QStringList{QStringLiteral("profile.name")} << false;
        QTest::newRow("a value where an object belongs")
            << QByteArray(R"({"profile":"odd","homepage":"about:blank"})")
            << QStringList{QStringLiteral("homepage")} << false;
        QTest::newRow("unreadable file") << QByteArray("{\"profile\": {") << QStringList() << true;
        QTest::newRow("empty file") << QByteArray(" ") << QStringList() << true;
    }

    void preferencesMerged() {
        QFETCH(QByteArray, existing);
        QFETCH(QStringList, kept);
        QFETCH(bool, setAside);
        QTemporaryDir dir;
        const QString profile = dir.filePath(QStringLiteral("browser-test"));
        const QString path = profile + QStringLiteral("/Default/Preferences");
        if (!existing.isEmpty()) {
            QVERIFY(QDir().mkpath(profile + QStringLiteral("/Default")));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(existing);
        }
        const QJsonObject before = QJsonDocument::fromJson(existing).object();
        QString error;
        QVERIFY2(Browser::prepareProfile(profile, &error), qPrintable(error));
        QVERIFY(QFileInfo(profile).permissions() == (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                     QFile::ReadUser | QFile::WriteUser | QFile::ExeUser));
        const QJsonObject after = readJson(path);
        for (const QString& name : passwordKeepingOff)
            QVERIFY2(at(after, name) == QJsonValue(false), qPrintable(name));
        for (const QString& name : kept)
            QVERIFY2(at(after, name) == at(before, name) && !at(after, name).isUndefined(), qPrintable(name));
        QCOMPARE(QFile::exists(path + QStringLiteral(".bad")), setAside);
        if (setAside) {
            QFile bad(path + QStringLiteral(".bad"));
            QVERIFY(bad.open(QIODevice::ReadOnly));
            QCOMPARE(bad.readAll(), existing);
        }
        // A second start finds it done and leaves it as it is.
        const QDateTime written = QFileInfo(path).lastModified();
        QVERIFY2(Browser::prepareProfile(profile, &error), qPrintable(error));
        QCOMPARE(readJson(path), after);
        QCOMPARE(QFileInfo(path).lastModified(), written);
    }

    // A real run: a login page filled and sent, the browser's settings page asked, a renderer crashed.
    // Afterwards nothing new lies outside the profile, and the crash database is inside it.
    void nothingOutsideTheProfile() {
        PELMORA_REQUIRE(!Browser::findProgram().isEmpty(), "a Chromium-family browser");
        const QString profile = Browser::profileFolder(QCoreApplication::applicationDirPath());
        QVERIFY2(profile.startsWith(home + QLatin1Char('/')), qPrintable(profile));
        // A preference the user set before: the run must not lose it.
        QVERIFY(QDir().mkpath(profile + QStringLiteral("/Default")));
        {
            QFile prefs(profile + QStringLiteral("/Default/Preferences"));
            QVERIFY(prefs.open(QIODevice::WriteOnly));
            prefs.write(R"({"browser":{"show_home_button":true},"credentials_enable_service":true})");
        }
        const QStringList before = everything(home);

        QString error;
        auto window = Browser::instance().newWindow(&error);
        QVERIFY2(window, qPrintable(error));
        QVERIFY2(window->navigate(server.url(QStringLiteral("/login")), &error), qPrintable(error));
        QVERIFY(waitFor([&] { return !window->busy(&error); }));
        QVERIFY2(window->keepDocument(&error), qPrintable(error));
        QVERIFY(waitFor([&] { return window->readyState(&error) == QLatin1String("complete"); }));
        window->callOnDocument(QStringLiteral(R"(function(user, pwd) {
            this.forms[0].user.value = user; this.forms[0].pass.value = pwd;
            this.forms[0].requestSubmit(); })"),
                               {QStringLiteral("alice"), QStringLiteral("s3cret")}, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(waitFor([&] { return !server.posts().isEmpty(); }));

        // What the browser itself holds for its password and form settings.
        auto settings = Browser::instance().newWindow(&error);
        QVERIFY2(settings, qPrintable(error));
        QVERIFY2(settings->navigate(QStringLiteral("chrome://settings/passwords"), &error),
                 qPrintable(error));
        QVERIFY(waitFor([&] { return !settings->busy(&error); }));
        QVERIFY2(settings->keepDocument(&error), qPrintable(error));
        QVERIFY(waitFor([&] { return settings->readyState(&error) == QLatin1String("complete"); }));
        QJsonValue asked = settings->callOnDocument(QStringLiteral(R"(function(names) {
            const w = this.defaultView;
            if (!w.chrome || !w.chrome.settingsPrivate) return 'no settings interface';
            w.prefsSeen = null;
            w.chrome.settingsPrivate.getAllPrefs().then(all => {
                const seen = {};
                for (const p of all) if (/autofill|credential|password/.test(p.key)) seen[p.key] = p.value;
                w.prefsSeen = JSON.stringify(seen);
            });
            return 'asked'; })"),
                                                    {QJsonArray::fromStringList(passwordKeepingOff)}, &error);
        QCOMPARE(asked.toString(), QStringLiteral("asked"));
        QString seenText;
        QVERIFY(waitFor([&] {
            seenText =
                settings
                    ->callOnDocument(QStringLiteral("function() { return this.defaultView.prefsSeen; }"), {},
                                     &error)
                    .toString();
            return !seenText.isEmpty();
        }));
        const QJsonObject seen = QJsonDocument::fromJson(seenText.toUtf8()).object();
        for (const QString& name :
             {QStringLiteral("credentials_enable_service"), QStringLiteral("credentials_enable_autosignin"),
              QStringLiteral("autofill.profile_enabled"), QStringLiteral("autofill.credit_card_enabled")})
            QVERIFY2(seen.value(name) == QJsonValue(false), qPrintable(name + QLatin1Char(' ') + seenText));

        auto crashing = Browser::instance().newWindow(&error);
        QVERIFY2(crashing, qPrintable(error));
        // A renderer that crashes leaves its report in the profile's crash database.
        (void)crashing->navigate(QStringLiteral("chrome://crash"), &error);
        const QString reports = profile + QStringLiteral("/Crash Reports");
        QVERIFY2(waitFor([&] { return !everything(reports).filter(QStringLiteral(".dmp")).isEmpty(); }, 60),
                 qPrintable(everything(reports).join(QLatin1Char(' '))));
        Browser::instance().quit();
        QVERIFY(!Browser::instance().isRunning());
        // Its last writes are done when the browser and all its helpers have ended.
        QVERIFY(waitFor([&] { return !browserRunsOn(profile); }));

        // The browser wrote its preferences back with ours and the user's in them.
        const QJsonObject prefs = readJson(profile + QStringLiteral("/Default/Preferences"));
        QCOMPARE(at(prefs, QStringLiteral("browser.show_home_button")), QJsonValue(true));
        QCOMPARE(at(prefs, QStringLiteral("credentials_enable_service")), QJsonValue(false));

        const QStringList outside = newOutside(home, before, QDir(home).relativeFilePath(profile));
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QStringLiteral("\n"))));
    }

    // A real Firefox run: a login page filled and sent. Its port listens on 127.0.0.1 only, a second
    // client is refused the session, the browser took our preferences, kept no login, and nothing new
    // lies outside its profile.
    void firefoxHeldAndKeptInItsProfile() {
        QString firefox = QStandardPaths::findExecutable(QStringLiteral("firefox-esr"));
        if (firefox.isEmpty())
            firefox = QStandardPaths::findExecutable(QStringLiteral("firefox"));
        PELMORA_REQUIRE(!firefox.isEmpty(), "Firefox");
        Browser::instance().quit();
        const QByteArray chosen = qgetenv("PELMORA_BROWSER");
        qputenv("PELMORA_BROWSER", firefox.toUtf8());
        qputenv("MOZ_HEADLESS", "1");
        const auto restore = qScopeGuard([&] {
            Browser::instance().quit();
            qputenv("PELMORA_BROWSER", chosen);
            qunsetenv("MOZ_HEADLESS");
        });
        const QString profile = Browser::firefoxProfileFolder(QCoreApplication::applicationDirPath());
        QVERIFY2(profile.startsWith(home + QLatin1Char('/')), qPrintable(profile));
        // The user's downloads folder, which a desktop session has: the browser makes it when it is not
        // there.
        QVERIFY(QDir().mkpath(home + QStringLiteral("/Downloads")));
        const QStringList before = everything(home);
        const qsizetype postsBefore = server.posts().size();

        QString error;
        auto window = Browser::instance().newWindow(&error);
        QVERIFY2(window, qPrintable(error));
        QVERIFY2(window->navigate(server.url(QStringLiteral("/login")), &error), qPrintable(error));
        QVERIFY(waitFor([&] { return !window->busy(&error); }));
        QVERIFY2(window->keepDocument(&error), qPrintable(error));
        QVERIFY(waitFor([&] { return window->readyState(&error) == QLatin1String("complete"); }));
        window->callOnDocument(QStringLiteral(R"(function(user, pwd) {
            this.forms[0].user.value = user; this.forms[0].pass.value = pwd;
            this.forms[0].requestSubmit(); })"),
                               {QStringLiteral("alice"), QStringLiteral("s3cret")}, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(waitFor([&] { return server.posts().size() > postsBefore; }));

        // The port it said it listens on: loopback only, and its one session taken.
        QFile output(profile + QStringLiteral("/output.log"));
        QVERIFY(output.open(QIODevice::ReadOnly));
        const QRegularExpressionMatch said =
            QRegularExpression(QStringLiteral("listening on ws://127\\.0\\.0\\.1:(\\d+)"))
                .match(QString::fromLocal8Bit(output.readAll()));
        QVERIFY(said.hasMatch());
        const quint16 port = quint16(said.captured(1).toUInt());
        const QStringList addresses = listeners(port);
        QVERIFY(!addresses.isEmpty());
        for (const QString& address : addresses)
            QVERIFY2(address == QLatin1String("0100007F"), qPrintable(address));
        platform::BidiSocket other;
        QVERIFY(!other.connectTo(port, &error, 5000));
        QVERIFY(!error.isEmpty());
        QVERIFY(!other.isOpen());
        // Ours goes on working: the page the login went to is read.
        QVERIFY(waitFor([&] {
            return window->keepDocument(&error) &&
                   window->documentUrl(&error).endsWith(QLatin1String("/session"));
        }));
        QVERIFY(waitFor([&] { return window->readyState(&error) == QLatin1String("complete"); }));

        Browser::instance().quit();
        QVERIFY(!Browser::instance().isRunning());
        QVERIFY(waitFor([&] { return !browserRunsOn(profile); }));
        // The browser read our preferences: it keeps them in prefs.js at its end.
        QFile prefs(profile + QStringLiteral("/prefs.js"));
        QVERIFY(prefs.open(QIODevice::ReadOnly));
        const QByteArray kept = prefs.readAll();
        for (const char* pref :
             {"\"signon.rememberSignons\", false", "\"browser.formfill.enable\", false",
              "\"toolkit.telemetry.unified\", false", "\"app.shield.optoutstudies.enabled\", false",
              "\"browser.aboutwelcome.enabled\", false", "\"extensions.update.enabled\", false",
              "\"app.update.auto\", false"})
            QVERIFY2(kept.contains(pref), pref);
        // The login sent was not kept by the browser.
        QVERIFY(!QFile::exists(profile + QStringLiteral("/logins.json")));
        const QStringList outside = newOutside(home, before, QDir(home).relativeFilePath(profile));
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QStringLiteral("\n"))));
    }
};

QTEST_GUILESS_MAIN(TestBrowserProfile)
#include "tst_browserprofile.moc"
