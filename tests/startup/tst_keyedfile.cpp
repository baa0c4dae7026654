// A file keyed by its master password, on real files through the program's own start, dialogs and
// whole-file routines: what opens it, what asks for the password, and that no step loses a record.
#include "StartupFixture.h"
#include "Version.h"
#include "data/KeyRing.h"
#include "data/Maintenance.h"
#include "platform/PasswordHash.h"
#include "support/LoginAnswers.h"
#include "windows/common/MsgBox.h"
#include "windows/common/ScopedDialogAnswers.h"
#include "windows/formsfill/Form7.h"
#include "windows/launcher/Form4.h"
#include "windows/login/Form2.h"
#include "windows/records/Form1.h"
#include "windows/startup/CompactDataBase.h"
#include "windows/startup/Form9.h"

#include <QApplication>
#include <QLabel>
#include <QScopeGuard>
#include <csignal>

using Module1::StartResult;

namespace {

const QString Key = QStringLiteral("built-in test key");
const QString Password = QStringLiteral("correct horse");
// Non-ASCII, with a blank at the end: compared exactly.
const QString NewPassword = QStringLiteral("Nëw pässwörd ");
const QStringList SkipOptions{QStringLiteral("Options")};

// Rows of every table but Options, read with the built-in key (empty password) or the key the
// password gives over the file's own salt. Throws DbError when that does not open the file.
QStringList rowsWith(const QString& path, const QString& password) {
    if (password.isEmpty())
        return dump(path, Key, SkipOptions);
    data::KeyRing ring;
    ring.derive(password, data::KeyRing::fileSalt(path));
    return dump(path, ring.token(), SkipOptions);
}

bool opensWith(const QString& path, const QString& password) {
    try {
        rowsWith(path, password);
        return true;
    } catch (const data::DbError&) {
        return false;
    }
}

QVariant masterPasswordIn(const QString& path, const QString& password) {
    if (password.isEmpty())
        return option(path, Key, QStringLiteral("Options2"));
    data::KeyRing ring;
    ring.derive(password, data::KeyRing::fileSalt(path));
    return option(path, ring.token(), QStringLiteral("Options2"));
}

// A user's file with records and a Forms Fill set; keyed by Password (its hash stored), or on the
// built-in key without a master password.
void writeFile(const QString& folder, bool keyed, const QString& version) {
    const QString db = folder + QStringLiteral("/Pelmora.mdb");
    writeUserDatabase(db, Key, version);
    {
        data::Connection cn;
        cn.Open(connectionStringFor(db, Key));
        data::Recordset rs;
        rs.Open(QStringLiteral("Select * from Options"), cn);
        rs.Fields(QStringLiteral("Options2")).setValue(QVariant());
        rs.Update();
    }
    if (keyed) {
        data::KeyRing ring;
        ring.deriveWithNewSalt(Password);
        data::Maintenance::rekeyInPlace(folder, Key, ring.token(), platform::passwordhash::hash(Password));
    }
}

// The launcher's state in words.
QString launcherState(Form4* launcher) {
    const bool data = launcher->Label7[1]->isEnabled();
    if (!launcher->Label7[7]->isEnabled())
        return data ? QStringLiteral("no password") : QStringLiteral("?");
    if (launcher->Label7[7]->text() == QLatin1String("Logout"))
        return data ? QStringLiteral("logged in") : QStringLiteral("?");
    return data ? QStringLiteral("?") : QStringLiteral("logged out");
}

Form4* showLauncher() {
    forms::get<Form2>()->showLauncher();
    return forms::get<Form4>();
}

// Change Password with that text (empty: remove, the question answered OK by the caller).
void changePassword(const QString& text) {
    forms::get<Form4>()->Label7_Click(8);
    Form2* login = forms::get<Form2>();
    QCOMPARE(login->Label1->text(), Form2::NewPasswordPrompt);
    login->TextPwd->setText(text);
    login->CmdOK->click();
}

void logIn(const QString& password) {
    Form2* login = forms::get<Form2>();
    login->mLog_Click();
    QCOMPARE(login->Label1->text(), Form2::LoginPrompt);
    login->TextPwd->setText(password);
    login->CmdOK->click();
}

// Child mode: re-keys the folder's file from one password to another (empty: the built-in key) and
// kills itself with SIGKILL at the given step, as a crash or power cut there would.
int rekeyChild() {
    const QString folder = qEnvironmentVariable("KEYED_CHILD_FOLDER");
    const int killAt = qEnvironmentVariableIntValue("KEYED_CHILD_KILL_AT");
    const QString from = qEnvironmentVariable("KEYED_CHILD_FROM");
    const QString to = qEnvironmentVariable("KEYED_CHILD_TO");
    data::KeyRing oldRing;
    data::KeyRing newRing;
    if (!from.isEmpty())
        oldRing.derive(from, data::KeyRing::fileSalt(folder + QStringLiteral("/Pelmora.mdb")));
    if (!to.isEmpty())
        newRing.deriveWithNewSalt(to);
    data::FaultInjection::failAtStep(0);
    data::FaultInjection::setObserver([killAt](const char*) {
        if (data::FaultInjection::stepsSeen() == killAt)
            ::raise(SIGKILL);
    });
    data::Maintenance::rekeyInPlace(folder, from.isEmpty() ? Key : oldRing.token(),
                                    to.isEmpty() ? Key : newRing.token(),
                                    to.isEmpty() ? QVariant() : QVariant(platform::passwordhash::hash(to)));
    return 0;
}

// How many file steps a re-keying takes, counted on a file of its own.
int rekeySteps() {
    QTemporaryDir dir;
    writeFile(dir.path(), false, pelmora::version::text());
    data::FaultInjection::failAtStep(0);
    data::Maintenance::rekeyInPlace(dir.path(), Key, Key, QVariant());
    return data::FaultInjection::stepsSeen();
}

} // namespace

class TestKeyedFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { qputenv("PELMORA_DB_PASSWORD", Key.toUtf8()); }
    void cleanupTestCase() { qunsetenv("PELMORA_DB_PASSWORD"); }
    void init() { data::KeyRing::current().forget(); }

    void actions_data() {
        QTest::addColumn<bool>("keyed");
        QTest::addColumn<QString>("action");
        for (const bool keyed : {false, true}) {
            for (const char* action : {"start", "wrong password", "right password", "set", "change", "remove",
                                       "compaction", "update", "read-only"})
                QTest::addRow("%s, %s", keyed ? "keyed" : "built-in key", action)
                    << keyed << QString::fromLatin1(action);
        }
    }
    void actions() {
        QFETCH(bool, keyed);
        QFETCH(QString, action);
        ProgramFolder folder;
        const bool update = action == QLatin1String("update");
        writeFile(folder.path(), keyed, update ? QStringLiteral("2009.1") : pelmora::version::text());
        const QString password = keyed ? Password : QString();
        const QStringList rows = rowsWith(folder.database(), password);
        QVERIFY(rows.size() > 30);
        // Whatever the key, the built-in one opens only a file without a master password.
        QCOMPARE(opensWith(folder.database(), QString()), !keyed);
        const QByteArray before = fileHash(folder.database());

        ScopedDialogAnswers answers;
        LoginAnswers login;
        if (action == QLatin1String("wrong password")) {
            QStringList incorrect;
            if (keyed) {
                for (const QString& wrong :
                     {QStringLiteral("correct horse "), QStringLiteral("Correct horse"), QString(),
                      QStringLiteral("   "), QStringLiteral("Pässwört"), QString(250, QLatin1Char('x'))}) {
                    login.type(wrong);
                    if (!wrong.isEmpty()) { // an empty box does nothing
                        answers.setNextAnswer(vbOK);
                        incorrect.append(QStringLiteral("Incorrect Password"));
                    }
                }
                login.close();
            }
            QCOMPARE(folder.start(), keyed ? StartResult::Ended : StartResult::Running);
            QCOMPARE(texts(answers.shown()), incorrect);
            QCOMPARE(login.asked(), keyed ? 7 : 0);
            QCOMPARE(fileHash(folder.database()), before);
            QCOMPARE(folder.files(), QStringList{QStringLiteral("Pelmora.mdb")});
            QCOMPARE(rowsWith(folder.database(), password), rows);
            if (keyed)
                QVERIFY(forms::loaded().isEmpty());
            return;
        }

        if (action == QLatin1String("read-only")) {
            ReadOnlyView readOnly(folder.path());
            if (!readOnly.ok())
                QSKIP("this machine cannot make a read-only folder");
            folder.use(readOnly.path());
            if (keyed)
                login.type(Password);
            // The launcher's load stores its check boxes: the medium says no, once.
            answers.setNextAnswer(vbOK);
            QCOMPARE(folder.start(), StartResult::Running);
            QCOMPARE(login.asked(), keyed ? 1 : 0);
            QCOMPARE(launcherState(showLauncher()),
                     keyed ? QStringLiteral("logged in") : QStringLiteral("no password"));
            // Opened through the program's key, in place on the medium.
            QCOMPARE(dump(readOnly.filePath(QStringLiteral("Pelmora.mdb")), Module1::DbPassword, SkipOptions),
                     rows);
            // Re-keying needs a writable medium: the failure is shown and nothing changes.
            answers.setNextAnswer(vbOK);
            changePassword(NewPassword);
            QCOMPARE(texts(answers.shown()),
                     (QStringList{Module1::NonWritableDisk, data::ErrorText::ReadOnly}));
            QVERIFY(forms::get<Form2>()->isVisible());
            forms::dropAll();
            QCOMPARE(fileHash(folder.database()), before);
            QCOMPARE(rowsWith(folder.database(), password), rows);
            return;
        }

        if (keyed) {
            if (action == QLatin1String("right password")) {
                login.type(QStringLiteral("wrong"));
                answers.setNextAnswer(vbOK);
            }
            login.type(Password);
        }
        if (update)
            answers.setNextAnswer(vbOK); // the update's question
        QCOMPARE(folder.start(), StartResult::Running);
        QCOMPARE(login.asked(), !keyed ? 0 : action == QLatin1String("right password") ? 2 : 1);
        if (action == QLatin1String("right password") && keyed)
            QCOMPARE(texts(answers.shown()).first(), QStringLiteral("Incorrect Password"));
        if (update)
            QCOMPARE(forms::find<Form9>()->Label2->text(), QStringLiteral("Please Check all Records"));
        Form4* launcher = showLauncher();
        // The password given at start was the login.
        QCOMPARE(launcherState(launcher),
                 keyed ? QStringLiteral("logged in") : QStringLiteral("no password"));

        if (action == QLatin1String("start")) {
            // The records window and Forms Fill open their own connections with the program's key.
            Form1* records = forms::get<Form1>();
            records->show();
            QCoreApplication::processEvents();
            QVERIFY(records->shownId() != 0);
            forms::get<Form7>();
            QVERIFY(forms::isLoaded<Form7>());
            QVERIFY(forms::isLoaded<Form1>());
        }

        QString expected = password; // what opens the file at the end
        if (action == QLatin1String("set") || action == QLatin1String("change")) {
            if (action == QLatin1String("change")) {
                changePassword(QStringLiteral("interim"));
                logIn(QStringLiteral("interim"));
                QCOMPARE(launcherState(launcher), QStringLiteral("logged in"));
                QVERIFY(!opensWith(folder.database(), password));
            }
            changePassword(NewPassword);
            expected = NewPassword;
            QCOMPARE(launcherState(launcher), QStringLiteral("logged out"));
            answers.setNextAnswer(vbOK);
            logIn(NewPassword.trimmed()); // exact: the blank counts
            QCOMPARE(texts(answers.shown()).last(), QStringLiteral("Incorrect Password"));
            logIn(NewPassword);
            QCOMPARE(launcherState(launcher), QStringLiteral("logged in"));
        } else if (action == QLatin1String("remove")) {
            if (keyed)
                answers.setNextAnswer(vbOK); // "This will Remove your Password..."
            changePassword(QString());
            expected.clear();
            QCOMPARE(launcherState(launcher), QStringLiteral("no password"));
        } else if (action == QLatin1String("compaction")) {
            Module1::pCompactDataBase();
            QCOMPARE(forms::find<Form9>()->Label2->text(), QStringLiteral("Done!"));
        }
        // The windows that hold their own connection open the file as it now is.
        QVERIFY(launcherState(showLauncher()) != QStringLiteral("?"));
        QCOMPARE(dump(folder.database(), Module1::DbPassword, SkipOptions), rows);

        const QString db = folder.database();
        QCOMPARE(opensWith(db, QString()), expected.isEmpty());
        QCOMPARE(rowsWith(db, expected), rows);
        const QVariant stored = masterPasswordIn(db, expected);
        if (expected.isEmpty())
            QVERIFY(stored.isNull());
        else
            QVERIFY(platform::passwordhash::matches(expected, stored.toString()));
        QCOMPARE(fileMode(db), 0600);
        if (update) {
            // The backup is the old file as it was: keyed as it was.
            const QString backup = folder.file(QStringLiteral("PelmoraWas.mdb"));
            QCOMPARE(opensWith(backup, QString()), !keyed);
            QCOMPARE(rowsWith(backup, password), rows);
        }
        const QStringList files =
            update ? QStringList{QStringLiteral("Pelmora.mdb"), QStringLiteral("PelmoraWas.mdb")}
                   : QStringList{QStringLiteral("Pelmora.mdb")};
        QCOMPARE(folder.files(), files);

        // The next start asks for the password the file now has, and only then.
        forms::dropAll();
        data::KeyRing::current().forget();
        if (!expected.isEmpty())
            login.type(expected);
        const int askedBefore = login.asked();
        QCOMPARE(folder.start(), StartResult::Running);
        QCOMPARE(login.asked() - askedBefore, expected.isEmpty() ? 0 : 1);
        QCOMPARE(dump(db, Module1::DbPassword, SkipOptions), rows);
    }

    // A password set by an earlier version left the file on the built-in key: the first login with
    // it keys the file; a wrong one changes nothing.
    void earlierPasswordKeysTheFileAtLogin() {
        ProgramFolder folder;
        writeFile(folder.path(), false, pelmora::version::text());
        {
            data::Connection cn;
            cn.Open(connectionStringFor(folder.database(), Key));
            data::Recordset rs;
            rs.Open(QStringLiteral("Select * from Options"), cn);
            rs.Fields(QStringLiteral("Options2")).setValue(platform::passwordhash::hash(Password));
            rs.Update();
        }
        const QStringList rows = rowsWith(folder.database(), QString());
        ScopedDialogAnswers answers;
        LoginAnswers login; // the start asks nothing: the built-in key opens the file
        QCOMPARE(folder.start(), StartResult::Running);
        Form4* launcher = showLauncher();
        QCOMPARE(launcherState(launcher), QStringLiteral("logged out"));
        answers.setNextAnswer(vbOK);
        logIn(QStringLiteral("correct horse!"));
        QCOMPARE(texts(answers.shown()), QStringList{QStringLiteral("Incorrect Password")});
        QVERIFY(opensWith(folder.database(), QString()));
        logIn(Password);
        QCOMPARE(launcherState(launcher), QStringLiteral("logged in"));
        QVERIFY(!opensWith(folder.database(), QString()));
        QCOMPARE(rowsWith(folder.database(), Password), rows);
        QVERIFY(platform::passwordhash::matches(Password,
                                                masterPasswordIn(folder.database(), Password).toString()));
        QCOMPARE(folder.files(), QStringList{QStringLiteral("Pelmora.mdb")});
    }

    // A damaged keyed file is reported as such and left alone; one whose salt was changed no
    // longer opens with its password, and nothing is written to it.
    void damagedKeyedFile_data() {
        QTest::addColumn<QString>("damage");
        QTest::newRow("cut mid-page") << "cut";
        QTest::newRow("salt changed") << "salt";
    }
    void damagedKeyedFile() {
        QFETCH(QString, damage);
        ProgramFolder folder;
        writeFile(folder.path(), true, pelmora::version::text());
        QFile f(folder.database());
        QVERIFY(f.open(QIODevice::ReadWrite));
        if (damage == QLatin1String("cut")) {
            QVERIFY(f.resize(f.size() - 100));
        } else {
            QByteArray salt = f.read(16);
            salt[3] = char(salt[3] ^ 0x20);
            QVERIFY(f.seek(0));
            QCOMPARE(f.write(salt), 16);
        }
        f.close();
        const QByteArray before = fileHash(folder.database());
        ScopedDialogAnswers answers;
        LoginAnswers login;
        if (damage == QLatin1String("cut")) {
            answers.setNextAnswer(vbOK);
        } else {
            login.type(Password);
            answers.setNextAnswer(vbOK);
            login.close();
        }
        QCOMPARE(folder.start(), damage == QLatin1String("cut") ? StartResult::Running : StartResult::Ended);
        QCOMPARE(texts(answers.shown()),
                 QStringList{damage == QLatin1String("cut") ? data::ErrorText::unrecognizedFormat(
                                                                  Module1::appFile(Module1::DatabaseFile))
                                                            : QStringLiteral("Incorrect Password")});
        QCOMPARE(fileHash(folder.database()), before);
        QCOMPARE(folder.files(), QStringList{QStringLiteral("Pelmora.mdb")});
    }

    // Set, change and remove under a failure at each file step of the re-keying: the failure is
    // shown, the dialog stays, and the file opens with the old password with every record.
    void rekeyFailsAtStep_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("fails");
        const int steps = rekeySteps();
        QVERIFY(steps >= 4);
        const QList<std::pair<QString, QString>> changes{
            {QString(), NewPassword}, {Password, NewPassword}, {Password, QString()}};
        for (const auto& [from, to] : changes) {
            const char* what = from.isEmpty() ? "set" : to.isEmpty() ? "remove" : "change";
            for (int k = 1; k <= steps; ++k)
                QTest::addRow("%s, step %d of %d fails", what, k, steps) << from << to << k << true;
            QTest::addRow("%s, no step fails", what) << from << to << steps + 1 << false;
        }
    }
    void rekeyFailsAtStep() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, step);
        QFETCH(bool, fails);
        ProgramFolder folder;
        writeFile(folder.path(), !from.isEmpty(), pelmora::version::text());
        const QStringList rows = rowsWith(folder.database(), from);
        ScopedDialogAnswers answers;
        LoginAnswers login;
        if (!from.isEmpty())
            login.type(from);
        QCOMPARE(folder.start(), StartResult::Running);
        Form4* launcher = showLauncher();
        if (to.isEmpty())
            answers.setNextAnswer(vbOK); // the question
        if (fails)
            answers.setNextAnswer(vbOK); // the failure
        data::FaultInjection::failAtStep(step);
        changePassword(to);
        data::FaultInjection::failAtStep(0);
        const QStringList shown = texts(answers.shown()).mid(to.isEmpty() ? 1 : 0);
        const QString now = fails ? from : to;
        if (fails) {
            QCOMPARE(shown.size(), 1);
            QVERIFY2(shown[0].contains(QLatin1String("Injected failure")), qPrintable(shown[0]));
            QVERIFY(forms::get<Form2>()->isVisible()); // the dialog stays
            QCOMPARE(launcherState(launcher),
                     from.isEmpty() ? QStringLiteral("no password") : QStringLiteral("logged in"));
        } else {
            QVERIFY(shown.isEmpty());
        }
        // The program goes on with the file as it is: its launcher reads it.
        launcher->rs.MoveFirst();
        QCOMPARE(launcher->rs.Fields(QStringLiteral("Options2")).Value().isNull(), now.isEmpty());
        QCOMPARE(folder.files(), QStringList{QStringLiteral("Pelmora.mdb")});
        QCOMPARE(opensWith(folder.database(), QString()), now.isEmpty());
        QCOMPARE(rowsWith(folder.database(), now), rows);
    }

    // A SIGKILL at each step of re-keying, in a child process: the file then opens with the old or
    // the new password and holds every record, and the next start tidies what the child left.
    void rekeyKilledAtStep_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("steps");
        const int steps = rekeySteps();
        const QList<std::pair<QString, QString>> changes{
            {QString(), NewPassword}, {Password, NewPassword}, {Password, QString()}};
        for (const auto& [from, to] : changes) {
            const char* what = from.isEmpty() ? "set" : to.isEmpty() ? "remove" : "change";
            for (int k = 1; k <= steps + 1; ++k)
                QTest::addRow("%s, killed at step %d of %d", what, k, steps) << from << to << k << steps;
        }
    }
    void rekeyKilledAtStep() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, step);
        QFETCH(int, steps);
        ProgramFolder folder;
        writeFile(folder.path(), !from.isEmpty(), pelmora::version::text());
        const QStringList rows = rowsWith(folder.database(), from);

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KEYED_CHILD_FOLDER"), folder.path());
        env.insert(QStringLiteral("KEYED_CHILD_KILL_AT"), QString::number(step));
        env.insert(QStringLiteral("KEYED_CHILD_FROM"), from);
        env.insert(QStringLiteral("KEYED_CHILD_TO"), to);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(60000));
        const bool killed = child.exitStatus() == QProcess::CrashExit;
        QCOMPARE(killed, step <= steps);
        if (!killed)
            QCOMPARE(child.exitCode(), 0);

        const bool old = opensWith(folder.database(), from);
        const bool now = opensWith(folder.database(), to);
        QVERIFY2(old != now, "exactly one of the two passwords opens the file");
        QCOMPARE(rowsWith(folder.database(), old ? from : to), rows);
        const QString password = old ? from : to;

        ScopedDialogAnswers answers;
        LoginAnswers login;
        if (!password.isEmpty())
            login.type(password);
        QCOMPARE(folder.start(), StartResult::Running);
        QCOMPARE(dump(folder.database(), Module1::DbPassword, SkipOptions), rows);
        QCOMPARE(folder.files(), QStringList{QStringLiteral("Pelmora.mdb")});
    }

    // Neither the records nor a password lie in the file's bytes, keyed or not.
    void noClearTextInFile_data() {
        QTest::addColumn<bool>("keyed");
        QTest::newRow("built-in key") << false;
        QTest::newRow("keyed") << true;
    }
    void noClearTextInFile() {
        QFETCH(bool, keyed);
        ProgramFolder folder;
        writeFile(folder.path(), keyed, pelmora::version::text());
        {
            data::Connection cn;
            QString key = Key;
            data::KeyRing ring;
            if (keyed) {
                ring.derive(Password, data::KeyRing::fileSalt(folder.database()));
                key = ring.token();
            }
            cn.Open(connectionStringFor(folder.database(), key));
            data::Recordset rs;
            rs.Open(QStringLiteral("Select * from Notes"), cn);
            rs.AddNew();
            rs.Fields(QStringLiteral("Description")).setValue(QStringLiteral("Findable Description"));
            rs.Fields(QStringLiteral("Pwd")).setValue(QStringLiteral("FindablePwd42"));
            rs.Update();
        }
        QFile f(folder.database());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(bytes.size() > 4096);
        for (const QString& clear : {QStringLiteral("Findable Description"), QStringLiteral("FindablePwd42"),
                                     QStringLiteral("O'Neil"), QStringLiteral("secret12"), Password, Key,
                                     QStringLiteral("SQLite format 3"), QStringLiteral("CREATE TABLE")}) {
            QVERIFY2(!bytes.contains(clear.toUtf8()), qPrintable(clear));
        }
    }
};

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsSet("KEYED_CHILD_FOLDER")) {
        QCoreApplication app(argc, argv);
        return rekeyChild();
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestKeyedFile test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_keyedfile.moc"
