/*
 * Tests the engine's file-level operations: compaction, copying rows between files, the narrow set
 * of statements Execute accepts, and reading a password out of a locale string. Each test makes a
 * TestDb, so its files live in a temporary folder that is removed afterwards. CompactDatabase
 * takes source path, destination path, destination locale, an options value and source locale;
 * results are checked by comparing dumpTables of old and new files. Copies run on the source
 * database as "Insert into [target path].Table select * from [Table]", after every table of a
 * template target has been emptied with "Delete * from".
 */
#include "TestDb.h"
#include "data/DBEngine.h"
#include "data/SqliteDb.h"

#include <QCryptographicHash>
#include <QFile>

using data::DBEngine;
using data::Recordset;

class TestEngine : public QObject {
    Q_OBJECT

    QString pwdLocale(const TestDb& db) const { return QStringLiteral(";pwd=") + db.password; }

private Q_SLOTS:
    void compactionKeepsEveryRowAndIds() {
        TestDb db;
        int lastId = 0;
        {
            // Scoped so the connection and recordset are gone before the file is dumped and
            // compacted.
            data::Connection cn;
            cn.Open(db.connectionString());
            Recordset rs;
            rs.Open(QStringLiteral("Select * from Notes"), cn);
            // Fifty rows give IDs well above the template's own; lastId keeps the ID of the last
            // one added.
            for (int i = 0; i < 50; ++i)
                lastId = addNote(rs, QStringLiteral("n%1 O'Hara").arg(i), QStringLiteral("Notes"));
            rs.Delete(); // the highest ID is gone; it must still not come back
        }
        // Snapshot of all tables taken from the source before compaction, compared with the result
        // below.
        const QStringList before = dumpTables(db.connectionString());
        const QString compacted = db.dir.filePath(QStringLiteral("PelmoraC.mdb"));
        // Both locales carry the same password, so the compacted copy is opened with the original
        // password.
        DBEngine::CompactDatabase(db.path, compacted, pwdLocale(db), DBEngine::dbEncrypt, pwdLocale(db));

        const QString cs = TestDb::connectionStringFor(compacted, db.password);
        QCOMPARE(dumpTables(cs), before);
        data::Connection cn;
        cn.Open(cs);
        Recordset rs;
        rs.Open(QStringLiteral("Select * from Notes"), cn);
        // A fresh row must get an ID above lastId, even though that row was deleted, so compaction
        // carries the ID counter over.
        QVERIFY(addNote(rs, QStringLiteral("after"), QStringLiteral("Notes")) > lastId);
        data::Connection wrong;
        // Opening the compacted file with another password must fail, proving the destination was
        // written with a password.
        QCOMPARE(errorOf([&] { wrong.Open(TestDb::connectionStringFor(compacted, QStringLiteral("9"))); }),
                 data::ErrorText::NotValidPassword);
    }

    // An existing destination is refused with DatabaseExists; the hashes show that neither the
    // leftover file nor the source was changed.
    void compactionRefusesExistingDestination() {
        TestDb db;
        const QString dest = db.dir.filePath(QStringLiteral("PelmoraC.mdb"));
        QFile f(dest);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("left over");
        f.close();
        const QByteArray destBefore = fileHash(dest);
        const QByteArray srcBefore = fileHash(db.path);
        QCOMPARE(errorOf([&] { DBEngine::CompactDatabase(db.path, dest, pwdLocale(db), 2, pwdLocale(db)); }),
                 data::ErrorText::DatabaseExists);
        QCOMPARE(fileHash(dest), destBefore);
        QCOMPARE(fileHash(db.path), srcBefore);
    }

    void compactionFailuresLeaveNoDestination_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("sourcePassword");
        QTest::addColumn<QString>("error");
        QTest::newRow("wrong source password") << "Pelmora.mdb"
                                               << "1234" << data::ErrorText::NotValidPassword;
        QTest::newRow("missing source") << "Missing.mdb"
                                        << ""
                                        << "Could not find file";
    }
    void compactionFailuresLeaveNoDestination() {
        QFETCH(QString, source);
        QFETCH(QString, sourcePassword);
        QFETCH(QString, error);
        TestDb db;
        const QString dest = db.dir.filePath(QStringLiteral("PelmoraC.mdb"));
        // Picks the row's source password, falling back to the real one when the cell is empty.
        const QString pwd = sourcePassword.isEmpty() ? db.password : sourcePassword;
        QVERIFY(errorOf([&] {
                    DBEngine::CompactDatabase(db.dir.filePath(source), dest, pwdLocale(db), 2,
                                              QStringLiteral(";pwd=") + pwd);
                }).startsWith(error));
        // A failed compaction must not leave a partial destination file behind.
        QVERIFY(!QFile::exists(dest));
    }

    // The version update: old data compacted to a plaintext file, a plaintext emptied template,
    // rows copied by column name, then compacted back with the password.
    void emptyAndCopyBetweenPlaintextFiles() {
        TestDb db;
        const QString old = db.dir.filePath(QStringLiteral("ppbrvyg.crv"));
        const QString fresh = db.dir.filePath(QStringLiteral("psnk485.crv"));
        // An empty ";pwd=" as destination locale writes a plaintext copy; the source is opened
        // with the real password.
        DBEngine::CompactDatabase(db.path, old, QStringLiteral(";pwd="), 0, pwdLocale(db));
        data::Template::write(fresh, QString());

        {
            // OpenDatabase takes only a path, which works here because both files have no
            // password.
            auto target = DBEngine::OpenDatabase(fresh);
            // Every template table is emptied so that after the copy the target holds only rows
            // from the old file.
            for (const QString& t : target->TableDefs())
                target->Execute(QStringLiteral("Delete * from ") + t);
            target->Close();
        }
        {
            auto source = DBEngine::OpenDatabase(old);
            for (const QString& t : source->TableDefs()) {
                // Run on the source: the bracketed path names the target file, while the bare
                // table after "from" is the source's own.
                source->Execute(QStringLiteral("Insert into [") + fresh + QStringLiteral("].") + t +
                                QStringLiteral(" select * from [") + t + QStringLiteral("]"));
            }
            source->Close();
        }
        const QString back = db.dir.filePath(QStringLiteral("back.mdb"));
        // Compacts the plaintext result back with the password; its dump must equal the original
        // database's.
        DBEngine::CompactDatabase(fresh, back, pwdLocale(db), 2, QString());
        QCOMPARE(dumpTables(TestDb::connectionStringFor(back, db.password)),
                 dumpTables(db.connectionString()));
    }

    // Copying matches columns by name, not position: old SubCategory lists Categ, ID, Description
    // in a different order, yet each value lands in its own column.
    void insertMatchesColumnsByName() {
        TestDb db;
        const QString oldPath = db.dir.filePath(QStringLiteral("old.crv"));
        const QString newPath = db.dir.filePath(QStringLiteral("new.crv"));
        {
            // Builds a raw plaintext file with three tables whose layouts differ from the
            // template.
            data::SqliteDb old(oldPath, QString(), data::SqliteDb::Mode::Create);
            old.exec(QStringLiteral(
                "CREATE TABLE SubCategory (Categ TEXT(100), ID INTEGER PRIMARY KEY, Description TEXT(100))"));
            old.exec(QStringLiteral("INSERT INTO SubCategory VALUES ('Links', 7, 'Old''s')"));
            old.exec(QStringLiteral(
                "CREATE TABLE Notes (ID INTEGER PRIMARY KEY, Description TEXT(250), Extra TEXT)"));
            old.exec(QStringLiteral("INSERT INTO Notes VALUES (3, 'x', 'y')"));
            old.exec(QStringLiteral("CREATE TABLE Options (ID INTEGER PRIMARY KEY, Options1 TEXT(200))"));
            // A 300-character Options1 value is longer than the target's column allows, giving
            // FieldTooSmall.
            old.exec(
                QStringLiteral("INSERT INTO Options VALUES (1, '%1')").arg(QString(300, QLatin1Char('9'))));
        }
        data::Template::write(newPath, QString());
        auto target = DBEngine::OpenDatabase(newPath);
        for (const QString& t : target->TableDefs())
            target->Execute(QStringLiteral("Delete * from ") + t);
        target->Close();

        auto source = DBEngine::OpenDatabase(oldPath);
        const auto insert = [&](const QString& t) {
            source->Execute(QStringLiteral("Insert into [%1].%2 select * from [%2]").arg(newPath, t));
        };
        insert(QStringLiteral("SubCategory"));
        QVERIFY(errorOf([&] { insert(QStringLiteral("Notes")); }).contains(QLatin1String("'Extra'")));
        QCOMPARE(errorOf([&] { insert(QStringLiteral("Options")); }), data::ErrorText::FieldTooSmall);
        source->Close();

        // Reopening shows the failed inserts left the target file still openable.
        auto check = DBEngine::OpenDatabase(newPath);
        check->Close();
        data::SqliteDb raw(newPath, QString());
        data::Statement st(raw, QStringLiteral("SELECT ID, Description, Categ FROM SubCategory"), false);
        QVERIFY(st.step());
        QCOMPARE(st.int64(0), qint64(7));
        QCOMPARE(st.value(1, data::ColumnType::Text).toString(), QStringLiteral("Old's"));
        QCOMPARE(st.value(2, data::ColumnType::Text).toString(), QStringLiteral("Links"));
        // Exactly one SubCategory row arrived: ID 7, Old's and Links, each in the column of its
        // name.
        QVERIFY(!st.step());
        data::Statement notes(raw, QStringLiteral("SELECT count(*) FROM Notes"), false);
        QVERIFY(notes.step());
        QCOMPARE(notes.int64(0), qint64(0)); // the failed table copied nothing
    }

    // The target's path is written in brackets with every "]" doubled; any folder name reaches it.
    void insertIntoAPathWithBrackets_data() {
        QTest::addColumn<QString>("folder");
        QTest::newRow("closing bracket") << "a]b";
        QTest::newRow("bracketed") << "[a]";
        QTest::newRow("two closing brackets") << "a]]b";
        // A "]" right before the dot could otherwise read as the end of the name followed by the
        // table separator.
        QTest::newRow("ends in a bracket before the dot") << "x].";
    }
    void insertIntoAPathWithBrackets() {
        QFETCH(QString, folder);
        TestDb db;
        // The odd folder name must be creatable for the row to be meaningful.
        QVERIFY(QDir(db.dir.path()).mkdir(folder));
        const QString old = db.dir.filePath(QStringLiteral("old.crv"));
        const QString target = db.dir.filePath(folder + QStringLiteral("/new.crv"));
        // Plaintext copy of the source, so both files open without a password.
        DBEngine::CompactDatabase(db.path, old, QStringLiteral(";pwd="), 0, pwdLocale(db));
        data::Template::write(target, QString());
        {
            auto t = DBEngine::OpenDatabase(target);
            // Only Notes is emptied; the comparison below looks at Notes lines only.
            t->Execute(QStringLiteral("Delete * from Notes"));
        }
        auto source = DBEngine::OpenDatabase(old);
        // Written unquoted, the path's "]" ends or changes the name: the statement fails.
        QVERIFY(errorOf([&] {
                    source->Execute(QStringLiteral("Insert into [") + target +
                                    QStringLiteral("].Notes select * from [Notes]"));
                }) != QLatin1String("<no error>"));
        // For folder a]b the path inside the brackets carries a]]b, so the whole path reads back
        // as one name.
        source->Execute(QStringLiteral("Insert into ") + data::Database::bracketed(target) +
                        QStringLiteral(".Notes select * from ") +
                        data::Database::bracketed(QStringLiteral("Notes")));
        source->Close();
        // The target was written without a password, hence the empty password in its connection
        // string.
        QCOMPARE(dumpTables(TestDb::connectionStringFor(target, QString())).filter(QStringLiteral("Notes:")),
                 dumpTables(db.connectionString()).filter(QStringLiteral("Notes:")));
    }

    // Each statement falls outside the Delete-all and Insert-select forms used above and must be
    // refused with "not supported".
    void executeRejectsOtherStatements_data() {
        QTest::addColumn<QString>("sql");
        QTest::newRow("drop") << "Drop table Notes";
        QTest::newRow("delete with condition") << "Delete * from Notes where ID=1";
        // "Notes; drop table Options" is not a single word, so it cannot be taken as a table name.
        QTest::newRow("name that is not a word") << "Delete * from Notes; drop table Options";
        QTest::newRow("update") << "Update Notes set Description='x'";
    }
    void executeRejectsOtherStatements() {
        QFETCH(QString, sql);
        TestDb db;
        const QString plain = db.dir.filePath(QStringLiteral("plain.crv"));
        data::Template::write(plain, QString());
        auto d = DBEngine::OpenDatabase(plain);
        QVERIFY(errorOf([&] { d->Execute(sql); }).contains(QLatin1String("not supported")));
        // All 10 tables are still present, so no refused statement ran even in part.
        QCOMPARE(d->TableDefs().size(), 10);
    }

    void passwordFromLocale_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("password");
        QTest::newRow("password") << ";pwd=123456"
                                  << "123456";
        QTest::newRow("none") << ";pwd="
                              << "";
        QTest::newRow("omitted") << ""
                                 << "";
        // The pwd key is found after other key=value pairs; an empty or absent key yields an empty
        // password.
        QTest::newRow("after a language") << ";LANGID=0x0409;CP=1252;COUNTRY=0;pwd=42"
                                          << "42";
    }
    void passwordFromLocale() {
        QFETCH(QString, locale);
        QFETCH(QString, password);
        QCOMPARE(DBEngine::passwordFromLocale(locale), password);
    }
};

// The moc include is needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestEngine)
#include "tst_engine.moc"
