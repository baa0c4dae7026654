// The driven browser: a real headless Chromium on pages served from 127.0.0.1.
#include "platform/Browser.h"
#include "platform/BrowserWindow.h"
#include "platform/LoginForms.h"
#include "support/LocalHttpServer.h"
#include "support/WaitFor.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <csignal>

using platform::Browser;
using platform::BrowserWindow;

namespace {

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

    // Every text (and email) input of every form gets the user ID and every password input the password;
    // the submit sends each form once, and only the login forms where there are any.
    void loginForms_data() {
        QTest::addColumn<QByteArray>("html");
        QTest::addColumn<int>("passwordForms");
        QTest::addColumn<int>("submitted");
        QTest::addColumn<QByteArray>("sentTo");
        QTest::addColumn<QStringList>("sentFields");
        const QByteArray search =
            R"(<form action="/search" method="post"><input name="q"><input type="submit"></form>)";
        const QByteArray login = R"(<form action="/session" method="post"><input type="text" name="user">
            <input type="password" name="pass"><input type="submit" name="submit" value="Log in"></form>)";
        QTest::newRow("search form before the login form")
            << search + login << 1 << 1 << QByteArray("/session") << QStringList{"user=u1", "pass=p1"};
        QTest::newRow("search form after the login form")
            << login + search << 1 << 1 << QByteArray("/session") << QStringList{"user=u1", "pass=p1"};
        QTest::newRow("password and its confirmation")
            << QByteArray(R"(<form action="/join" method="post"><input type="email" name="mail">
                <input type="password" name="a"><input type="password" name="b"><input type="hidden" name="h" value="x">
                <button type="submit">Join</button></form>)")
            << 1 << 1 << QByteArray("/join") << QStringList{"mail=u1", "a=p1", "b=p1", "h=x"};
        QTest::newRow("no password anywhere: the forms that can be sent are")
            << search << 0 << 1 << QByteArray("/search") << QStringList{"q=u1"};
        QTest::newRow("login form without a submit element")
            << QByteArray(
                   R"(<form action="/session" method="post"><input name="user"><input type="password" name="pass">
                <button type="button">Log in</button></form>)")
            << 1 << 0 << QByteArray() << QStringList();
        QTest::newRow("inputs outside any form")
            << QByteArray(R"(<input name="user"><input type="password" name="pass"><input type="submit">)")
            << 0 << 0 << QByteArray() << QStringList();
        QTest::newRow("login form in a frame") << QByteArray("<iframe srcdoc='" + login + "'></iframe>") << 0
                                               << 0 << QByteArray() << QStringList();
    }
    void loginForms() {
        QFETCH(QByteArray, html);
        QFETCH(int, passwordForms);
        QFETCH(int, submitted);
        QFETCH(QByteArray, sentTo);
        QFETCH(QStringList, sentFields);
        const QByteArray path = "/forms/" + QByteArray(QTest::currentDataTag()).toPercentEncoding();
        server.page(path, "<html><body>" + html + "</body></html>");
        auto window = openPage(QString::fromLatin1(path));
        QVERIFY(window);
        QString error;
        QVERIFY(waitFor([&] { return window->readyState(&error) == QLatin1String("complete"); }));
        platform::loginforms::Filled filled;
        QVERIFY2(
            platform::loginforms::fill(*window, QStringLiteral("u1"), QStringLiteral("p1"), &filled, &error),
            qPrintable(error));
        QCOMPARE(filled.passwordForms, passwordForms);
        const qsizetype before = server.posts().size();
        int sent = -1;
        QVERIFY2(platform::loginforms::submit(*window, &sent, &error), qPrintable(error));
        QCOMPARE(sent, submitted);
        if (sentTo.isEmpty()) {
            QTest::qWait(500);
            QCOMPARE(server.posts().size(), before);
            return;
        }
        QVERIFY(waitFor([&] { return server.posts().size() > before; }));
        QTest::qWait(300); // a second form sent by mistake would arrive now
        QCOMPARE(server.posts().size(), before + 1);
        QCOMPARE(server.posts().last().path, sentTo);
        QStringList fields;
        for (const auto& [name, value] : server.posts().last().fields())
            fields << name + '=' + value;
        QCOMPARE(fields, sentFields);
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

    // A page window has the outer size asked for and none of a browser window's bars: what its frame
    // takes from the page is less than a browser window's tab strip and tool bar take. Only the one
    // that is not resizable gets its size back when the page or the user changes it.
    void pageWindows_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("resizable");
        QTest::newRow("fixed, 600 x 467") << QSize(600, 467) << false;
        QTest::newRow("resizable, 633 x 480") << QSize(633, 480) << true;
    }
    void pageWindows() {
        QFETCH(QSize, size);
        QFETCH(bool, resizable);
        const QString FrameHeight = QStringLiteral(
            "function() { return this.defaultView.outerHeight - this.defaultView.innerHeight; }");
        auto browserWindow = openPage(QStringLiteral("/login"));
        QVERIFY(browserWindow);
        QString error;
        const int browserFrame = browserWindow->callOnDocument(FrameHeight, {}, &error).toInt();
        QVERIFY2(error.isEmpty(), qPrintable(error));

        auto window = Browser::instance().newPageWindow(size, resizable, &error);
        QVERIFY2(window, qPrintable(error));
        QVERIFY(window->navigate(server.url(QStringLiteral("/login")), &error));
        QVERIFY(window->show(&error));
        QVERIFY(waitFor([&] { return !window->busy(&error); }));
        QVERIFY(window->keepDocument(&error));
        QVERIFY(waitFor([&] { return window->readyState(&error) == QLatin1String("complete"); }));
        QCOMPARE(window->bounds(&error).size(), size);
        const int pageFrame = window->callOnDocument(FrameHeight, {}, &error).toInt();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY2(
            pageFrame < browserFrame,
            qPrintable(
                QStringLiteral("frame %1 px, a browser window's %2 px").arg(pageFrame).arg(browserFrame)));

        const QSize larger = size + QSize(150, 100);
        window->callOnDocument(QStringLiteral("function(w, h) { this.defaultView.resizeTo(w, h); }"),
                               {larger.width(), larger.height()}, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        if (resizable) {
            QVERIFY(waitFor([&] { return window->bounds(&error).size() == larger; }, 5));
            QTest::qWait(800);
            QCOMPARE(window->bounds(&error).size(), larger);
        } else {
            QTest::qWait(800);
            QCOMPARE(window->bounds(&error).size(), size);
        }
        window->close();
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
