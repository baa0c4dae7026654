// The driven browser: a real headless Chromium or Firefox (PELMORA_BROWSER) on pages served from
// 127.0.0.1.
#include "platform/Browser.h"
#include "platform/BrowserWindow.h"
#include "platform/LoginForms.h"
#include "support/LocalHttpServer.h"
#include "support/LoginPages.h"
#include "support/Required.h"
#include "support/WaitFor.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <csignal>

using loginpages::Fields;
using loginpages::inputsOf;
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
        PELMORA_REQUIRE(!platform::Browser::findProgram().isEmpty(), "a Chromium-family browser or Firefox");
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
        loginpages::serveStepPages(server);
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

    // What a look at each kind of page finds, what its fill leaves in the boxes, what its submit
    // sends and whether the page is seen to react (the first step only: the steps after it are Go's).
    // A page that shows no login gets one click on its own log-in control, where it has one.
    void loginForms_data() {
        QTest::addColumn<QByteArray>("html");
        QTest::addColumn<int>("kind");
        QTest::addColumn<loginpages::Posts>("posts");
        QTest::addColumn<Fields>("inputs");
        QTest::addColumn<QByteArray>("notes"); // the account's: a one-time code's secret among them
        for (const loginpages::LoginPage& p : loginpages::loginPages())
            QTest::newRow(p.name) << loginpages::served(p, server) << int(p.kind) << p.posts << p.inputs
                                  << p.notes;
    }
    void loginForms() {
        using namespace platform::loginforms;
        QFETCH(QByteArray, html);
        QFETCH(int, kind);
        QFETCH(loginpages::Posts, posts);
        QFETCH(Fields, inputs);
        QFETCH(QByteArray, notes);
        const QByteArray path = "/forms/" + QByteArray(QTest::currentDataTag()).toPercentEncoding();
        server.page(path, html);
        auto window = openPage(QString::fromLatin1(path));
        QVERIFY(window);
        QString error;
        QVERIFY(waitFor([&] { return window->readyState(&error) == QLatin1String("complete"); }));
        // A form drawn after the load is found once it is there.
        Found found;
        QVERIFY(waitFor(
            [&] {
                return !find(*window, Want::Login, &found, &error) || Kind(kind) == Kind::None ||
                       found.kind != Kind::None;
            },
            5));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(int(found.kind), kind);
        const qsizetype before = server.posts().size();
        if (found.kind == Kind::None) {
            bool clicked = false;
            QVERIFY2(openLogin(*window, &clicked, &error), qPrintable(error));
            QCOMPARE(clicked, !posts.isEmpty());
            // The login shows in this document, or in the one the click led to.
            if (clicked)
                QVERIFY(waitFor(
                    [&] {
                        if (find(*window, Want::Login, &found, &error))
                            return found.kind != Kind::None;
                        // Another document by now: that one is looked at from here on.
                        QString kept;
                        if (!window->keepDocument(&kept))
                            qWarning() << kept;
                        return false;
                    },
                    10));
            error.clear();
        }
        Sent sent = Sent::NotSent;
        // The code of the moment of the fill, as Go reads it; one read with the rows would be stale by now.
        const auto secret = platform::totp::fromNotes(QString::fromUtf8(notes));
        const QString code =
            secret ? platform::totp::code(*secret, QDateTime::currentSecsSinceEpoch()) : QString();
        QVERIFY2(fill(*window, Want::Login, {QStringLiteral("u1"), QStringLiteral("p1"), code}, {}, false,
                      &found, &sent, &error),
                 qPrintable(error));
        QCOMPARE(found.refused, QString());
        QCOMPARE(sent, Sent::NotSent);
        if (found.kind != Kind::None) {
            const quint64 mark = window->activity();
            sent = Sent::Disabled;
            QVERIFY(waitFor(
                [&] { return !submit(*window, Want::Login, &sent, &error) || sent != Sent::Disabled; }, 5));
            QVERIFY2(error.isEmpty(), qPrintable(error));
            Reaction reaction = Reaction::Nothing;
            QVERIFY2(awaitReaction(
                         *window, Want::Login, found.kind, mark, &sent,
                         [] {
                             QTest::qWait(50);
                             return true;
                         },
                         &reaction, &error),
                     qPrintable(error));
            QCOMPARE(reaction == Reaction::Reacted, !posts.isEmpty());
        }
        if (!posts.isEmpty())
            QVERIFY(waitFor([&] { return server.posts().size() > before; }));
        QTest::qWait(300); // a second form sent by mistake would arrive now
        QCOMPARE(server.posts().size(), before + qsizetype(!posts.isEmpty()));
        if (!posts.isEmpty()) {
            QCOMPARE(server.posts().last().path, posts.first().first);
            QCOMPARE(loginpages::withCodeStandIn(server.posts().last().fields()), posts.first().second);
        }
        if (!inputs.isEmpty())
            QCOMPARE(inputsOf(*window), inputs);
    }

    // A box whose page turns what it is given into something else, or whose form will not accept it
    // (an e-mail box given a user ID that is none), is reported by its name, and nothing is sent.
    void aBoxThatRefusesItsValue_data() {
        QTest::addColumn<QByteArray>("html");
        QTest::addColumn<QString>("box");
        QTest::newRow("changed by the page") << QByteArray(R"html(<form action="/session" method="post">
            <input type="text" name="user" oninput="this.value = this.value.toUpperCase()">
            <input type="password" name="pass"><button>Log in</button></form>)html")
                                             << QStringLiteral("user");
        QTest::newRow("not an e-mail address") << QByteArray(R"html(<form action="/session" method="post">
            <input type="email" name="mail"><input type="password" name="pass"><button>Log in</button></form>)html")
                                               << QStringLiteral("mail");
    }
    void aBoxThatRefusesItsValue() {
        using namespace platform::loginforms;
        QFETCH(QByteArray, html);
        QFETCH(QString, box);
        const QByteArray path = "/refusing/" + QByteArray(QTest::currentDataTag()).toPercentEncoding();
        server.page(path, loginpages::page(html));
        auto window = openPage(QString::fromLatin1(path));
        QVERIFY(window);
        QString error;
        QVERIFY(waitFor([&] { return window->readyState(&error) == QLatin1String("complete"); }));
        const qsizetype before = server.posts().size();
        Found found;
        Sent sent = Sent::NotSent;
        QVERIFY2(fill(*window, Want::Login, {QStringLiteral("u1"), QStringLiteral("p1"), {}}, {}, true,
                      &found, &sent, &error),
                 qPrintable(error));
        QCOMPARE(found.refused, box);
        // A login that did not take its values is not sent.
        QCOMPARE(sent, Sent::NotSent);
        QTest::qWait(300);
        QCOMPARE(server.posts().size(), before);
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

    // The whole browser ends, by the program's quit or by the user: calls on its windows say so, whichever
    // of the window's end and the pipe's end was read first, and the next window starts it again.
    void aBrowserThatWentAwayIsStartedAgain_data() {
        QTest::addColumn<int>("signal"); // sent to the browser; 0: quit by the program
        QTest::newRow("quit by the program") << 0;
        QTest::newRow("ended from outside") << int(SIGTERM);
        QTest::newRow("crashed") << int(SIGSEGV);
    }
    void aBrowserThatWentAwayIsStartedAgain() {
        QFETCH(int, signal);
        // The windows of the rows before would make the end watched below slow: a browser of its own.
        Browser::instance().quit();
        const QString profile = Browser::profileFolder(QCoreApplication::applicationDirPath(),
                                                       Browser::familyOf(Browser::findProgram()));
        QVERIFY(waitFor(
            [&] {
                return QProcess::execute(QStringLiteral("pgrep"), {QStringLiteral("-f"), profile}) == 1;
            },
            30));
        auto window = openPage(QStringLiteral("/login"));
        QVERIFY(window);
        QVERIFY(Browser::instance().isRunning());
        QString error;
        if (signal != 0) {
            QCOMPARE(
                QProcess::execute(QStringLiteral("pkill"), {QStringLiteral("-") + QString::number(signal),
                                                            QStringLiteral("-f"), profile}),
                0);
            QVERIFY(waitFor([&] { return !window->isOpen(); }));
        } else {
            Browser::instance().quit();
        }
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
        const QByteArray chosen = qgetenv("PELMORA_BROWSER");
        qputenv("PELMORA_BROWSER", "/nonexistent/chromium");
        QString error;
        QVERIFY(!Browser::instance().newWindow(&error));
        qputenv("PELMORA_BROWSER", chosen);
        QCOMPARE(error, Browser::noBrowserMessage());
        QVERIFY(error.contains(QStringLiteral("\"chromium\"")));
        QVERIFY(error.contains(QStringLiteral("\"firefox-esr\"")));
    }
};

QTEST_GUILESS_MAIN(TestBrowser)
#include "tst_browser.moc"
