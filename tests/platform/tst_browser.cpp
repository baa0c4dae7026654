// The driven browser: a real headless Chromium on pages served from 127.0.0.1.
#include "platform/Browser.h"
#include "platform/BrowserWindow.h"
#include "support/LocalHttpServer.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <csignal>

using platform::Browser;
using platform::BrowserWindow;

namespace {

// Lets events run until done() holds or the seconds pass.
template <typename Done> bool waitFor(Done done, int seconds = 20) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > seconds * 1000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

const QString FillForms = QStringLiteral(R"(function(user, pwd) {
    for (const form of this.forms)
        for (const e of form.elements) {
            if (e.type === 'text') e.value = user;
            if (e.type === 'password') e.value = pwd;
        }
    return this.forms.length;
})");
const QString SubmitFirstForm =
    QStringLiteral("function() { HTMLFormElement.prototype.submit.call(this.forms[0]); }");

} // namespace

class TestBrowser : public QObject {
    Q_OBJECT

    QTemporaryDir home;
    LocalHttpServer server;

    // A window on path, its document kept once it is complete.
    std::unique_ptr<BrowserWindow> openPage(const QString& path) {
        QString error;
        auto window = Browser::instance().newWindow(&error);
        if (!window) {
            qWarning() << error;
            return nullptr;
        }
        if (!window->navigate(server.url(path), &error) || !window->show(&error)) {
            qWarning() << error;
            return nullptr;
        }
        if (!waitFor([&] { return !window->busy(&error); }) || !error.isEmpty())
            return nullptr;
        if (!window->keepDocument(&error))
            return nullptr;
        return window;
    }

private slots:
    void initTestCase() {
        if (Browser::findProgram().isEmpty())
            QSKIP("no Chromium-family browser installed (scripts/install-deps.sh test)");
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        server.page("/login", R"(<html><body>
            <form action="/search" method="post"><input type="text" name="q"></form>
            <form action="/session" method="post">
              <input type="text" name="user"><input type="password" name="pass">
              <input type="hidden" name="token" value="t1"><input type="submit" name="submit" value="Go">
            </form></body></html>)");
        server.page("/slow",
                    R"(<html><body><form><input type="text"></form><img src="/never.png"></body></html>)");
        server.hold("/never.png");
    }
    void cleanupTestCase() { Browser::instance().quit(); }

    // Values reach the page only as arguments: whatever they hold, the server gets them unchanged.
    void valuesArriveUnchanged_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::newRow("plain") << "alice"
                               << "s3cret";
        QTest::newRow("quotes and backslashes") << R"(o'brien "x" \n)"
                                                << R"(pa\"ss'word\\)";
        QTest::newRow("script text") << "</script><script>alert(1)</script>"
                                     << "${x}`${y}`";
        QTest::newRow("unicode and blanks") << "Zoë Ünal 名前"
                                            << "  spaced  pass  ";
    }
    void valuesArriveUnchanged() {
        QFETCH(QString, user);
        QFETCH(QString, password);
        auto window = openPage(QStringLiteral("/login"));
        QVERIFY(window);
        QString error;
        QCOMPARE(window->readyState(&error), QStringLiteral("complete"));
        QCOMPARE(window->callOnDocument(FillForms, {user, password}, &error).toInt(), 2);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const qsizetype before = server.posts().size();
        window->callOnDocument(
            QStringLiteral("function() { HTMLFormElement.prototype.submit.call(this.forms[1]); }"), {},
            &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(waitFor([&] { return server.posts().size() > before; }));
        const LocalHttpServer::Request sent = server.posts().last();
        QCOMPARE(sent.path, QByteArray("/session"));
        const QList<QPair<QString, QString>> expected{{"user", user}, {"pass", password}, {"token", "t1"}};
        QCOMPARE(sent.fields(), expected);
    }

    // A page whose picture never arrives stays short of complete; once the window shows another page,
    // the kept document is not looked at any more.
    void readyStateOfTheKeptDocumentOnly() {
        auto window = openPage(QStringLiteral("/slow"));
        QVERIFY(window);
        QString error;
        QThread::msleep(300);
        QVERIFY(window->readyState(&error) != QStringLiteral("complete"));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The page goes elsewhere by itself, as a link followed by the user would take it.
        window->callOnDocument(QStringLiteral("function(to) { window.location.href = to; }"),
                               {server.url(QStringLiteral("/other"))}, &error);
        QVERIFY(waitFor([&] { return window->readyState(&error).isEmpty(); }));
        QCOMPARE(error, QStringLiteral("The browser window shows another page by now."));
        // Keeping the document again watches the page now shown.
        QVERIFY(window->keepDocument(&error));
        QVERIFY(waitFor([&] { return window->readyState(&error) == QLatin1String("complete"); }));
    }

    // Closing one window, as its close box does, leaves the others working.
    void aClosedWindowFailsItsCalls() {
        auto window = openPage(QStringLiteral("/login"));
        QVERIFY(window);
        auto other = openPage(QStringLiteral("/login"));
        QVERIFY(other);
        QString error;
        window->close();
        QVERIFY(waitFor([&] { return !window->isOpen(); }));
        QVERIFY(window->readyState(&error).isEmpty());
        QCOMPARE(error, QStringLiteral("The browser window was closed."));
        QCOMPARE(other->readyState(&error), QStringLiteral("complete"));
    }

    // The user ends the whole browser: calls on its windows fail, and the next window starts it again.
    void aBrowserThatWentAwayIsStartedAgain() {
        auto window = openPage(QStringLiteral("/login"));
        QVERIFY(window);
        QVERIFY(Browser::instance().isRunning());
        QString error;
        QCOMPARE(QProcess::execute(
                     QStringLiteral("pkill"),
                     {QStringLiteral("-f"), Browser::profileFolder(QCoreApplication::applicationDirPath())}),
                 0);
        QVERIFY(waitFor([&] { return !window->isOpen(); }));
        QVERIFY(window->readyState(&error).isEmpty());
        QCOMPARE(error, QStringLiteral("The browser was closed."));
        auto again = openPage(QStringLiteral("/login"));
        QVERIFY(again);
        QCOMPARE(again->readyState(&error), QStringLiteral("complete"));
    }

    // A link is taken as a web address would be typed: without its scheme it still loads; a blank one
    // is refused before the browser sees it.
    void linksAreTakenAsTyped() {
        QString error;
        auto window = Browser::instance().newWindow(&error);
        QVERIFY2(window, qPrintable(error));
        QVERIFY(!window->navigate(QStringLiteral("   "), &error));
        QVERIFY(!error.isEmpty());
        const qsizetype before = server.requests().size();
        QVERIFY(window->navigate(server.url(QStringLiteral("/typed")).mid(7), &error));
        QVERIFY(waitFor([&] { return !window->busy(&error); }));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QList<LocalHttpServer::Request> all = server.requests();
        QVERIFY(
            std::any_of(all.begin() + before, all.end(), [](const auto& r) { return r.path == "/typed"; }));
    }

    void noBrowserSaysWhichPackageToInstall() {
        Browser::instance().quit();
        qputenv("PELMORA_BROWSER", "/nonexistent/chromium");
        QString error;
        QVERIFY(!Browser::instance().newWindow(&error));
        qunsetenv("PELMORA_BROWSER");
        QCOMPARE(error, Browser::noBrowserMessage());
        QVERIFY(error.contains(QStringLiteral("\"chromium\"")));
    }
};

QTEST_GUILESS_MAIN(TestBrowser)
#include "tst_browser.moc"
