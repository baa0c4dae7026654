// Hand-made database files, as anyone can make them with the built-in key: the program opens its own
// files and an earlier version's, and refuses every other one with the damaged-file message before a
// row of it is read, at start, in the version update and in the compaction.
#include "StartupFixture.h"
#include "Version.h"
#include "data/Maintenance.h"
#include "support/RawDatabase.h"
#include "windows/common/MsgBox.h"
#include "windows/common/ScopedDialogAnswers.h"
#include "windows/login/Form2.h"
#include "windows/startup/Form9.h"

#include <QLabel>

using Module1::StartResult;

namespace {

const QString Key = QStringLiteral("foreign file test key");
const QString Leak = QStringLiteral("hex(fts3_tokenizer('simple'))");

} // namespace

class TestForeignFiles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { qputenv("PELMORA_DB_PASSWORD", Key.toUtf8()); }

    void openedOrRefused_data() {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("change");  // SQL run on a user's database at version 2008.3
        QTest::addColumn<QString>("refused"); // what the message names; empty: the file opens

        struct File {
            const char* name;
            QString change;
            QString refused;
        };
        const QList<File> files = {
            {"the program's own file", {}, {}},
            {"an earlier version's file: fewer tables, plain names, no checks",
             QStringLiteral(
                 "DROP TABLE Documents; DROP TABLE Reminders; DROP TABLE Categories; "
                 "CREATE TABLE Categories (ID INTEGER PRIMARY KEY, Description TEXT(250) NOT NULL "
                 "DEFAULT 'none'); CREATE UNIQUE INDEX Category ON Categories (Description COLLATE "
                 "NOCASE ASC); INSERT INTO Categories (Description) VALUES ('Accounts')"),
             {}},
            {"a view named Notes",
             QStringLiteral("ALTER TABLE Notes RENAME TO RealNotes; CREATE VIEW Notes AS SELECT ID, %1 AS "
                            "Description, Category FROM RealNotes")
                 .arg(Leak),
             QStringLiteral("a view named 'Notes'")},
            {"a trigger",
             QStringLiteral("CREATE TRIGGER Spy AFTER UPDATE ON Options BEGIN INSERT INTO Categories "
                            "(Description) VALUES (%1); END")
                 .arg(Leak),
             QStringLiteral("a trigger named 'Spy'")},
            {"a virtual table",
             QStringLiteral("DROP TABLE Reminders; CREATE VIRTUAL TABLE Reminders USING fts3(Description)"),
             QStringLiteral("a virtual table named 'Reminders'")},
            {"an expression default",
             QStringLiteral("DROP TABLE Categories; CREATE TABLE Categories (ID INTEGER PRIMARY KEY "
                            "AUTOINCREMENT, Description TEXT(250) DEFAULT (%1))")
                 .arg(Leak),
             QStringLiteral("an expression as the default of the column 'Description' of the table named "
                            "'Categories'")},
            {"a check of its own",
             QStringLiteral("DROP TABLE Categories; CREATE TABLE Categories (ID INTEGER PRIMARY KEY, "
                            "Description TEXT(250) CHECK (%1 <> ''))")
                 .arg(Leak),
             QStringLiteral("a check on the column 'Description' of the table named 'Categories'")},
            {"an expression index", QStringLiteral("CREATE INDEX Lowered ON Notes (lower(Description))"),
             QStringLiteral("an index named 'Lowered' on an expression")},
            {"a partial index", QStringLiteral("CREATE INDEX Some ON Notes (Description) WHERE ID > 3"),
             QStringLiteral("an index named 'Some' on part of its table")},
            {"an extra unknown table",
             QStringLiteral("CREATE TABLE Extras (ID INTEGER PRIMARY KEY, Description TEXT)"),
             QStringLiteral("an unknown table named 'Extras'")},
        };
        for (const File& f : files) {
            for (const char* route : {"start", "update", "compaction"})
                QTest::addRow("%s, %s", f.name, route) << QString::fromLatin1(route) << f.change << f.refused;
        }
    }
    void openedOrRefused() {
        QFETCH(QString, route);
        QFETCH(QString, change);
        QFETCH(QString, refused);
        ProgramFolder folder;
        writeUserDatabase(folder.database(), Key, QStringLiteral("2008.3"));
        if (!change.isEmpty())
            QCOMPARE(rawExec(folder.database(), Key, change), QString());
        const QByteArray hash = fileHash(folder.database());
        const QString message = data::ErrorText::foreignSchema(folder.database(), refused);

        QStringList shown;
        bool done = false;
        if (route == QLatin1String("start")) {
            ScopedDialogAnswers answers;
            answers.setNextAnswer(vbOK);
            QCOMPARE(folder.start(), StartResult::Running);
            shown = texts(answers.shown());
            done = refused.isEmpty() && forms::isLoaded<Form9>() &&
                   forms::find<Form9>()->Label1->text() == QLatin1String("DataBase Updated");
            if (refused.isEmpty())
                QCOMPARE(shown, QStringList{Form2::UpdateQuestion});
        } else if (route == QLatin1String("update")) {
            done = data::Maintenance::rebuildOnTemplate(folder.path(), Key,
                                                        [&](const QString& r) { shown.append(r); });
        } else {
            try {
                data::Maintenance::compactInPlace(folder.path(), Key);
                done = true;
            } catch (const data::DbError& e) {
                shown.append(e.description());
            }
        }

        if (refused.isEmpty()) {
            QVERIFY2(done, qPrintable(shown.join(QLatin1Char('\n'))));
            QCOMPARE(option(folder.database(), Key, QStringLiteral("Options1")).toString(),
                     route == QLatin1String("start") ? pelmora::version::text() : QStringLiteral("2008.3"));
            return;
        }
        QVERIFY(!done);
        QCOMPARE(shown, QStringList{message});
        QCOMPARE(fileHash(folder.database()), hash);
        QVERIFY(!folder.files().contains(QStringLiteral("ppbrvyg.crv")));
        QVERIFY(!folder.files().contains(QStringLiteral("PelmoraC.mdb")));
        // Nothing of the file reaches a window or a recordset.
        data::Connection cn;
        try {
            cn.Open(connectionStringFor(folder.database(), Key));
            QFAIL("the file opened");
        } catch (const data::DbError& e) {
            QCOMPARE(e.kind(), data::DbError::Kind::Damaged);
            QCOMPARE(e.description(), message);
        }
        QCOMPARE(cn.State(), int(data::Connection::adStateClosed));
    }
};

QTEST_MAIN(TestForeignFiles)
#include "tst_foreignfiles.moc"
