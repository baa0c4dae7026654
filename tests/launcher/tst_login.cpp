#include "LauncherFixture.h"
#include "platform/PasswordHash.h"
#include "support/ReadOnlyFolder.h"

#include <QFile>
#include <QPushButton>
#include <QScopeGuard>
#include <sys/resource.h>

namespace {
// Caps the address space a little above what the process uses now, so a large allocation (the
// password hash takes 64 MiB) really fails, as it would on a machine out of memory.
class MemoryCap {
public:
    MemoryCap() {
        getrlimit(RLIMIT_AS, &before_);
        QFile statm(QStringLiteral("/proc/self/statm"));
        if (!statm.open(QIODevice::ReadOnly))
            return;
        const rlim_t used = statm.readAll().split(' ').value(0).toULongLong() * rlim_t(sysconf(_SC_PAGESIZE));
        rlimit capped = before_;
        capped.rlim_cur = used + 24 * 1024 * 1024;
        ok_ = used > 0 && setrlimit(RLIMIT_AS, &capped) == 0;
    }
    ~MemoryCap() { setrlimit(RLIMIT_AS, &before_); }
    Q_DISABLE_COPY_MOVE(MemoryCap)
    bool ok() const { return ok_; }

private:
    rlimit before_{};
    bool ok_ = false;
};
} // namespace

class TestLogin : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramFolder> folder;
    Form2* login = nullptr;
    Form4* launcher = nullptr;

    void type(const QString& text, bool enter = false) {
        login->TextPwd->clear();
        QTest::keyClicks(login->TextPwd, text);
        if (enter)
            QTest::keyClick(login->TextPwd, Qt::Key_Return);
        else
            login->CmdOK->click();
    }
    void changePassword() { launcher->Label7_Click(8); }
    void reloadLauncher() {
        forms::drop<Form4>();
        launcher = forms::get<Form4>();
    }

private Q_SLOTS:
    void init() {
        folder = std::make_unique<ProgramFolder>();
        login = forms::get<Form2>();
        launcher = forms::get<Form4>();
    }
    void cleanup() { folder.reset(); }

    void setLogInLogOutAndRemove() {
        ScopedDialogAnswers answers;
        QCOMPARE(LauncherState::of(launcher), NoPassword);

        changePassword();
        QCOMPARE(login->windowTitle(), QStringLiteral("Change Pwd"));
        QCOMPARE(login->Label1->text(), Form2::NewPasswordPrompt);
        QVERIFY(login->isVisible());
        type(QStringLiteral("Open Sesame"));
        QVERIFY(!login->isVisible());
        QCOMPARE(LauncherState::of(launcher), LoggedOut);
        const QString stored = folder->option(QStringLiteral("Options2")).toString();
        QVERIFY2(platform::passwordhash::isHash(stored), qPrintable(stored));
        QVERIFY(!stored.contains(QLatin1String("Sesame")));

        // A new launcher (next start, or after a compaction) starts logged out.
        reloadLauncher();
        QCOMPARE(LauncherState::of(launcher), LoggedOut);

        login->mLog_Click();
        QCOMPARE(login->Label1->text(), Form2::LoginPrompt);
        QCOMPARE(login->windowTitle(), QStringLiteral("Change Pwd")); // nothing sets it back
        type(QStringLiteral("Open Sesame"), true);
        QVERIFY(!login->isVisible());
        QCOMPARE(LauncherState::of(launcher), LoggedIn);
        QVERIFY(launcher->isVisible());

        login->mLog_Click(); // item 7 reads "Logout": log out
        QCOMPARE(LauncherState::of(launcher), LoggedOut);

        login->mLog_Click();
        type(QStringLiteral("Open Sesame"));
        changePassword();
        answers.setNextAnswer(vbCancel);
        type(QString());
        QCOMPARE(LauncherState::of(launcher), LoggedIn);
        QVERIFY(login->isVisible());
        answers.setNextAnswer(vbOK);
        type(QString());
        const auto asked = answers.shown();
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked[1].text, QStringLiteral("This will Remove your Password. Do you want to Continue?"));
        QCOMPARE(asked[1].buttons, int(vbOKCancel));
        QCOMPARE(asked[1].icon, int(vbCritical));
        QVERIFY(folder->option(QStringLiteral("Options2")).isNull());
        QCOMPARE(LauncherState::of(launcher), NoPassword);
    }

    void comparisonIsExact_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("same text") << "Pass word" << true;
        QTest::newRow("other case") << "pass word" << false;
        QTest::newRow("trailing blank") << "Pass word " << false;
        QTest::newRow("leading blank") << " Pass word" << false;
        QTest::newRow("prefix") << "Pass" << false;
    }
    void comparisonIsExact() {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        ScopedDialogAnswers answers;
        changePassword();
        type(QStringLiteral("Pass word"));
        login->mLog_Click();
        if (!accepted)
            answers.setNextAnswer(vbOK);
        type(typed);
        QCOMPARE(LauncherState::of(launcher), accepted ? LoggedIn : LoggedOut);
        QCOMPARE(login->isVisible(), !accepted);
        if (!accepted) {
            QCOMPARE(answers.shown().first().text, QStringLiteral("Incorrect Password"));
            QCOMPARE(answers.shown().first().icon, 0);
            QVERIFY(login->TextPwd->text().isEmpty());
        }
    }

    // A password kept in clear by an older file works once and is then kept as a hash.
    void clearPasswordIsReplacedByItsHash() {
        ScopedDialogAnswers answers;
        folder->setOption(QStringLiteral("Options2"), QStringLiteral("old secret"));
        reloadLauncher();
        QCOMPARE(LauncherState::of(launcher), LoggedOut);
        login->mLog_Click();
        type(QStringLiteral("old secret"));
        QCOMPARE(LauncherState::of(launcher), LoggedIn);
        const QString stored = folder->option(QStringLiteral("Options2")).toString();
        QVERIFY(platform::passwordhash::isHash(stored));
        QVERIFY(platform::passwordhash::matches(QStringLiteral("old secret"), stored));
    }

    // A password kept in clear on a medium that cannot be written still logs in; the file keeps it as
    // it was, and nothing is reported.
    void clearPasswordOnReadOnlyMedium() {
        folder->setOption(QStringLiteral("Options2"), QStringLiteral("old secret"));
        {
            ReadOnlyFolder readOnly(folder->dir.path());
            if (!readOnly.ok())
                QSKIP("this machine cannot make a read-only folder");
            Module1::AppPath = readOnly.path();
            const auto release = qScopeGuard([] { forms::dropAll(); }); // connections keep a mount busy
            ScopedDialogAnswers answers;
            answers.setNextAnswer(vbOK); // the launcher's load finds the medium read-only
            reloadLauncher();
            QCOMPARE(answers.shown().size(), 1);
            QCOMPARE(answers.shown().first().text, Module1::NonWritableDisk);
            Module1::ReadOnlyMode = false; // the file itself must keep the login from writing
            QCOMPARE(LauncherState::of(launcher), LoggedOut);
            login->mLog_Click();
            type(QStringLiteral("old secret"));
            QCOMPARE(LauncherState::of(launcher), LoggedIn);
            QVERIFY(!login->isVisible());
            QCOMPARE(answers.shown().size(), 1);
        }
        Module1::AppPath = folder->dir.path();
        QCOMPARE(folder->option(QStringLiteral("Options2")).toString(), QStringLiteral("old secret"));
    }

    // A password that cannot be hashed (no memory for it) is reported; nothing is stored, the dialog
    // stays open and the program goes on.
    void hashFailureIsReported() {
        ScopedDialogAnswers answers;
        changePassword();
        login->TextPwd->setText(QStringLiteral("new secret"));
        answers.setNextAnswer(vbOK);
        {
            MemoryCap cap;
            if (!cap.ok())
                QSKIP("the address space cannot be capped here");
            login->CmdOK->click();
        }
        QCOMPARE(answers.shown().size(), 1);
        QCOMPARE(answers.shown().first().text, QStringLiteral("out of memory while hashing the password"));
        QVERIFY(login->isVisible());
        QVERIFY(folder->option(QStringLiteral("Options2")).isNull());
        QCOMPARE(LauncherState::of(launcher), NoPassword);
        QVERIFY(!Module1::endRequested());
        // With memory again the same press works.
        login->CmdOK->click();
        QVERIFY(!login->isVisible());
        QCOMPARE(LauncherState::of(launcher), LoggedOut);
    }

    void idleAndEmptyEntriesDoNothing() {
        ScopedDialogAnswers answers;
        // Idle mode: neither OK nor Enter does anything.
        login->show();
        QCOMPARE(login->Label1->text(), Form2::IdlePrompt);
        type(QStringLiteral("anything"), true);
        type(QStringLiteral("anything"));
        QVERIFY(login->isVisible());
        // No password set: an empty new password asks nothing and keeps the dialog open.
        changePassword();
        type(QString());
        QVERIFY(login->isVisible());
        QVERIFY(folder->option(QStringLiteral("Options2")).isNull());
        // Login with an empty box does nothing.
        type(QStringLiteral("x"));
        login->mLog_Click();
        type(QString());
        QVERIFY(login->isVisible());
        QCOMPARE(LauncherState::of(launcher), LoggedOut);
        QVERIFY(answers.shown().isEmpty());
    }

    void closeBoxOnlyHides() {
        ScopedDialogAnswers answers;
        login->mLog_Click(); // disabled "Logout" without a password: nothing
        QVERIFY(!login->isVisible());
        changePassword();
        QTest::keyClicks(login->TextPwd, QStringLiteral("typed"));
        QVERIFY(!login->unloadForm(Form::vbFormControlMenu));
        QVERIFY(forms::isLoaded<Form2>());
        QVERIFY(!login->isVisible());
        // Hidden, it keeps no password: what was typed goes with it.
        QCOMPARE(login->TextPwd->text(), QString());
        QCOMPARE(login->Label1->text(), Form2::NewPasswordPrompt);
        QVERIFY(!Module1::endRequested());
    }
};

QTEST_MAIN(TestLogin)
#include "tst_login.moc"
