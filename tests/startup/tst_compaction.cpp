// Compaction from the launcher's Tools menu, through the real routines on a real database.
#include "StartupFixture.h"
#include "Version.h"
#include "windows/common/MsgBox.h"
#include "windows/common/ScopedDialogAnswers.h"
#include "windows/startup/CompactDataBase.h"
#include "windows/startup/Form9.h"

#include <QLabel>
#include <QPushButton>

namespace {

// What the progress window showed while the compaction ran.
struct Progress {
    // Read from the progress window inside the launcher's unload, because the compaction unloads
    // the launcher while that window is up and the checks only run after the compaction returns.
    bool visible = false;
    // The window title, then Label1, then Label2, in the order the test compares them.
    QStringList texts;
    bool okHidden = false;
};

struct LauncherLog {
    int loads = 0;
    int unloads = 0;
    Progress duringCompaction;
};
LauncherLog launcherLog;

} // namespace

// Stands in for the launcher, which lives in a layer above this one: it holds a connection and its
// unload only hides it, as the launcher's does. The compaction knows it by its name.
class LauncherStandIn : public Form {
    Q_OBJECT

public:
    data::Connection cn;

protected:
    void Form_Load() override {
        // The name is set on load; after the compaction the test expects nothing to be found under
        // this name.
        setObjectName(QStringLiteral("Form4"));
        ++launcherLog.loads;
        // Uses Module1's connection string, so AppPath and DbPassword must be set before the form
        // is shown.
        cn.Open(Module1::connectionString());
    }
    void Form_Unload(bool& cancel) override {
        ++launcherLog.unloads;
        // find only looks up a loaded progress window; if none is open, the previous snapshot is
        // kept.
        if (Form9* progress = forms::find<Form9>())
            launcherLog.duringCompaction = {
                progress->isVisible(),
                {progress->windowTitle(), progress->Label1->text(), progress->Label2->text()},
                progress->CmdOK->isHidden()};
        // The unload is cancelled and the window only hidden, yet the checks after the compaction
        // still expect the form to be no longer loaded and its connection closed.
        cancel = true;
        hide();
    }
};

class TestCompaction : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { launcherLog = {}; }

    void fromLauncher_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("error"); // empty: the compaction succeeds
        QTest::newRow("compacts") << ""
                                  << "";
        // A junk PelmoraC.mdb already in the folder makes the compaction fail with DatabaseExists,
        // and the junk must stay byte for byte.
        QTest::newRow("copy left by an earlier failure") << "leftover" << data::ErrorText::DatabaseExists;
        QTest::newRow("read-only medium") << "read-only" << data::ErrorText::ReadOnly;
    }
    void fromLauncher() {
        QFETCH(QString, setup);
        QFETCH(QString, error);
        ProgramFolder folder;
        const QString key = Module1::databasePassword();
        writeUserDatabase(folder.database(), key, pelmora::version::text());
        // The leftover row fills this file with text that is not a database before the compaction
        // runs.
        const QString leftover = folder.file(QStringLiteral("PelmoraC.mdb"));
        if (setup == QLatin1String("leftover")) {
            QFile f(leftover);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("half a copy");
        }
        const QStringList rows = dump(folder.database(), key);
        const QByteArray hash = fileHash(folder.database());
        const QByteArray leftoverHash = fileHash(leftover);
        std::unique_ptr<ReadOnlyView> readOnly;
        // Set directly because no program start runs here; in the read-only row it points at the
        // read-only view, while folder.database() still reads the writable original.
        Module1::AppPath = folder.path();
        if (setup == QLatin1String("read-only")) {
            readOnly = std::make_unique<ReadOnlyView>(folder.path());
            if (!readOnly->ok())
                QSKIP("this machine cannot make a read-only folder");
            Module1::AppPath = readOnly->path();
        }
        Module1::DbPassword = key;

        LauncherStandIn* launcher = forms::get<LauncherStandIn>();
        launcher->show();
        QCOMPARE(launcher->cn.State(), int(data::Connection::adStateOpen));

        ScopedDialogAnswers answers;
        // Only the failure rows expect a message box; the success row expects none at all.
        if (!error.isEmpty())
            answers.setNextAnswer(vbOK);
        Module1::CompactDataBaseFromLauncher(launcher->cn);

        // The launcher's connection was closed, and the launcher is gone: the next use makes a new one.
        QCOMPARE(launcher->cn.State(), int(data::Connection::adStateClosed));
        QCOMPARE(launcherLog.unloads, 1);
        QVERIFY(!forms::isLoaded<LauncherStandIn>());
        QVERIFY(!forms::named(QStringLiteral("Form4")));
        // get loads a new instance, which is why the load count becomes 2 on the next line.
        QVERIFY(forms::get<LauncherStandIn>() != nullptr);
        QCOMPARE(launcherLog.loads, 2);

        // Captured at unload, so the progress window was already showing its waiting texts before
        // the launcher went away.
        QCOMPARE(launcherLog.duringCompaction.visible, true);
        QCOMPARE(launcherLog.duringCompaction.texts,
                 QStringList({QStringLiteral("Compact DataBase"), QStringLiteral("Compacting DataBase"),
                              QStringLiteral("Please Wait ...")}));
        QVERIFY(launcherLog.duringCompaction.okHidden);

        if (error.isEmpty()) {
            QCOMPARE(answers.shown().size(), 0);
            Form9* progress = forms::find<Form9>();
            QVERIFY(progress && progress->isVisible());
            QCOMPARE(progress->windowTitle(), QStringLiteral("Compact DataBase"));
            QCOMPARE(progress->Label1->text(), QStringLiteral("Compacting DataBase"));
            QCOMPARE(progress->Label2->text(), QStringLiteral("Done!"));
            QVERIFY(progress->CmdOK->isVisible());
            // A changed hash with identical rows shows that the file was rewritten and every row
            // kept.
            QVERIFY(fileHash(folder.database()) != hash);
            QCOMPARE(dump(folder.database(), key), rows);
            // Only the database remains, so no working copy is left behind.
            QCOMPARE(folder.files(), QStringList{QStringLiteral("Pelmora.mdb")});
            return;
        }
        // A single box whose text is CompactionFailed, a CR LF, then the error, for example
        // "...\r\nDatabaseExists text".
        QCOMPARE(texts(answers.shown()),
                 QStringList{Module1::CompactionFailed + QStringLiteral("\r\n") + error});
        QCOMPARE(answers.shown()[0].buttons, int(vbOKOnly));
        QCOMPARE(answers.shown()[0].icon, int(vbCritical));
        // After a failure no progress window may remain to suggest success.
        QVERIFY(!forms::isLoaded<Form9>());
        QCOMPARE(fileHash(folder.database()), hash);
        QCOMPARE(fileHash(leftover), leftoverHash);
    }
};

QTEST_MAIN(TestCompaction)
#include "tst_compaction.moc"
