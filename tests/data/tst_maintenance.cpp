/*
 * Tests the routines that rewrite the database file inside its directory: compaction in place,
 * re-keying, and the rebuild on the template. Each test makes a fresh TestDb and fills it with
 * user-like rows through makeUserData. It then runs a routine and compares table dumps, file
 * hashes, file modes and the directory's leftover files with what they were before. FaultInjection
 * is shared static state. failAtStep makes the k-th step fail, and setObserver calls a function
 * with each step's name. Tests change both, and cleanup resets both after every test function so
 * one test's injection never reaches the next.
 */
#include "TestDb.h"
#include "Version.h"
#include "data/FaultInjection.h"
#include "data/Maintenance.h"
#include "support/RawDatabase.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <sys/stat.h>

using data::Maintenance;
using data::Recordset;

namespace {

// Lists the file's tables as text through dumpTables, so two lists compare rows and IDs whatever
// the file's bytes; the tests compare hashes separately where bytes matter.
QStringList dump(const QString& path, const QString& password) {
    return dumpTables(TestDb::connectionStringFor(path, password));
}

// A user's database: the template's rows changed, some added and deleted, an older version text.
void makeUserData(TestDb& db, const QString& version) {
    data::Connection cn;
    cn.Open(db.connectionString());
    Recordset notes;
    notes.Open(QStringLiteral("Select * from Notes"), cn);
    // The apostrophe in each description puts a quote character into the data every routine must
    // carry over.
    for (int i = 0; i < 40; ++i)
        addNote(notes, QStringLiteral("mine %1 d'Arc").arg(i), QStringLiteral("Links"),
                QStringLiteral("News"));
    // Filter and Delete remove the template's sample note with that description, so a rebuild that
    // brought template rows back would show it again in the dump.
    notes.setFilter(QStringLiteral("Description='WordPad'"));
    notes.Delete();
    Recordset options;
    options.Open(QStringLiteral("Select * from Options"), cn);
    // Options1 holds the version text. Compaction tests pass the current one, and rebuild tests
    // pass an older one, as a file due for the version update would have.
    options.Fields(QStringLiteral("Options1")).setValue(version);
    options.Fields(QStringLiteral("Options2")).setValue(QStringLiteral("$argon2id$hash"));
    options.Update();
    Recordset sets;
    // One forms-fill set with a label field gives FrmFill a user row too.
    sets.Open(QStringLiteral("Select * from FrmFill"), cn);
    sets.AddNew();
    sets.Fields(QStringLiteral("pTitle")).setValue(QStringLiteral("Home"));
    sets.Fields(QStringLiteral("LabelFiel8")).setValue(QStringLiteral("Country"));
    sets.Update();
}

// Lists files that no routine may leave behind, whether it finished or failed: the two
// working-copy names and any file ending in .crv, .part or .new. Every test expects this list to
// be empty.
QStringList leftovers(const TestDb& db) {
    return QDir(db.dir.path())
        .entryList({QStringLiteral("*.crv"), QStringLiteral("PelmoraC.mdb"), QStringLiteral("PelmoraR.mdb"),
                    QStringLiteral("*.part"), QStringLiteral("*.new")},
                   QDir::Files);
}

} // namespace

class TestMaintenance : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after each test function, a failed one included. The tests use
    // failAtStep(0) to turn injection off.
    void cleanup() {
        data::FaultInjection::failAtStep(0);
        data::FaultInjection::setObserver({});
    }

    // Compaction takes the directory, not the file path. It must keep the same dump and leave no
    // working files.
    void compactionKeepsEverything() {
        TestDb db;
        makeUserData(db, pelmora::version::text());
        const QStringList before = dump(db.path, db.password);
        Maintenance::compactInPlace(db.dir.path(), db.password);
        QCOMPARE(dump(db.path, db.password), before);
        QCOMPARE(leftovers(db), QStringList());
    }

    // A working-copy file already present stops compaction with DatabaseExists before anything is
    // written. Both the database's hash and the stray file's hash stay unchanged, so the routine
    // neither overwrites nor removes a file it did not make.
    void leftoverCopyStopsCompaction() {
        TestDb db;
        const QString left = db.dir.filePath(QStringLiteral("PelmoraC.mdb"));
        QFile f(left);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("half a copy");
        f.close();
        const QByteArray before = fileHash(db.path);
        QCOMPARE(errorOf([&] { Maintenance::compactInPlace(db.dir.path(), db.password); }),
                 data::ErrorText::DatabaseExists);
        QCOMPARE(fileHash(db.path), before);
        QCOMPARE(fileHash(left), QCryptographicHash::hash("half a copy", QCryptographicHash::Sha256));
    }

    // Each step of the compaction fails in turn; the database always keeps every record.
    void compactionFaultAtEveryStep() {
        // Pass k makes step k fail. The loop ends at the first k for which no exception comes,
        // which means k is past the last step. A fresh TestDb each pass keeps the passes apart.
        for (int k = 1;; ++k) {
            TestDb db;
            makeUserData(db, pelmora::version::text());
            const QStringList before = dump(db.path, db.password);
            data::FaultInjection::failAtStep(k);
            bool failed = false;
            try {
                Maintenance::compactInPlace(db.dir.path(), db.password);
            } catch (const data::DbError& e) {
                failed = true;
                // Only an injected fault may surface here; any other DbError text fails the test.
                QVERIFY2(e.description().contains(QLatin1String("Injected")), qPrintable(e.description()));
            }
            // Injection is off before the checks, so dumping the file is not subject to step k.
            data::FaultInjection::failAtStep(0);
            QCOMPARE(dump(db.path, db.password), before);
            QCOMPARE(leftovers(db), QStringList());
            if (!failed) {
                // Requires at least three failing passes before the clean one.
                QVERIFY(k > 3); // every step was reached once
                break;
            }
        }
    }

    // Another writer changes the file while a routine rewrites it, just before the copy would be put in
    // its place: the other writer's file stays, and the routine says it changed nothing.
    void aFileChangedWhileRewritten_data() {
        QTest::addColumn<QString>("routine"); // "compact", "re-key", "update"
        QTest::addColumn<bool>("byRename");   // a sync engine's rename, else a write in place
        // Each routine runs once per way of changing the file, giving six rows.
        for (const char* routine : {"compact", "re-key", "update"}) {
            QTest::addRow("%s, replaced by rename", routine) << QString::fromLatin1(routine) << true;
            QTest::addRow("%s, written in place", routine) << QString::fromLatin1(routine) << false;
        }
    }
    // The observer changes the file once, at the step named "replace database". Because theirs is
    // non-empty afterwards, later calls return early. The routine must notice the change, report
    // ChangedWhileRewritten, and leave the other writer's bytes as they are.
    void aFileChangedWhileRewritten() {
        QFETCH(QString, routine);
        QFETCH(bool, byRename);
        TestDb db;
        makeUserData(db, pelmora::version::text());
        const QString change = QStringLiteral("UPDATE Notes SET Note = 'from elsewhere'");
        QByteArray theirs;
        data::FaultInjection::setObserver([&](const char* step) {
            if (qstrcmp(step, "replace database") != 0 || !theirs.isEmpty())
                return;
            // A rename puts a modified copy at the path, so the path names a different file. The
            // write in place keeps the same file and changes only its contents.
            if (byRename) {
                const QString incoming = db.dir.filePath(QStringLiteral("incoming.tmp"));
                QFile::copy(db.path, incoming);
                rawExec(incoming, db.password, change);
                std::rename(QFile::encodeName(incoming).constData(), QFile::encodeName(db.path).constData());
            } else {
                rawExec(db.path, db.password, change);
            }
            // Taken after the change, so the final hash check proves the routine did not put its
            // own copy over it.
            theirs = fileHash(db.path);
        });
        QString error;
        if (routine == QLatin1String("compact")) {
            error = errorOf([&] { Maintenance::compactInPlace(db.dir.path(), db.password); });
        } else if (routine == QLatin1String("re-key")) {
            error = errorOf([&] {
                Maintenance::rekeyInPlace(db.dir.path(), db.password, QStringLiteral("new key"), {});
            });
        } else {
            // The rebuild reports through the callback and returns false, where the other two
            // routines throw.
            QVERIFY(!Maintenance::rebuildOnTemplate(db.dir.path(), db.password,
                                                    [&](const QString& r) { error = r; }));
        }
        // Fails if the observer never saw the step, in which case nothing was tested.
        QVERIFY(!theirs.isEmpty());
        QCOMPARE(error, data::ErrorText::ChangedWhileRewritten);
        QCOMPARE(fileHash(db.path), theirs);
        QVERIFY(dump(db.path, db.password).join(QLatin1Char('\n')).contains(QLatin1String("from elsewhere")));
        QCOMPARE(leftovers(db), QStringList());
        // These further names must also match nothing once the routine has returned.
        QCOMPARE(QDir(db.dir.path())
                     .entryList({QStringLiteral("PelmoraK.mdb*"), QStringLiteral("*.tmp")}, QDir::Files),
                 QStringList());
    }

    // The rebuild must report nothing, keep rows and IDs, keep the untouched original as the
    // backup, and keep the password, so that "1" is still refused.
    void rebuildKeepsRowsIdsAndPassword() {
        TestDb db;
        makeUserData(db, pelmora::version::text());
        const QStringList before = dump(db.path, db.password);
        const QByteArray original = fileHash(db.path);
        QStringList reports;
        QVERIFY(Maintenance::rebuildOnTemplate(db.dir.path(), db.password,
                                               [&](const QString& r) { reports.append(r); }));
        QCOMPARE(reports, QStringList());
        QCOMPARE(dump(db.path, db.password), before); // includes IDs, the deleted sample stays deleted
        // The backup is byte for byte the file as it was before the rebuild.
        QCOMPARE(fileHash(db.dir.filePath(Maintenance::Backup)), original);
        QCOMPARE(leftovers(db), QStringList());
        data::Connection wrong;
        QCOMPARE(errorOf([&] { wrong.Open(TestDb::connectionStringFor(db.path, QStringLiteral("1"))); }),
                 data::ErrorText::NotValidPassword);
    }

    // One table that cannot be copied stops the rebuild: the database stays exactly as it was rather
    // than lose that table's rows, and the failure is reported once.
    void rebuildStopsAtATableItCannotCopy_data() {
        // Each row applies raw SQL that the template cannot take, and names the text that the
        // single report must contain.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("named"); // what the report names
        QTest::newRow("a column the template lacks")
            << "ALTER TABLE Reminders ADD COLUMN Priority INTEGER; UPDATE Reminders SET Priority = 2"
            << "'Priority'";
        // Refused as a file the program never writes, before a row is read.
        QTest::newRow("a table the template lacks")
            << "CREATE TABLE Extras (ID INTEGER PRIMARY KEY, Description TEXT); "
               "INSERT INTO Extras (Description) VALUES ('kept')"
            << "holds an unknown table named 'Extras'";
    }
    void rebuildStopsAtATableItCannotCopy() {
        QFETCH(QString, change);
        QFETCH(QString, named);
        TestDb db;
        makeUserData(db, QStringLiteral("2009.1"));
        // An empty result from rawExec is what the tests take as the SQL having run.
        QCOMPARE(rawExec(db.path, db.password, change), QString());
        const QByteArray original = fileHash(db.path);
        // Leftovers of an interrupted update are cleared before use.
        for (const QString& name : {Maintenance::OldData, Maintenance::NewData}) {
            QFile f(db.dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("junk");
        }
        QStringList reports;
        QVERIFY(!Maintenance::rebuildOnTemplate(db.dir.path(), db.password,
                                                [&](const QString& r) { reports.append(r); }));
        // Exactly one report: the failure is not repeated per row or per table.
        QCOMPARE(reports.size(), 1);
        QVERIFY2(reports[0].contains(named), qPrintable(reports[0]));
        QCOMPARE(fileHash(db.path), original); // byte for byte: every row kept
        // The backup was already taken when the rebuild stopped, and it is the original byte for
        // byte.
        QCOMPARE(fileHash(db.dir.filePath(Maintenance::Backup)), original);
        QCOMPARE(leftovers(db), QStringList());
    }

    // The database holds passwords: no file made on the way lets in anyone but the owner, none holds
    // rows without the key, and the result and the backup are private whatever the database's mode
    // was (a file copied in is often readable by everyone) and whatever the umask would give.
    void filesArePrivateWhateverTheDatabaseMode_data() {
        QTest::addColumn<QString>("routine");
        QTest::addColumn<int>("mode");
        for (const char* routine : {"compaction", "update"}) {
            // Five modes for each of two routines gives ten rows. The row name prints the mode in
            // octal: the literal 0640 is the int 416, and arg(416, 4, 8, '0') gives "0640".
            for (const int mode : {0600, 0640, 0400, 0644, 0666})
                QTest::newRow(qPrintable(
                    QStringLiteral("%1, %2").arg(QLatin1String(routine)).arg(mode, 4, 8, QLatin1Char('0'))))
                    << QString::fromLatin1(routine) << mode;
        }
    }
    void filesArePrivateWhateverTheDatabaseMode() {
        QFETCH(QString, routine);
        QFETCH(int, mode);
        // The destructor puts the saved umask back however the test leaves, a failed QCOMPARE's
        // early return included.
        const struct Umask {
            mode_t saved = ::umask(0); // new files get what the program asks for, nothing less
            ~Umask() { ::umask(saved); }
        } umask;
        TestDb db;
        makeUserData(db, QStringLiteral("2009.1"));
        const QStringList before = dump(db.path, db.password);
        // Makes the database as open as the row says before the routine starts.
        QCOMPARE(::chmod(QFile::encodeName(db.path).constData(), mode_t(mode)), 0);

        QStringList exposed;
        // At every step, each file in the directory (hidden ones included) is checked. Any group
        // or other permission bit is recorded; for example, 0644 & 077 is 044. Any file the helper
        // finds to be an unencrypted database is recorded too.
        data::FaultInjection::setObserver([&](const char* step) {
            for (const QFileInfo& f : QDir(db.dir.path()).entryInfoList(QDir::Files | QDir::Hidden)) {
                const int m = fileMode(f.filePath());
                // The database itself is left out of the mode check only, because it starts with
                // the row's mode; it must be 0600 at the end.
                if (f.fileName() != QLatin1String("Pelmora.mdb") && (m & 077))
                    exposed.append(QStringLiteral("%1 %2 before '%3'")
                                       .arg(f.fileName(), QString::number(m, 8), QLatin1String(step)));
                if (isPlaintextDatabase(f.filePath()))
                    exposed.append(QStringLiteral("%1 without a key before '%2'")
                                       .arg(f.fileName(), QLatin1String(step)));
            }
        });
        if (routine == QLatin1String("compaction")) {
            Maintenance::compactInPlace(db.dir.path(), db.password);
        } else {
            QStringList reports;
            QVERIFY(Maintenance::rebuildOnTemplate(db.dir.path(), db.password,
                                                   [&](const QString& r) { reports.append(r); }));
            QCOMPARE(reports, QStringList());
            // The backup holds the original's bytes, yet it must be 0600 even when the original
            // was 0666.
            QCOMPARE(fileMode(db.dir.filePath(Maintenance::Backup)), 0600);
        }
        // The observer is removed before the final checks, so they run without it.
        data::FaultInjection::setObserver({});
        QCOMPARE(exposed, QStringList());
        // The result is 0600 whatever the start; 0400 and 0666 alike end as 0600.
        QCOMPARE(fileMode(db.path), 0600);
        QCOMPARE(dump(db.path, db.password), before);
    }

    // Each step of the rebuild fails in turn: either Pelmora.mdb is the old file with every record,
    // or the rebuild finished; the backup is complete whenever it exists.
    void rebuildFaultAtEveryStep() {
        // Steps fail in turn as in the compaction test. The rebuild returns false and reports
        // instead of throwing, so each pass checks done.
        for (int k = 1;; ++k) {
            TestDb db;
            makeUserData(db, QStringLiteral("2009.1"));
            const QStringList before = dump(db.path, db.password);
            const QByteArray original = fileHash(db.path);
            data::FaultInjection::failAtStep(k);
            QStringList reports;
            const bool done = Maintenance::rebuildOnTemplate(db.dir.path(), db.password,
                                                             [&](const QString& r) { reports.append(r); });
            data::FaultInjection::failAtStep(0);
            QCOMPARE(dump(db.path, db.password), before);
            QCOMPARE(leftovers(db), QStringList());
            const QString backup = db.dir.filePath(Maintenance::Backup);
            // A fault before the backup is made leaves no backup; whenever one exists, it must be
            // complete.
            if (QFile::exists(backup))
                QCOMPARE(fileHash(backup), original);
            if (done) {
                QCOMPARE(reports, QStringList());
                // Requires at least eight failing passes before the clean one.
                QVERIFY(k > 8);
                break;
            }
            QCOMPARE(reports.size(), 1);
            QVERIFY2(reports[0].contains(QLatin1String("Injected")), qPrintable(reports[0]));
            QCOMPARE(fileHash(db.path), original); // untouched, not merely equal in content
        }
    }
};

// Runs the tests without a GUI application object. The moc include supplies the Q_OBJECT code for
// a class declared in a .cpp file.
QTEST_GUILESS_MAIN(TestMaintenance)
#include "tst_maintenance.moc"
