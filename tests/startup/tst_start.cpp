// The program's start in a real program folder: first run, second run, the key, and the error paths.
#include "StartupFixture.h"
#include "Version.h"
#include "data/Template.h"
#include "platform/Shell.h"
#include "support/LoginAnswers.h"
#include "support/UnprivilegedUser.h"
#include "windows/common/ClickLabel.h"
#include "windows/common/MsgBox.h"
#include "windows/common/ScopedDialogAnswers.h"
#include "windows/common/TwipsGeometry.h"
#include "windows/login/Form2.h"
#include "windows/startup/CompactDataBase.h"
#include "windows/startup/Form100.h"
#include "windows/startup/Form3.h"
#include "windows/startup/Form8.h"
#include "windows/startup/Form9.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QtTest/qtestspontaneevent.h>
#include <optional>
#include <sys/stat.h>

using Module1::StartResult;

namespace {

// The welcome text as the program sets it, with "\r\n" line breaks. The first-run test compares it
// with every "\r\n" turned into "\n", which is how the text box's plain text holds it.
const QString WelcomeText = QStringLiteral(
    "Welcome to Pelmora Express\r\n\r\nCreated Database 'Pelmora.mdb'. No Setup, and No Registration "
    "required "
    "for this Software, and No Limitation.\r\n\r\nIf you have used an earlier version: when application not "
    "running, copy your DataBase over the existing one, and run the application. The System will "
    "automatically update your DataBase. Read ReadMe.chm - Click OK to Start.");

// What the user saw of the welcome window, and the database as it was meanwhile.
struct Welcome {
    // Taken from isVisible inside the modal answer. It stays false if the answer never ran or the
    // window was not an instance of that form.
    bool shown = false;
    QString caption;
    QString text;
    // Both product labels, in order. The first-run test expects the same text in each, ending in
    // the current version text.
    QStringList productLabels;
    QStringList makerLabels;
    QString visitLine;
    // Every target handed to the shell opener while the link label was clicked. It stays empty if
    // the click opens nothing.
    QStringList opened;
    // This field and the two after it are taken while the welcome is still up. That lets a test
    // tell what the start did before the welcome from what it did after.
    bool databaseThere = false;
    bool compactedCopyThere = false;
    bool progressLoaded = false;
    // The database's hash at welcome time. A different hash after the start shows that the file
    // was rewritten after the welcome was answered.
    QByteArray databaseHash;
    // Stays -1 unless the answer ran. Otherwise it holds the database's permission bits as they
    // were while the welcome was open.
    int databaseMode = -1;
    // The database's rows read with the program's key at welcome time. They are compared after the
    // start to show that the later rewrite kept every row.
    QStringList rows;
};

// Answers the welcome window as a user would: reads it, follows the link, presses OK (or the close
// box, which does the same).
void answerWelcome(ScopedDialogAnswers& answers, Welcome& seen, const ProgramFolder& folder,
                   bool closeBox = false) {
    // The answer runs when the next modal window named Form8 opens, during the start that follows.
    // It holds seen and folder by reference, so both must outlive that start call.
    answers.setNextModal(QStringLiteral("Form8"), [&seen, &folder, closeBox](QWidget* w) {
        auto* welcome = qobject_cast<Form8*>(w);
        // Inside the lambda, a failing QVERIFY returns only from the lambda. A wrong window
        // records the failure and leaves seen at its defaults.
        QVERIFY(welcome);
        seen.shown = welcome->isVisible();
        seen.caption = welcome->windowTitle();
        seen.text = welcome->Text1->toPlainText();
        seen.productLabels = {welcome->LabelButtom->text(), welcome->LabelButtom1->text()};
        seen.makerLabels = {welcome->Label1->text(), welcome->Label2->text()};
        seen.visitLine = welcome->Label3->text();
        // The snapshot is taken before any button is pressed, so it shows the folder exactly as
        // the start left it when the welcome opened.
        seen.databaseThere = QFile::exists(folder.database());
        seen.compactedCopyThere = QFile::exists(folder.file(QStringLiteral("PelmoraC.mdb")));
        seen.progressLoaded = forms::isLoaded<Form9>();
        seen.databaseHash = fileHash(folder.database());
        seen.databaseMode = fileMode(folder.database());
        seen.rows = dump(folder.database(), Module1::DbPassword);

        // The opener is replaced only around the click on the link label: each target is recorded
        // and reported as opened. The empty function passed right after removes the recorder
        // before OK or the close box is used.
        platform::shell::setOpenerForTesting([&seen](const QString& target) {
            seen.opened.append(target);
            return true;
        });
        QTest::mouseClick(welcome->Label4, Qt::LeftButton);
        platform::shell::setOpenerForTesting({});
        if (closeBox) {
            // A close event marked spontaneous stands for the user's close box rather than a close
            // made by code. The welcome must accept it and go on as if OK had been pressed.
            QCloseEvent close;
            QSpontaneKeyEvent::setSpontaneous(&close);
            qApp->notify(welcome, &close);
            QVERIFY(close.isAccepted());
        } else {
            QTest::mouseClick(welcome->CmdOK, Qt::LeftButton);
        }
    });
}

// Opens the file truncated, so an empty array leaves a file of zero bytes. If opening fails, the
// QVERIFY returns before anything is written.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

// Each test makes its own program folder and then drives the start, either through Module1::Main
// or through folder.start(). Dialogs are answered in advance through ScopedDialogAnswers, and each
// test then checks which windows are loaded and what the folder holds. Tests that change
// XDG_DATA_HOME, PELMORA_DB_PASSWORD or folder modes put them back with scope guards, so that
// later tests see the same machine state.
class TestStart : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A start with nothing in the folder writes the database and shows only the welcome. After the
    // welcome is answered, it compacts the database and leaves the ready window and a hidden login
    // window.
    void firstRunInAnEmptyFolder() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        Welcome seen;
        answerWelcome(answers, seen, folder);

        // The welcome is answered in advance by answerWelcome. Main must still report Running
        // after the whole first run.
        QCOMPARE(Module1::Main(), StartResult::Running);

        QCOMPARE(texts(answers.shown()), QStringList{QStringLiteral("[Form8]")});
        QVERIFY(seen.shown);
        QCOMPARE(seen.caption, QStringLiteral("Pelmora Express"));
        QCOMPARE(seen.text, QString(WelcomeText).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        QCOMPARE(seen.productLabels,
                 QStringList(2, QStringLiteral("PelmoraExp V") + pelmora::version::text()));
        QCOMPARE(seen.makerLabels, QStringList(2, QStringLiteral("Orvane Labs")));
        QCOMPARE(seen.visitLine, QStringLiteral("Visit Our Lady of Varnholt Web - Apparitions and Messages"));
        QCOMPARE(seen.opened, QStringList{Form8::SiteAddress});

        // The template was written before the welcome; the compaction came only after it.
        QVERIFY(seen.databaseThere);
        // At welcome time there is no compacted copy and no progress window yet. Afterwards the
        // hash changes while the rows stay the same, which shows the compaction came after the
        // welcome and lost nothing.
        QVERIFY(!seen.compactedCopyThere);
        QVERIFY(!seen.progressLoaded);
        QVERIFY(fileHash(folder.database()) != seen.databaseHash);
        QCOMPARE(dump(folder.database(), Module1::DbPassword), seen.rows);
        // The version text is stored in the Options1 option, read back here with the program's
        // key.
        QCOMPARE(option(folder.database(), Module1::DbPassword, QStringLiteral("Options1")).toString(),
                 pelmora::version::text());
        // The compacted copy is not left beside the database once the first run is over.
        QCOMPARE(folder.files(), QStringList{QStringLiteral("Pelmora.mdb")});
        // It holds passwords: only its owner may read it, before and after the compaction.
        QCOMPARE(seen.databaseMode, 0600);
        QCOMPARE(fileMode(folder.database()), 0600);

        // After the compaction, the progress window stays visible with its ready texts and its OK
        // button until the user presses OK.
        Form9* progress = forms::find<Form9>();
        QVERIFY(progress);
        QVERIFY(progress->isVisible());
        QCOMPARE(progress->windowTitle(), QStringLiteral("PelmoraExp"));
        QCOMPARE(progress->Label1->text(), QStringLiteral("DataBase Ready"));
        QCOMPARE(progress->Label2->text(), QStringLiteral("PelmoraExp Icon in Tray"));
        QVERIFY(progress->CmdOK->isVisible());

        // Once the first run is over, the welcome is unloaded and the login window and Form100 are
        // loaded but hidden. No end of the program has been asked for.
        QVERIFY(!forms::isLoaded<Form8>());
        QVERIFY(!forms::isLoaded<Form3>()); // slid off and unloaded
        QVERIFY(forms::isLoaded<Form2>());
        QVERIFY(!forms::find<Form2>()->isVisible());
        QVERIFY(forms::isLoaded<Form100>());
        QVERIFY(!forms::find<Form100>()->isVisible());
        QVERIFY(!Module1::endRequested());

        // Pressing OK is what unloads the ready window.
        QTest::mouseClick(progress->CmdOK, Qt::LeftButton);
        QVERIFY(!forms::isLoaded<Form9>());
    }

    // A second start on the same folder shows no dialog, does not touch the database and loads no
    // welcome, progress or splash window.
    void secondRunNeitherWelcomesNorCompacts() {
        ProgramFolder folder;
        {
            ScopedDialogAnswers answers;
            Welcome seen;
            answerWelcome(answers, seen, folder);
            QCOMPARE(folder.start(), StartResult::Running);
        }
        // Taken after the whole first run. The unchanged hash after the second start shows that no
        // compaction ran.
        const QByteArray before = fileHash(folder.database());

        ScopedDialogAnswers answers;
        // The folder is handed over with a trailing separator. AppPath must still equal the path
        // without it.
        folder.use(folder.path() + QLatin1Char('/')); // reported with a trailing separator
        QCOMPARE(folder.start(), StartResult::Running);
        QCOMPARE(Module1::AppPath, folder.path());
        QCOMPARE(answers.shown().size(), 0);
        QCOMPARE(fileHash(folder.database()), before);
        QVERIFY(!forms::isLoaded<Form8>());
        QVERIFY(!forms::isLoaded<Form9>());
        QVERIFY(!forms::isLoaded<Form3>());
        QVERIFY(forms::isLoaded<Form2>());
        QCOMPARE(folder.files(), QStringList{QStringLiteral("Pelmora.mdb")});
    }

    // The key of every existing database: a change here locks users out of their data.
    void databaseKeyIsFixedAndAnEnvironmentKeyReplacesIt() {
        // The derived key is compared with a fixed string, so any change in how it is derived
        // fails here.
        ProgramFolder folder;
        const QString derived = Module1::derivedDbPassword();
        QCOMPARE(derived, QStringLiteral("633686833410"));
        QCOMPARE(widthTwips(forms::get<Form100>()->Text1), 1215.0);

        // The caller's value is kept. An unset variable gives a null array, and in that case the
        // guard does not set it again.
        const QByteArray saved = qgetenv("PELMORA_DB_PASSWORD");
        qputenv("PELMORA_DB_PASSWORD", "key from the environment");
        {
            ScopedDialogAnswers answers;
            Welcome seen;
            answerWelcome(answers, seen, folder);
            QCOMPARE(folder.start(), StartResult::Running);
        }
        // From here on, every exit makes the program forget the environment key and puts back the
        // caller's variable, if it had one.
        const auto restore = qScopeGuard([&] {
            Module1::forgetEnvironmentKeyForTesting();
            if (!saved.isNull())
                qputenv("PELMORA_DB_PASSWORD", saved);
        });

        // DbPassword takes the value from the environment in place of the derived key.
        QCOMPARE(Module1::DbPassword, QStringLiteral("key from the environment"));
        // Read once and taken out of the environment: no program started from here inherits it.
        QVERIFY(qgetenv("PELMORA_DB_PASSWORD").isNull());
        // The child shell prints "unset" only when the variable is absent from the environment it
        // inherits. This shows the start removed the variable rather than only reading it.
        QProcess child;
        child.start(QStringLiteral("/bin/sh"),
                    {QStringLiteral("-c"), QStringLiteral("printf %s \"${PELMORA_DB_PASSWORD-unset}\"")});
        QVERIFY(child.waitForFinished());
        QCOMPARE(child.readAllStandardOutput(), QByteArray("unset"));
        // The program itself still has it for its next connection.
        QCOMPARE(Module1::databasePassword(), QStringLiteral("key from the environment"));
        // The database was written with the environment key, so that key reads the version text.
        QCOMPARE(
            option(folder.database(), QStringLiteral("key from the environment"), QStringLiteral("Options1"))
                .toString(),
            pelmora::version::text());
        // The derived key cannot open this database, which shows the environment key replaced it
        // rather than being tried beside it.
        data::Connection cn;
        QVERIFY_THROWS_EXCEPTION(data::DbError, cn.Open(connectionStringFor(folder.database(), derived)));
    }

    // Each row names a folder setup, the messages expected in order, and whether the start ends
    // rather than running on with the login window.
    void startErrors_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QStringList>("messages"); // %1 stands for the database path
        QTest::addColumn<bool>("ended");
        // Besides %1, a message may use %2, which the test replaces with the program folder's
        // path.
        const QString readOnly = QStringLiteral("Error: Cannot update.  Database or object is read-only.") +
                                 Module1::StartFailedTail;
        QTest::newRow("read-only folder and data folder, no database")
            << "read-only" << QStringList{readOnly} << true;
        // A file the built-in key does not open is keyed: the password is asked for, and closing the
        // dialog ends the start with nothing changed.
        QTest::newRow("file of another key, login closed") << "other key" << QStringList{} << true;
        // Cut at 3000 bytes: the start reports the format error and then runs on, without ending
        // the program.
        QTest::newRow("damaged file, cut mid-page")
            << "cut" << QStringList{QStringLiteral("Unrecognized database format '%1'.")} << false;
        QTest::newRow("damaged file, empty")
            << "empty" << QStringList{QStringLiteral("Unrecognized database format '%1'.")} << false;
        // In the user's own folder: a database elsewhere that they cannot use sends them to their data
        // folder.
        QTest::newRow("database the user may not read")
            << "unreadable" << QStringList{QStringLiteral("Cannot open file '%1': Permission denied.")}
            << false;
        // Not a first run on a read-only medium: the folder itself is closed to the user.
        QTest::newRow("program folder the user may not enter")
            << "unenterable"
            << QStringList{QStringLiteral("Error: Cannot open folder '%2': Permission denied.") +
                           Module1::StartFailedTail}
            << true;
    }
    // Prepares the folder for the row, queues one OK per expected message, and starts. It then
    // checks the messages, their buttons, icon and title, whether the program ended, and that no
    // file was added, removed or changed.
    void startErrors() {
        QFETCH(QString, setup);
        QFETCH(QStringList, messages);
        QFETCH(bool, ended);
        ProgramFolder folder;
        // The views are held for the whole test, so the read-only folders they show stay in place
        // through the start and the checks.
        std::unique_ptr<ReadOnlyView> readOnly;
        QTemporaryDir home;
        std::unique_ptr<ReadOnlyView> readOnlyHome;
        // The caller's data folder setting is kept and put back by the guard on every exit.
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        const auto restoreHome = qScopeGuard([&] { qputenv("XDG_DATA_HOME", dataHome); });
        if (setup == QLatin1String("read-only")) {
            // Nowhere to write: neither the program folder nor the user's data folder.
            QVERIFY(QDir(home.path()).mkdir(QStringLiteral("PelmoraExp")));
            readOnlyHome = std::make_unique<ReadOnlyView>(home.path());
            qputenv("XDG_DATA_HOME", readOnlyHome->path().toUtf8());
            readOnly = std::make_unique<ReadOnlyView>(folder.path());
            if (!readOnlyHome->ok() || !readOnly->ok())
                QSKIP("this machine cannot make a read-only folder");
            // From here on, the start sees the read-only view in place of the writable folder.
            folder.use(readOnly->path());
        } else if (setup == QLatin1String("unenterable")) {
            // Root's folder for "nobody"; for anyone else their own folder without the right to enter.
            QCOMPARE(::chmod(QFile::encodeName(folder.path()).constData(), geteuid() == 0 ? 0700 : 0600), 0);
        } else if (setup == QLatin1String("unreadable")) {
            // The database is written with the program's own key and the folder is opened to 0755.
            // Run as root, the folder is also given to nobody, so it is that user's own, while
            // mode 0 on the database keeps it unreadable.
            data::Template::write(folder.database(), Module1::databasePassword());
            QCOMPARE(::chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
            if (geteuid() == 0)
                QCOMPARE(::chown(QFile::encodeName(folder.path()).constData(), UnprivilegedUser::Nobody,
                                 UnprivilegedUser::Nobody),
                         0);
            QCOMPARE(::chmod(QFile::encodeName(folder.database()).constData(), 0), 0);
        } else {
            // Written with a key the program does not hold. The cut and empty rows then shorten
            // the file to 3000 bytes or to nothing.
            data::Template::write(folder.database(), QStringLiteral("another key"));
            if (setup == QLatin1String("cut"))
                QFile::resize(folder.database(), 3000);
            else if (setup == QLatin1String("empty"))
                writeBytes(folder.database(), {});
        }
        // Snapshot of names and hash, used to show that the failed start changed nothing.
        const QStringList before = folder.files();
        const QByteArray hash = fileHash(folder.database());

        ScopedDialogAnswers answers;
        // No OK is queued for the other-key row. Its only dialog is the login, which LoginAnswers
        // closes.
        for (int i = 0; i < messages.size(); ++i)
            answers.setNextAnswer(vbOK);
        LoginAnswers login;
        if (setup == QLatin1String("other key"))
            login.close();
        std::optional<UnprivilegedUser> user;
        // Restores mode 0700 on the program folder on every exit, so the folder can be entered
        // again when it is cleaned up.
        const auto reopen = qScopeGuard([&] { ::chmod(QFile::encodeName(folder.path()).constData(), 0700); });
        // Only the permission setups switch identity. If the switch does not make permissions
        // apply, the row is skipped instead of failing.
        if (setup == QLatin1String("unreadable") || setup == QLatin1String("unenterable")) {
            user.emplace();
            if (!user->ok())
                QSKIP("permissions cannot be made to apply here");
        }
        QCOMPARE(folder.start(), ended ? StartResult::Ended : StartResult::Running);
        // The identity goes back right after the start, so the checks below read the files as the
        // test's own user.
        user.reset();

        // The path comes from the program after the start, because AppPath may then point
        // somewhere other than the folder the test made.
        const QString path = Module1::appFile(Module1::DatabaseFile);
        for (QString& m : messages)
            m.replace(QStringLiteral("%1"), path).replace(QStringLiteral("%2"), folder.path());
        QCOMPARE(texts(answers.shown()), messages);
        for (const DialogAnswers::Shown& s : answers.shown()) {
            QCOMPARE(s.buttons, int(vbOKOnly));
            QCOMPARE(s.icon, 0);
            QCOMPARE(s.title, QStringLiteral("PelmoraExp"));
        }
        QCOMPARE(Module1::endRequested(), ended);
        // An ended start leaves no window loaded. A start that runs on has the login window and is
        // not in read-only mode.
        if (ended) {
            QVERIFY(forms::loaded().isEmpty()); // every window closed, no login window
        } else {
            QVERIFY(forms::isLoaded<Form2>());
            QVERIFY(!Module1::ReadOnlyMode);
        }
        QCOMPARE(folder.files(), before);
        QCOMPARE(fileHash(folder.database()), hash);
    }

    // The data stay beside the program only in a folder that is the user's own (in their home, on
    // their stick or medium) or where the database already there is one they may read and write;
    // otherwise (an installed program, another user's folder) they go to the user's data folder.
    void dataFolderOfAnInstalledProgram_data() {
        // The setup decides who owns the folder and how it may be used. databaseThere says whether
        // a database is written first, and inDataFolder says whether AppPath must end up in the
        // user's data folder.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("databaseThere");
        QTest::addColumn<bool>("inDataFolder");
        QTest::newRow("read-only, no database: installed") << "read-only" << false << true;
        QTest::newRow("read-only, holding the database: portable") << "read-only" << true << false;
        QTest::newRow("writable, no database: first run beside the program") << "own" << false << false;
        QTest::newRow("writable, holding the database") << "own" << true << false;
        // Root owns every system folder: a first start as root must leave none of its data there.
        QTest::newRow("root's shared program folder, first start as root") << "shared, root" << false << true;
        QTest::newRow("root's program folder and database, another user starts")
            << "shared, nobody" << true << true;
        QTest::newRow("root's program folder, a database the user may read and write")
            << "shared database, nobody" << true << false;
        QTest::newRow("the user's own folder, first start") << "given to nobody" << false << false;
    }
    void dataFolderOfAnInstalledProgram() {
        QFETCH(QString, setup);
        QFETCH(bool, databaseThere);
        QFETCH(bool, inDataFolder);
        // The setups ending in "root" or "nobody" change owners or identities, so they are skipped
        // unless the test runs as root.
        const bool asNobody = setup.endsWith(QLatin1String("nobody"));
        if ((asNobody || setup.endsWith(QLatin1String("root"))) && geteuid() != 0)
            QSKIP("only root can make folders of other users here");
        ProgramFolder folder;
        QTemporaryDir home;
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        const auto restoreHome = qScopeGuard([&] { qputenv("XDG_DATA_HOME", dataHome); });
        // The data folder setting points at a fresh temporary folder, so the user's folder is
        // expected at its PelmoraExp subfolder.
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        const QByteArray programPath = QFile::encodeName(folder.path());
        if (databaseThere)
            data::Template::write(folder.database(), Module1::databasePassword());
        // Mode 0755 lets other users enter and read the folder but not write to it.
        if (setup.startsWith(QLatin1String("shared")))
            QCOMPARE(::chmod(programPath.constData(), 0755), 0); // as an installed program's folder
        // Mode 0666 gives nobody read and write rights on the database in root's folder, so the
        // data stay beside the program.
        if (setup == QLatin1String("shared database, nobody"))
            QCOMPARE(::chmod(QFile::encodeName(folder.database()).constData(), 0666), 0);
        if (setup == QLatin1String("given to nobody"))
            QCOMPARE(::chown(programPath.constData(), UnprivilegedUser::Nobody, UnprivilegedUser::Nobody), 0);
        // The temporary data home is given to nobody, so the start running as that user can create
        // its data folder there.
        if (asNobody)
            QCOMPARE(::chown(QFile::encodeName(home.path()).constData(), UnprivilegedUser::Nobody,
                             UnprivilegedUser::Nobody),
                     0);
        std::unique_ptr<ReadOnlyView> readOnly;
        QString programFolder = folder.path();
        if (setup == QLatin1String("read-only")) {
            readOnly = std::make_unique<ReadOnlyView>(folder.path());
            if (!readOnly->ok())
                QSKIP("this machine cannot make a read-only folder");
            programFolder = readOnly->path();
            folder.use(programFolder);
        }

        ScopedDialogAnswers answers;
        // A welcome is expected whenever a new database is made: on a first run beside the
        // program, or in the user's data folder even when the program folder holds one.
        if (inDataFolder || !databaseThere)
            answers.setNextModal(QStringLiteral("Form8"), [](QWidget* w) {
                QTest::mouseClick(qobject_cast<Form8*>(w)->CmdOK, Qt::LeftButton);
            });
        {
            // The switched identity lasts only for the start; the checks after the block run as
            // the test's own user.
            std::optional<UnprivilegedUser> user;
            if (asNobody) {
                user.emplace();
                QVERIFY(user->ok());
            }
            QCOMPARE(folder.start(), StartResult::Running);
        }
        QCOMPARE(texts(answers.shown()),
                 inDataFolder || !databaseThere ? QStringList{QStringLiteral("[Form8]")} : QStringList());
        QVERIFY(!Module1::endRequested());

        const QString userFolder = home.filePath(QStringLiteral("PelmoraExp"));
        QCOMPARE(Module1::AppPath, inDataFolder ? userFolder : programFolder);
        QCOMPARE(QFileInfo::exists(userFolder + QStringLiteral("/Pelmora.mdb")), inDataFolder);
        // The program folder holds a database if one was written first, or if the first run wrote
        // it beside the program.
        QCOMPARE(QFileInfo::exists(programFolder + QStringLiteral("/Pelmora.mdb")),
                 databaseThere || !inDataFolder);
        QVERIFY(forms::isLoaded<Form2>());
        if (inDataFolder) {
            // A data folder made by the start is private to its owner, and so is the database
            // inside it.
            QCOMPARE(fileMode(userFolder), 0700);
            QCOMPARE(fileMode(userFolder + QStringLiteral("/Pelmora.mdb")), 0600);
        }
        // The database written by a first start as nobody, in a folder that user owns, belongs to
        // nobody.
        if (setup == QLatin1String("given to nobody")) {
            struct stat st;
            QCOMPARE(::stat(QFile::encodeName(folder.database()).constData(), &st), 0);
            QCOMPARE(st.st_uid, UnprivilegedUser::Nobody);
        }
    }

    // Our files hold every password: a start takes away whatever group and others may do with them,
    // and removes what an interrupted update left behind (some of it without the key).
    void startMakesOurFilesPrivate_data() {
        // Each row sets one mode on every file. Mode 0600 is already private, and 0444 is
        // read-only even for the owner.
        QTest::addColumn<int>("mode");
        for (const int mode : {0644, 0666, 0640, 0604, 0600, 0444})
            QTest::addRow("%04o", mode) << mode;
    }
    void startMakesOurFilesPrivate() {
        QFETCH(int, mode);
        ProgramFolder folder;
        const QString key = Module1::databasePassword();
        // A current database and a copy of it under the backup name, both readable with the
        // program's key.
        writeUserDatabase(folder.database(), key, pelmora::version::text());
        QVERIFY(QFile::copy(folder.database(), folder.file(QStringLiteral("PelmoraWas.mdb"))));
        // Six files of plain text, each of which the start must remove, whatever its mode.
        const QStringList leftovers{
            QStringLiteral("ppbrvyg.crv"),         QStringLiteral("psnk485.crv"),
            QStringLiteral("PelmoraR.mdb"),        QStringLiteral("psnk485.crv.new"),
            QStringLiteral("PelmoraWas.mdb.part"), QStringLiteral("ppbrvyg.crv-journal")};
        for (const QString& name : leftovers)
            writeBytes(folder.file(name), "left by an update that was interrupted");
        // The mode is applied to every file, including the database and the backup.
        for (const QString& name : folder.files())
            QCOMPARE(::chmod(QFile::encodeName(folder.file(name)).constData(), mode_t(mode)), 0);

        ScopedDialogAnswers answers;
        QCOMPARE(folder.start(), StartResult::Running);
        QCOMPARE(answers.shown().size(), 0);
        // Only the database and the backup survive the start.
        QCOMPARE(folder.files(),
                 QStringList({QStringLiteral("Pelmora.mdb"), QStringLiteral("PelmoraWas.mdb")}));
        // The owner keeps what they had; a file they made read-only stays so.
        QCOMPARE(fileMode(folder.database()), mode & 0700);
        QCOMPARE(fileMode(folder.file(QStringLiteral("PelmoraWas.mdb"))), mode & 0700);
    }

    // A copy left by a compaction cut short (a crash) would fail every later compaction. A start removes
    // it once the database opens and the engine finds it whole; beside a damaged database it may be the
    // better copy, and stays.
    void leftoverCompactedCopyOnALaterStart_data() {
        // Whether the database is damaged before the start, which decides if the compacted copy is
        // removed or kept.
        QTest::addColumn<bool>("damaged");
        QTest::newRow("database whole") << false;
        QTest::newRow("database damaged") << true;
    }
    void leftoverCompactedCopyOnALaterStart() {
        QFETCH(bool, damaged);
        ProgramFolder folder;
        const QString key = Module1::databasePassword();
        writeUserDatabase(folder.database(), key, pelmora::version::text());
        // The leftover compacted copy is a whole copy of the current database.
        const QString left = folder.file(QStringLiteral("PelmoraC.mdb"));
        QVERIFY(QFile::copy(folder.database(), left));
        if (damaged) {
            QFile f(folder.database());
            QVERIFY(f.open(QIODevice::ReadWrite));
            // Overwrites 64 bytes, starting 600 bytes before the end of the file, with 0x5a. This
            // damages the database without changing its size.
            QVERIFY(f.seek(f.size() - 600));
            QCOMPARE(f.write(QByteArray(64, '\x5a')), 64);
        }
        // Hash of the compacted copy before the start.
        const QByteArray leftHash = fileHash(left);

        ScopedDialogAnswers answers;
        QCOMPARE(folder.start(), StartResult::Running);
        QCOMPARE(answers.shown().size(), 0);
        // The copy is removed only beside a whole database. Beside a damaged one, it must still be
        // there, byte for byte.
        QCOMPARE(QFile::exists(left), damaged);
        if (damaged)
            QCOMPARE(fileHash(left), leftHash);
    }

    // A copy left by a compaction that failed before: the new database stays as the template wrote it.
    void leftoverCompactedCopyOnFirstRun() {
        // A first run with a short text file already in the compacted copy's place.
        ProgramFolder folder;
        const QString left = folder.file(QStringLiteral("PelmoraC.mdb"));
        writeBytes(left, "half a copy");

        ScopedDialogAnswers answers;
        Welcome seen;
        // The welcome is answered through its close box, and one OK is queued for the failure
        // message that follows.
        answerWelcome(answers, seen, folder, true);
        answers.setNextAnswer(vbOK);
        QCOMPARE(folder.start(), StartResult::Running);

        QCOMPARE(texts(answers.shown()),
                 QStringList({QStringLiteral("[Form8]"),
                              Module1::CompactionFailed + QStringLiteral("\r\nDatabase already exists.")}));
        QCOMPARE(answers.shown().last().icon, int(vbCritical));
        // The leftover keeps its text, and the database is still the file that existed at welcome
        // time, so nothing was compacted.
        QCOMPARE(fileHash(left), QCryptographicHash::hash("half a copy", QCryptographicHash::Sha256));
        QCOMPARE(fileHash(folder.database()), seen.databaseHash);
        // The progress window only gets its texts; it stays hidden.
        Form9* progress = forms::find<Form9>();
        QVERIFY(progress);
        QVERIFY(!progress->isVisible());
        QCOMPARE(progress->Label1->text(), QStringLiteral("DataBase Ready"));
        QVERIFY(forms::isLoaded<Form2>());
    }

    // The splash moves 100 twips down and right a step and goes after the first step below the screen.
    void splashSlide_data() {
        // The splash starts 700 twips from the left. Each row gives its top, the screen height and
        // how many moves it takes to go below the screen.
        QTest::addColumn<double>("top");
        QTest::addColumn<double>("screenHeight");
        QTest::addColumn<int>("moves");
        // From 5010, a move of 100 twips needs 66 steps to pass 11520: 5010 + 6600 = 11610, while
        // 65 steps reach only 11510.
        QTest::newRow("centred on 1024 x 768") << 5010.0 << 11520.0 << 66;
        // From 11320, two steps reach 11520, which is the edge and still on the screen. A third
        // step, to 11620, takes the splash off the screen.
        QTest::newRow("lands exactly on the edge, one more") << 11320.0 << 11520.0 << 3;
        QTest::newRow("one step over the edge") << 11421.0 << 11520.0 << 1;
        QTest::newRow("starts below the screen") << 12000.0 << 11520.0 << 1;
        // From -250, 93 steps reach 9050, above 9000, while 92 steps reach only 8950.
        QTest::newRow("starts above the screen") << -250.0 << 9000.0 << 93;
    }
    void splashSlide() {
        QFETCH(double, top);
        QFETCH(double, screenHeight);
        QFETCH(int, moves);
        ProgramFolder folder;
        Form3* splash = forms::get<Form3>();
        // The splash is exactly the size of its image.
        QCOMPARE(splash->size(), splash->Image1->size());
        moveTwips(splash, 700, top);
        QList<QPointF> between;
        // The callback runs between moves, once after each move that leaves the splash on the
        // screen. It checks that the splash is still loaded each time.
        const int made = splash->slideOff(screenHeight, [&] {
            between.append(geometryTwips(splash).topLeft());
            QVERIFY(forms::isLoaded<Form3>());
        });
        QCOMPARE(made, moves);
        QCOMPARE(between.size(), moves - 1);
        for (int i = 0; i < between.size(); ++i) {
            // The i-th recorded position is i+1 steps of 100 twips from the start, on both axes,
            // and never below the screen height.
            QCOMPARE(between[i], QPointF(700 + 100 * (i + 1), top + 100 * (i + 1)));
            QVERIFY(between[i].y() <= screenHeight);
        }
        // After the last move, the one below the screen, the splash is unloaded.
        QVERIFY(!forms::isLoaded<Form3>());
    }

    // A freshly loaded progress window has the compaction texts and a hidden OK button.
    void progressWindowClosesOnlyWithOK() {
        ProgramFolder folder;
        Form9* progress = forms::get<Form9>();
        QCOMPARE(progress->windowTitle(), QStringLiteral("Compact DataBase"));
        QCOMPARE(progress->Label1->text(), QStringLiteral("Compacting DataBase"));
        QCOMPARE(progress->Label2->text(), QStringLiteral("Please Wait ..."));
        // OK and the window are shown, so the close box can be tried on a visible window.
        QVERIFY(progress->CmdOK->isHidden());
        progress->CmdOK->show();
        progress->show();
        QVERIFY(QTest::qWaitForWindowExposed(progress));

        // A spontaneous close event, standing for the close box, is refused. The window stays
        // loaded and visible, and only OK unloads it.
        QCloseEvent closeBox;
        QSpontaneKeyEvent::setSpontaneous(&closeBox);
        qApp->notify(progress, &closeBox);
        QVERIFY(!closeBox.isAccepted());
        QVERIFY(forms::isLoaded<Form9>());
        QVERIFY(progress->isVisible());

        QTest::mouseClick(progress->CmdOK, Qt::LeftButton);
        QVERIFY(!forms::isLoaded<Form9>());
    }
};

QTEST_MAIN(TestStart)
#include "tst_start.moc"
