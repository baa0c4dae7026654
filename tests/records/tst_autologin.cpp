// Go on an account in the records window: the automatic login in a real headless Chromium on pages
// served from 127.0.0.1, judged by what the server receives and what the page's inputs hold.
#include "GoTest.h"
#include "platform/Browser.h"
#include "platform/BrowserWindow.h"
#include "support/LocalHttpServer.h"
#include "support/LoginPages.h"
#include "support/Required.h"
#include "windows/common/ClickLabel.h"
#include "windows/common/MsgBox.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTimer>
#include <algorithm>

using platform::Browser;

namespace {

using loginpages::Fields;
using loginpages::inputsOf;
using loginpages::LoginForm;
using loginpages::page;

const QString NothingSent = QStringLiteral("The login page did not react to the sending: nothing was sent.");

} // namespace

class TestAutoLogin : public QObject {
    Q_OBJECT

    QTemporaryDir home;
    LocalHttpServer server;

    static void requireBrowser() {
        PELMORA_REQUIRE(!platform::Browser::findProgram().isEmpty(), "a Chromium-family browser or Firefox");
    }

    QList<LocalHttpServer::Request> postsTo(const QByteArray& path, qsizetype from = 0) const {
        QList<LocalHttpServer::Request> out;
        const QList<LocalHttpServer::Request> all = server.posts();
        for (qsizetype i = from; i < all.size(); ++i)
            if (all[i].path == path)
                out.append(all[i]);
        return out;
    }

private Q_SLOTS:
    void initTestCase() {
        quietPlatformWarnings();
        requireBrowser();
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        server.page("/login", page(LoginForm));
        server.page("/slow", page(LoginForm + R"(<img src="/never.png">)"));
        server.hold("/never.png");
        loginpages::serveStepPages(server);
    }
    void cleanup() { forms::dropAll(); }
    void cleanupTestCase() { Browser::instance().quit(); }

    // The server receives exactly what the boxes hold, whatever characters they hold; what was typed is
    // stored in the record too before the window goes.
    void loginSendsTheValuesUnchanged_data() {
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("pwd");
        QTest::addColumn<bool>("typed");
        QTest::addColumn<QString>("sentUserId");
        QTest::addColumn<QString>("sentPwd");
        QTest::newRow("plain") << "alice"
                               << "s3cret" << true << "alice"
                               << "s3cret";
        QTest::newRow("quotes and backslashes") << R"(o'brien "x" \n)"
                                                << R"(pa\"ss'word\\)" << true << R"(o'brien "x" \n)"
                                                << R"(pa\"ss'word\\)";
        QTest::newRow("script text") << "</script><script>alert(1)</script>"
                                     << "${x}`${y}`');//" << true << "</script><script>alert(1)</script>"
                                     << "${x}`${y}`');//";
        QTest::newRow("unicode and blanks") << "Zoë Ünal 名前"
                                            << "  spaced  pass 🔑 " << true << "Zoë Ünal 名前"
                                            << "  spaced  pass 🔑 ";
        // A stored value may hold line breaks; a one-line input drops them, as the page's own box does.
        QTest::newRow("line breaks") << "first\nsecond"
                                     << "p\r\nq" << false << "firstsecond"
                                     << "pq";
    }
    void loginSendsTheValuesUnchanged() {
        QFETCH(QString, userId);
        QFETCH(QString, pwd);
        QFETCH(bool, typed);
        QFETCH(QString, sentUserId);
        QFETCH(QString, sentPwd);
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        Form1* form = openOn({account(QStringLiteral("Site"), server.url(QStringLiteral("/login")),
                                      typed ? QVariant(QStringLiteral("old")) : QVariant(userId),
                                      typed ? QVariant(QStringLiteral("old")) : QVariant(pwd))},
                             QStringLiteral("Site"));
        const int id = form->shownId();
        user::setAutoSubmit(form, true);
        if (typed) {
            user::typeAnyText(form->TextUserID, userId);
            user::typeAnyText(form->TextPwd, pwd);
        }
        QCOMPARE(form->TextUserID->text(), userId);
        const qsizetype before = server.posts().size();
        user::click(form->ImageLogin);
        QVERIFY(!form->isVisible());
        QVERIFY(form->Timer1->isActive());
        QCOMPARE(form->Timer1->interval(), 1000);
        QTRY_VERIFY_WITH_TIMEOUT(!postsTo("/session", before).isEmpty(), 10000);
        QTRY_VERIFY(!forms::isLoaded<Form1>());
        QCOMPARE(postsTo("/session", before).first().fields(),
                 (Fields{{QStringLiteral("user"), sentUserId},
                         {QStringLiteral("pass"), sentPwd},
                         {QStringLiteral("submit"), QStringLiteral("Log in")}}));
        QVERIFY(answers.shown().isEmpty());
        QCOMPARE(db::note(id).value(QStringLiteral("UserID")).toString(), userId);
        QCOMPARE(db::note(id).value(QStringLiteral("Pwd")).toString(), pwd);
    }

    // Go on each kind of login page: what the server receives, all steps, and what the boxes hold at
    // the end; the window is unloaded once the last step is done. A login the page did not send is
    // told, and the window stays.
    void formsOfThePage_data() {
        QTest::addColumn<QByteArray>("html");
        QTest::addColumn<bool>("autoSubmit");
        QTest::addColumn<loginpages::Posts>("posts");
        QTest::addColumn<Fields>("inputs"); // what the page's inputs hold afterwards, when it stays
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("message");
        for (const loginpages::LoginPage& p : loginpages::loginPages())
            if (p.kind != platform::loginforms::Kind::None || !p.posts.isEmpty())
                QTest::newRow(p.name)
                    << loginpages::served(p, server) << true << p.posts << p.inputs
                    << QString::fromUtf8(p.notes) << (p.posts.isEmpty() ? NothingSent : QString());
        QTest::newRow("auto submit off") << page(LoginForm) << false << loginpages::Posts()
                                         << Fields{{"user", "u1"}, {"pass", "p1"}} << QString() << QString();
    }
    void formsOfThePage() {
        QFETCH(QByteArray, html);
        QFETCH(bool, autoSubmit);
        QFETCH(loginpages::Posts, posts);
        QFETCH(Fields, inputs);
        QFETCH(QString, notes);
        QFETCH(QString, message);
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        const QByteArray path = "/forms/" + QByteArray(QTest::currentDataTag()).toPercentEncoding();
        server.page(path, html);
        Note note = account(QStringLiteral("Site"), server.url(QString::fromLatin1(path)),
                            QStringLiteral("u1"), QStringLiteral("p1"));
        note.note = notes;
        Form1* form = openOn({note}, QStringLiteral("Site"));
        user::setAutoSubmit(form, autoSubmit);
        const qsizetype before = server.posts().size();
        if (!message.isEmpty())
            answers.setNextAnswer(vbOK);
        user::click(form->ImageLogin);
        const std::shared_ptr<platform::BrowserWindow> window = form->pIEapp;
        QVERIFY(window);
        if (message.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(!forms::isLoaded<Form1>(), 20000);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(answers.shown().size(), 1, 20000);
            QCOMPARE(answers.shown()[0].text, message);
            QVERIFY(!form->Timer1->isActive());
            QVERIFY(forms::isLoaded<Form1>());
        }
        const auto received = [&] {
            loginpages::Posts out;
            const QList<LocalHttpServer::Request> all = server.posts();
            for (qsizetype i = before; i < all.size(); ++i)
                out.append({all[i].path, loginpages::withCodeStandIn(all[i].fields())});
            return out;
        };
        QTRY_VERIFY_WITH_TIMEOUT(received().size() >= posts.size(), 10000);
        QTest::qWait(300); // a form sent by mistake would arrive now
        QCOMPARE(received(), posts);
        if (!inputs.isEmpty())
            QCOMPARE(inputsOf(*window), inputs);
        QCOMPARE(answers.shown().size(), qsizetype(!message.isEmpty()));
    }

    // A page whose only login lies in a frame of another origin, or whose controls are all other ways in
    // (sign up, another provider, a forgotten password, a search): no login is touched, no control
    // clicked, and once the page had its time to draw a late form, Go says what it did not find.
    void noLoginOnThePage_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("frame of another origin")
            << QByteArray("login form only in a frame of another origin");
        QTest::newRow("only other ways in") << QByteArray("no log-in control, only other ways in");
    }
    void noLoginOnThePage() {
        QFETCH(QByteArray, name);
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        const auto rows = loginpages::loginPages();
        const auto row = std::find_if(rows.begin(), rows.end(),
                                      [&](const loginpages::LoginPage& p) { return name == p.name; });
        QVERIFY(row != rows.end());
        const QByteArray path = "/no-login/" + QByteArray(QTest::currentDataTag()).toPercentEncoding();
        server.page(path, loginpages::served(*row, server));
        Form1* form = openOn({account(QStringLiteral("Site"), server.url(QString::fromLatin1(path)),
                                      QStringLiteral("u1"), QStringLiteral("p1"))},
                             QStringLiteral("Site"));
        user::setAutoSubmit(form, true);
        const qsizetype before = server.posts().size();
        answers.setNextAnswer(vbOK);
        QElapsedTimer clock;
        clock.start();
        user::click(form->ImageLogin);
        QTRY_COMPARE_WITH_TIMEOUT(answers.shown().size(), 1, 20000);
        QVERIFY(clock.elapsed() >= 9000);
        QCOMPARE(answers.shown()[0].text, QStringLiteral("No login form found on the page."));
        QVERIFY(!form->Timer1->isActive());
        QVERIFY(forms::isLoaded<Form1>());
        QVERIFY(!form->isVisible());
        QCOMPARE(server.posts().size(), before);
    }

    // A link that ends, after redirects, on another site asks before the login goes there; the same
    // site does not ask.
    void thePageThatGetsThePassword_data() {
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<int>("answer"); // 0: no question
        QTest::addColumn<bool>("sent");
        QTest::newRow("same site") << QByteArray("127.0.0.1") << 0 << true;
        QTest::newRow("another site, yes") << QByteArray("localhost") << int(vbYes) << true;
        QTest::newRow("another site, no") << QByteArray("localhost") << int(vbNo) << false;
    }
    void thePageThatGetsThePassword() {
        QFETCH(QByteArray, to);
        QFETCH(int, answer);
        QFETCH(bool, sent);
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        QByteArray target = server.url(QStringLiteral("/moved-login")).toUtf8();
        target.replace("127.0.0.1", to);
        server.redirect("/old-login", target);
        server.page("/moved-login", page(LoginForm));
        Form1* form = openOn({account(QStringLiteral("Site"), server.url(QStringLiteral("/old-login")),
                                      QStringLiteral("u1"), QStringLiteral("p1"))},
                             QStringLiteral("Site"));
        user::setAutoSubmit(form, true);
        const qsizetype before = server.posts().size();
        if (answer != 0)
            answers.setNextAnswer(answer);
        user::click(form->ImageLogin);
        QTRY_VERIFY_WITH_TIMEOUT(!forms::isLoaded<Form1>(), 10000);
        if (sent)
            QTRY_VERIFY_WITH_TIMEOUT(!postsTo("/session", before).isEmpty(), 10000);
        QTest::qWait(300);
        QCOMPARE(postsTo("/session", before).size(), qsizetype(sent));
        QCOMPARE(answers.shown().size(), qsizetype(answer != 0));
        if (answer != 0)
            QCOMPARE(
                answers.shown()[0].text,
                QStringLiteral("The login is now on localhost, not on 127.0.0.1. Fill in your login there?"));
    }

    // A page that never completes keeps the timer polling and the window hidden and loaded.
    void aPageThatNeverCompletes() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        Form1* form = openOn({account(QStringLiteral("Site"), server.url(QStringLiteral("/slow")),
                                      QStringLiteral("u1"), QStringLiteral("p1"))},
                             QStringLiteral("Site"));
        user::setAutoSubmit(form, true);
        const qsizetype before = server.posts().size();
        user::click(form->ImageLogin);
        int ticks = 0;
        connect(form->Timer1, &QTimer::timeout, this, [&] { ++ticks; });
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= 2, 5000); // the window's own handler ran before each count
        QVERIFY(forms::isLoaded<Form1>());
        QVERIFY(!form->isVisible());
        QVERIFY(form->Timer1->isActive());
        QCOMPARE(server.posts().size(), before);
        QVERIFY(answers.shown().isEmpty());
    }

    // The user closes the browser window, or the whole browser, before the page completed: the next
    // tick says why it failed and the timer stops; the window stays hidden and loaded.
    void browserClosedBeforeTheFill_data() {
        QTest::addColumn<bool>("wholeBrowser");
        QTest::addColumn<QString>("message");
        QTest::newRow("window") << false << "The browser window was closed.";
        QTest::newRow("browser") << true << "The browser was closed.";
    }
    void browserClosedBeforeTheFill() {
        QFETCH(bool, wholeBrowser);
        QFETCH(QString, message);
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        Form1* form = openOn({account(QStringLiteral("Site"), server.url(QStringLiteral("/slow")),
                                      QStringLiteral("u1"), QStringLiteral("p1"))},
                             QStringLiteral("Site"));
        user::click(form->ImageLogin);
        QVERIFY(form->Timer1->isActive());
        answers.setNextAnswer(vbOK);
        if (wholeBrowser)
            Browser::instance().quit();
        else
            form->pIEapp->close();
        QTRY_COMPARE_WITH_TIMEOUT(answers.shown().size(), 1, 5000);
        QCOMPARE(answers.shown()[0].text, message);
        QVERIFY(!form->Timer1->isActive());
        QVERIFY(forms::isLoaded<Form1>());
        QVERIFY(!form->isVisible());
    }

    // A second Go (a flyout selecting another account) while the first page is watched: only the second
    // page is filled, with the second record's values, even when a tick comes while it still loads.
    void aSecondGoReplacesTheWatchedPage() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        // The first page stays short of complete while its picture comes, so the second Go finds it
        // still watched.
        server.page("/first", page(QByteArray(LoginForm).replace("/session", "/first-session") +
                                   R"(<img src="/first-picture.png" alt="">)"));
        server.delay("/first-picture.png", 3000);
        server.page("/second", page(QByteArray(LoginForm).replace("/session", "/second-session")));
        server.delay("/second", 1500);
        Form1* form = openOn({account(QStringLiteral("First"), server.url(QStringLiteral("/first")),
                                      QStringLiteral("a1"), QStringLiteral("pa")),
                              account(QStringLiteral("Second"), server.url(QStringLiteral("/second")),
                                      QStringLiteral("b2"), QStringLiteral("pb"))},
                             QStringLiteral("First"));
        user::setAutoSubmit(form, true);
        form->selectDescription(form->ComboDescription->findText(QStringLiteral("Second")));
        user::setAutoSubmit(form, true);
        form->selectDescription(form->ComboDescription->findText(QStringLiteral("First")));
        const qsizetype before = server.posts().size();
        user::click(form->ImageLogin);
        QVERIFY(form->Timer1->isActive());
        const std::shared_ptr<platform::BrowserWindow> first = form->pIEapp;
        // As a flyout does: select the entry, then Go.
        form->selectDescription(form->ComboDescription->findText(QStringLiteral("Second")));
        form->ImageLogin_Click();
        QVERIFY(form->pIEapp != first);
        const QPointer<Form1> watcher(form);
        QTRY_VERIFY_WITH_TIMEOUT(!postsTo("/second-session", before).isEmpty(), 10000);
        QTRY_VERIFY(!forms::isLoaded<Form1>());
        QCOMPARE(postsTo("/second-session", before).first().fields(),
                 (Fields{{"user", "b2"}, {"pass", "pb"}, {"submit", "Log in"}}));
        // Once the window is gone no tick can fill the first page; it still holds what it was served.
        QTRY_VERIFY(!watcher);
        QString error;
        QTRY_COMPARE(first->readyState(&error), QStringLiteral("complete"));
        QCOMPARE(inputsOf(*first), (Fields{{"user", ""}, {"pass", ""}}));
        QVERIFY(postsTo("/first-session", before).isEmpty());
        QVERIFY(answers.shown().isEmpty());
    }

    // The launcher unloads the records window while a page is watched: the page is not filled.
    void unloadedWhileWatching() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        server.page("/watched", page(LoginForm));
        Form1* form = openOn({account(QStringLiteral("Site"), server.url(QStringLiteral("/watched")),
                                      QStringLiteral("u1"), QStringLiteral("p1"))},
                             QStringLiteral("Site"));
        user::setAutoSubmit(form, true);
        const qsizetype before = server.posts().size();
        user::click(form->ImageLogin);
        QVERIFY(form->Timer1->isActive());
        const std::shared_ptr<platform::BrowserWindow> window = form->pIEapp;
        const QPointer<Form1> watcher(form);
        QVERIFY(forms::unload<Form1>());
        // Gone, the window has no tick left; the page, complete, shows whether one filled it.
        QTRY_VERIFY(!watcher);
        QString error;
        QTRY_COMPARE(window->readyState(&error), QStringLiteral("complete"));
        QCOMPARE(inputsOf(*window), (Fields{{"user", ""}, {"pass", ""}}));
        QVERIFY(postsTo("/session", before).isEmpty());
        QVERIFY(answers.shown().isEmpty());
    }

    // Without a browser, Go says which package provides one; nothing is hidden or watched.
    void goWithoutABrowser() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        Browser::instance().quit();
        const QByteArray chosen = qgetenv("PELMORA_BROWSER");
        qputenv("PELMORA_BROWSER", "/nonexistent/chromium");
        const auto restore = qScopeGuard([&] { qputenv("PELMORA_BROWSER", chosen); });
        Form1* form = openOn({account(QStringLiteral("Site"), server.url(QStringLiteral("/login")),
                                      QStringLiteral("u1"), QStringLiteral("p1"))},
                             QStringLiteral("Site"));
        answers.setNextAnswer(vbOK);
        user::click(form->ImageLogin);
        QCOMPARE(answers.shown().size(), 1);
        QCOMPARE(answers.shown()[0].text, Browser::noBrowserMessage());
        QVERIFY(form->isVisible());
        QVERIFY(!form->Timer1->isActive());
    }
};

QTEST_MAIN(TestAutoLogin)
#include "tst_autologin.moc"
