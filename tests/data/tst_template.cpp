/*
 * Checks the database template at db.path. The file must be encrypted and must refuse a wrong
 * password. Each table must have its columns, types, sizes and indexes in stored order, and the
 * seeded rows (options, labels, subcategories, sample notes, reminders) must hold the expected
 * values. Most slots read through the one connection cn, which initTestCase opens and QtTest runs
 * before every other slot. The index check opens the file itself through SQLCipher, and the last
 * slot writes a second template with no password and compares its table list.
 */
#include "TestDb.h"
#include "Version.h"
#include "data/DBEngine.h"

#include <QFile>
#include <sqlcipher/sqlite3.h>

using data::Recordset;

class TestTemplate : public QObject {
    Q_OBJECT

    TestDb db;
    // Shared by every slot; it stays closed until initTestCase opens it, so a slot run on its own
    // would still work because QtTest always calls initTestCase first.
    data::Connection cn;

    // Opens the whole table and hands it to descriptions for the named column; the sort is set
    // before the values are gathered, so the empty default keeps the recordset's own order.
    QStringList column(const QString& table, const QString& name, const QString& sort = {}) {
        Recordset rs;
        rs.Open(QStringLiteral("Select * from ") + table, cn);
        if (!sort.isEmpty())
            rs.setSort(sort);
        return descriptions(rs, name);
    }

private Q_SLOTS:
    void initTestCase() { cn.Open(db.connectionString()); }

    // A plain SQLite file starts with the header text "SQLite format 3" in its first 16 bytes, so
    // not finding it shows the pages are encrypted.
    void fileIsEncryptedAndOpensOnlyWithItsPassword() {
        QFile f(db.path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(!f.read(16).startsWith("SQLite format 3"));
        data::Connection wrong;
        // A wrong password must raise NotValidPassword rather than open the file, and the
        // connection must stay closed afterwards, which State() reports as 0.
        QCOMPARE(errorOf([&] { wrong.Open(TestDb::connectionStringFor(db.path, QStringLiteral("1"))); }),
                 data::ErrorText::NotValidPassword);
        QCOMPARE(wrong.State(), 0);
    }

    void notesColumnsInStoredOrder() {
        const QStringList expected = {
            "ID",      "Description", "Category",        "Date",         "Comment", "FileID",
            "Link",    "Note",        "NoteRTF",         "NoteFileSize", "Photo",   "Address",
            "Phone",   "Email",       "Company",         "UserID",       "Pwd",     "SubCategory",
            "BitRate", "Option",      "UserIDStoredFld", "PwdStoredFld", "pFrmTxt", "pFrmPwd",
            "pFldTxt", "pFldPwd",     "pSubmit",         "pIcon"};
        Recordset rs;
        rs.Open(QStringLiteral("Select * from Notes"), cn);
        QStringList names;
        for (int i = 0; i < rs.FieldCount(); ++i)
            names.append(rs.Fields(i).Name());
        // Comparing lists checks order as well as names, since callers reach fields by position.
        QCOMPARE(names, expected);
        QCOMPARE(rs.Fields(QStringLiteral("ID")).Type(), data::ColumnType::AutoNumber);
        QCOMPARE(rs.Fields(QStringLiteral("Description")).DefinedSize(), 250);
        QCOMPARE(rs.Fields(QStringLiteral("UserID")).DefinedSize(), 50);
        QCOMPARE(rs.Fields(QStringLiteral("Link")).Type(), data::ColumnType::Memo);
        QCOMPARE(rs.Fields(QStringLiteral("pSubmit")).Type(), data::ColumnType::YesNo);
        QCOMPARE(rs.Fields(QStringLiteral("pFrmTxt")).Type(), data::ColumnType::Long);
        QCOMPARE(rs.Fields(QStringLiteral("pIcon")).Type(), data::ColumnType::Ole);
    }

    void otherTablesColumns_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("columns");
        QTest::newRow("SubCategory") << "SubCategory" << QStringList{"ID", "Description", "Categ"};
        QTest::newRow("FrmFillFldsLbls") << "FrmFillFldsLbls" << QStringList{"ID", "Description"};
        QTest::newRow("Categories") << "Categories" << QStringList{"ID", "Description"};
        QTest::newRow("Documents") << "Documents"
                                   << QStringList{"ID", "RecID", "Name", "Description", "Data", "DocSize"};
        QTest::newRow("Reminders") << "Reminders"
                                   << QStringList{"ID", "Description", "Date", "Time", "Comment"};
        // Options has ID followed by Options1 to Options12, thirteen columns in all.
        QStringList options{"ID"};
        for (int k = 1; k <= 12; ++k)
            options.append(QStringLiteral("Options%1").arg(k));
        QTest::newRow("Options") << "Options" << options;
    }
    void otherTablesColumns() {
        QFETCH(QString, table);
        QFETCH(QStringList, columns);
        Recordset rs;
        rs.Open(QStringLiteral("Select * from ") + table, cn);
        QStringList names;
        for (int i = 0; i < rs.FieldCount(); ++i)
            names.append(rs.Fields(i).Name());
        QCOMPARE(names, columns);
    }

    void indexes() {
        // Reads sqlite_master directly through the SQLCipher C API, with the file opened read-only
        // so the check cannot change it.
        sqlite3* raw = nullptr;
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(db.path).constData(), &raw, SQLITE_OPEN_READONLY, nullptr),
                 SQLITE_OK);
        const QByteArray key = db.password.toUtf8();
        // The key must be set before the first statement runs, or the encrypted pages cannot be
        // read.
        sqlite3_key(raw, key.constData(), int(key.size()));
        sqlite3_stmt* st = nullptr;
        // Each row comes back as "table.name:sql", and ORDER BY 1 sorts on that whole string, so
        // the expected list below is in plain text order.
        QCOMPARE(sqlite3_prepare_v2(raw,
                                    "SELECT tbl_name || '.' || name || ':' || sql FROM sqlite_master "
                                    "WHERE type = 'index' ORDER BY 1",
                                    -1, &st, nullptr),
                 SQLITE_OK);
        QStringList found;
        // section(':', 0, 0) keeps only the part before the first colon, dropping the CREATE INDEX
        // text so the comparison ignores how each index is written.
        while (sqlite3_step(st) == SQLITE_ROW)
            found.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)))
                             .section(QLatin1Char(':'), 0, 0));
        sqlite3_finalize(st);
        sqlite3_close(raw);
        QCOMPARE(found, (QStringList{"Categories.Categories.Category", "FrmFill.FrmFill.ALRecID",
                                     "FrmFill.FrmFill.pTitle", "FrmFillFldsLbls.FrmFillFldsLbls.Description",
                                     "Notes.Notes.Description", "Notes.Notes.ID1", "Notes.Notes.UserID",
                                     "Reminders.Reminders.Description", "SyncDeleted.SyncDeleted.Uid",
                                     "SyncRows.SyncRows.Record", "SyncRows.SyncRows.Uid"}));
    }

    void optionsRows() {
        Recordset rs;
        rs.Open(QStringLiteral("Select * from Options"), cn);
        QCOMPARE(rs.RecordCount(), 25);
        // Positions here are 1-based, so position 1 is the first row, whose ID is 1.
        rs.setAbsolutePosition(1);
        QCOMPARE(rs.Fields(QStringLiteral("ID")).Value().toInt(), 1);
        // Row 1 carries the program's version text in Options1.
        QCOMPARE(rs.Fields(QStringLiteral("Options1")).Value().toString(), pelmora::version::text());
        QVERIFY(rs.Fields(QStringLiteral("Options2")).Value().isNull());
        QCOMPARE(rs.Fields(QStringLiteral("Options4")).Value().toString(), QStringLiteral("Yes"));
        QCOMPARE(rs.Fields(QStringLiteral("Options5")).Value().toString(), QStringLiteral("Yes"));
        // Field i is Options i, because field 0 is ID; so i from 6 to 12 covers Options6 to
        // Options12, and Options3 is left unchecked.
        for (int i = 6; i <= 12; ++i)
            QVERIFY(rs.Fields(i).Value().isNull());
        // Every other row's Options1 holds its own ID as text, e.g. row 7 holds "7".
        for (int row = 2; row <= 25; ++row) {
            rs.setAbsolutePosition(row);
            QCOMPARE(rs.Fields(QStringLiteral("ID")).Value().toInt(), row);
            QCOMPARE(rs.Fields(QStringLiteral("Options1")).Value().toString(), QString::number(row));
        }
    }

    void labelsAndSubcategories() {
        QCOMPARE(
            column(QStringLiteral("FrmFillFldsLbls"), QStringLiteral("Description")),
            (QStringList{"First Name", "Last Name", "Address", "City", "State", "Province", "Postal Code",
                         "Country", "Region", "Home Phone", "Work Phone", "Mobile Phone", "Email Address",
                         "Passport No", "Soc.Sec No", "Driver's Lic No.", "ID Card No.", "Zip Code"}));
        // Eighteen labels are listed above, so the last ID, "18", shows the IDs run without gaps.
        QCOMPARE(column(QStringLiteral("FrmFillFldsLbls"), QStringLiteral("ID")).last(),
                 QStringLiteral("18"));
        QCOMPARE(
            column(QStringLiteral("SubCategory"), QStringLiteral("Description")),
            (QStringList{"News", "Weather", "Religion", "Applications", "Folders", "Windows Applications",
                         "Files", "System", "Radio Stations", "TV Stations", "Software Download"}));
        QCOMPARE(column(QStringLiteral("SubCategory"), QStringLiteral("Categ")),
                 (QStringList{"Links", "Links", "Links", "Shortcuts", "Shortcuts", "Shortcuts", "Shortcuts",
                              "Shortcuts", "Links", "Links", "Links"}));
        QCOMPARE(column(QStringLiteral("Categories"), QStringLiteral("Description")),
                 (QStringList{"Accounts", "Links", "Shortcuts"}));
    }

    void sampleNotes() {
        Recordset rs;
        rs.Open(QStringLiteral("Select * from Notes"), cn);
        // Sixteen notes: 2 in Accounts plus 4+2+2+2+1+1+1+1 = 14 counted by subcategory below.
        QCOMPARE(rs.RecordCount(), 16);
        QMap<QString, int> perSub;
        int accounts = 0;
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
            QCOMPARE(rs.Fields(QStringLiteral("pSubmit")).Value(), QVariant(false));
            QVERIFY(!rs.Fields(QStringLiteral("Link")).Value().toString().isEmpty());
            const QString category = rs.Fields(QStringLiteral("Category")).Value().toString();
            // Account notes carry a user ID and password and no subcategory; every other note is
            // tallied under "Category/SubCategory".
            if (category == QLatin1String("Accounts")) {
                ++accounts;
                QCOMPARE(rs.Fields(QStringLiteral("Note")).Value().toString(),
                         QStringLiteral("Enter your ID & Pwd"));
                QVERIFY(!rs.Fields(QStringLiteral("UserID")).Value().isNull());
                QVERIFY(!rs.Fields(QStringLiteral("Pwd")).Value().isNull());
                QVERIFY(rs.Fields(QStringLiteral("SubCategory")).Value().isNull());
            } else {
                perSub[category + QLatin1Char('/') +
                       rs.Fields(QStringLiteral("SubCategory")).Value().toString()]++;
            }
        }
        QCOMPARE(accounts, 2);
        // "Links/Business" is expected even though the SubCategory table has no Business row, so
        // notes may name subcategories the table does not list.
        const QMap<QString, int> expected{{"Shortcuts/Windows Applications", 4},
                                          {"Links/News", 2},
                                          {"Links/Weather", 2},
                                          {"Links/TV Stations", 2},
                                          {"Links/Radio Stations", 1},
                                          {"Links/Religion", 1},
                                          {"Links/Business", 1},
                                          {"Links/Software Download", 1}};
        QCOMPARE(perSub, expected);

        // Each setFilter replaces the filter before it rather than narrowing it further, so every
        // check below starts from all sixteen notes.
        rs.setFilter(QStringLiteral("SubCategory='Windows Applications'"));
        QCOMPARE(descriptions(rs), (QStringList{"WordPad", "NotePad", "MSPaint", "Calculator"}));
        rs.setFilter(QStringLiteral("Description='Varnholt Apparitions'"));
        QCOMPARE(rs.Fields(QStringLiteral("SubCategory")).Value().toString(), QStringLiteral("Religion"));
        // Orvane Labs appears once under Business and once under Software Download; the pair of
        // filters checks that each copy exists.
        rs.setFilter(QStringLiteral("Description='Orvane Labs' and SubCategory='Business'"));
        QCOMPARE(rs.RecordCount(), 1);
        QVERIFY(!rs.Fields(QStringLiteral("Note")).Value().toString().isEmpty());
        rs.setFilter(QStringLiteral("Description='Orvane Labs' and SubCategory='Software Download'"));
        QCOMPARE(rs.RecordCount(), 1);
    }

    void remindersAndEmptyTables() {
        Recordset rs;
        rs.Open(QStringLiteral("Select * from Reminders"), cn);
        QCOMPARE(rs.RecordCount(), 4);
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
            QVERIFY(!rs.Fields(QStringLiteral("Description")).Value().toString().isEmpty());
            // From field 2 on, Reminders has Date, Time and Comment, and all of them are empty in
            // the template.
            for (int i = 2; i < rs.FieldCount(); ++i)
                QVERIFY(rs.Fields(i).Value().isNull());
        }
        for (const QString& empty : {QStringLiteral("FrmFill"), QStringLiteral("Documents")}) {
            Recordset e;
            e.Open(QStringLiteral("Select * from ") + empty, cn);
            QCOMPARE(e.RecordCount(), 0);
            // On a table with no rows, both Eof and Bof are true right after opening.
            QVERIFY(e.Eof() && e.Bof());
        }
    }

    void plaintextTemplateHasTheSameTables() {
        const QString plain = db.dir.filePath(QStringLiteral("plain.crv"));
        // An empty password writes the template unencrypted, so its header below must be the plain
        // SQLite text.
        data::Template::write(plain, QString());
        QFile f(plain);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.read(16).startsWith("SQLite format 3"));
        const auto opened = data::DBEngine::OpenDatabase(plain);
        // The list includes SyncDeleted and SyncRows, which the column tests above never open.
        QCOMPARE(opened->TableDefs(),
                 (QStringList{"Categories", "Documents", "FrmFill", "FrmFillFldsLbls", "Notes", "Options",
                              "Reminders", "SubCategory", "SyncDeleted", "SyncRows"}));
    }
};

// Runs the test under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestTemplate)
#include "tst_template.moc"
