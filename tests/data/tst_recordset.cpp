/*
 * Checks Recordset against the Notes and FrmFill tables of a password-protected database file that
 * TestDb creates anew for each test: sorting, filtering, Find, positions, edits, additions,
 * deletions and how values of every kind read back. init opens the shared connection cn and
 * refills seven fixture rows whose IDs go into ids, so every test starts from the same data. Some
 * tests write rows straight into the file with SqliteDb and Statement, or open a second Connection
 * to act as another writer. Others swap the file under an open connection, or read the table in a
 * child process under a memory limit. Expected orders are built in plain Qt code, using case
 * folding and a stable sort, and compared with what the Recordset shows.
 */
#include "TestDb.h"
#include "data/Maintenance.h"
#include "data/SqliteDb.h"

#include <QFile>
#include <algorithm>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using data::Recordset;

// Registers QList<int> with the meta-type system, so the data tables can carry it as a column and
// QFETCH can read it back.
Q_DECLARE_METATYPE(QList<int>)

class TestRecordset : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDb> db;
    // The connection every test shares: init opens it on the fresh file and cleanup closes it.
    data::Connection cn;
    QList<int> ids; // IDs of the fixture rows, in insertion order

    // A small Notes table with ties in letter case, a Null description and apostrophes.
    void fillFixture() {
        // The loop first empties the table by deleting whichever row is first. It relies on each
        // Delete lowering RecordCount at once; otherwise it would never end.
        Recordset rs;
        rs.Open(QStringLiteral("Select * from Notes"), cn);
        while (rs.RecordCount() > 0) {
            rs.MoveFirst();
            rs.Delete();
        }
        ids.clear();
        // Fixture rows in order: 1 beta, 2 Alpha, 3 alpha, 4 Beta, 5 with a Null description, 6
        // O'Brien, 7 gamma. Their IDs are appended in that order, so ids[k] is the ID of fixture
        // row k+1.
        ids << addNote(rs, QStringLiteral("beta"), QStringLiteral("Links"), QStringLiteral("News"))
            << addNote(rs, QStringLiteral("Alpha"), QStringLiteral("Accounts"))
            << addNote(rs, QStringLiteral("alpha"), QStringLiteral("Links"), QStringLiteral("Weather"))
            << addNote(rs, QStringLiteral("Beta"), QStringLiteral("Notes"));
        // Row 5 is added by hand with only Category set, so its Description stays Null. Its ID is
        // read back after Update.
        rs.AddNew();
        rs.Fields(QStringLiteral("Category")).setValue(QStringLiteral("Shortcuts"));
        rs.Update();
        ids << rs.Fields(QStringLiteral("ID")).Value().toInt()
            << addNote(rs, QStringLiteral("O'Brien"), QStringLiteral("Accounts"))
            << addNote(rs, QStringLiteral("gamma"), QStringLiteral("Links"), QStringLiteral("Driver's"));
    }

    // Gives the whole database file, or an empty array when it can't be opened. Two reads are
    // compared to prove that an Update wrote nothing.
    QByteArray fileBytes() const {
        QFile f(db->path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Takes the IDs that descriptions() returns for the ID column and turns each into its 1-based
    // fixture row number. An ID not in ids becomes 0.
    QList<int> visibleIds(Recordset& rs) {
        QList<int> out;
        for (const QString& id : descriptions(rs, QStringLiteral("ID")))
            out.append(ids.indexOf(id.toInt()) + 1); // fixture row number, 1-based
        return out;
    }

private Q_SLOTS:
    // Each test function gets a new TestDb, the shared connection opened on it and the seven
    // fixture rows, so no test sees another's changes.
    void init() {
        db = std::make_unique<TestDb>();
        cn.Open(db->connectionString());
        fillFixture();
    }
    // The connection is closed before the TestDb it was opened on is released.
    void cleanup() {
        cn.Close();
        db.reset();
    }

    void sortAndFilter_data() {
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QString>("filter");
        // Ascending by Description gives Null (5), then the folded "alpha" of rows 2 and 3, "beta"
        // of rows 1 and 4, gamma (7) and o'brien (6). That makes 5, 2, 3, 1, 4, 7, 6.
        QTest::addColumn<QList<int>>("rows"); // fixture rows 1..7 in the expected order

        // Null first, ties (case only) keep ID order.
        QTest::newRow("sort by description") << "Description"
                                             << "" << QList<int>{5, 2, 3, 1, 4, 7, 6};
        // Descending gives O'Brien (6), gamma (7), beta/Beta (1, 4), Alpha/alpha (2, 3), then Null
        // (5). Within each tie the lower ID still comes first, so ties are not reversed along with
        // the rest.
        QTest::newRow("descending keeps ties in ID order") << "Description DESC"
                                                           << "" << QList<int>{6, 7, 1, 4, 2, 3, 5};
        // Matching ignores case: 'links' selects rows 1 beta, 3 alpha and 7 gamma, which the sort
        // lists as alpha, beta, gamma.
        QTest::newRow("filter ignores case") << "Description"
                                             << "Category='links'" << QList<int>{3, 1, 7};
        // With no sort the rows come in table order: the Accounts rows are 2 Alpha and 6 O'Brien.
        QTest::newRow("table order when unsorted") << ""
                                                   << "Category='Accounts'" << QList<int>{2, 6};
        // Inside a quoted value two apostrophes stand for one, so only O'Brien matches.
        QTest::newRow("doubled apostrophe") << ""
                                            << "Description='O''Brien'" << QList<int>{6};
        QTest::newRow("apostrophe in subcategory") << ""
                                                   << "SubCategory='Driver''s'" << QList<int>{7};
        QTest::newRow("two conditions") << ""
                                        << "Category='Links' and SubCategory='News'" << QList<int>{1};
        // %4 is replaced by the ID of fixture row 4 before use, because the fixture's IDs are only
        // known once it has been filled.
        QTest::newRow("number") << ""
                                << "ID=%4" << QList<int>{4};
        QTest::newRow("blanks around =") << ""
                                         << "Category = 'Notes'" << QList<int>{4};
        // Row 5's Description is Null. An equality with the empty text must not select it, so no
        // row shows.
        QTest::newRow("Null never equals") << ""
                                           << "Description=''" << QList<int>{};
        QTest::newRow("no match") << "Description"
                                  << "Category='Nothing'" << QList<int>{};
    }
    void sortAndFilter() {
        QFETCH(QString, sort);
        QFETCH(QString, filter);
        QFETCH(QList<int>, rows);
        // ids[3] is the ID of fixture row 4. Filters without %4 are left as they are.
        filter.replace(QStringLiteral("%4"), QString::number(ids[3]));

        // Two recordsets opened, sorted and filtered alike list the same rows in the same order.
        for (int pass = 0; pass < 2; ++pass) {
            Recordset rs;
            // Both passes ask for a client-side cursor, and the expected rows must hold at that
            // location.
            rs.setCursorLocation(Recordset::adUseClient);
            rs.Open(QStringLiteral("Select * from Notes"), cn);
            // An empty sort string is passed as well, and it must leave the rows in table order.
            rs.setSort(sort);
            // The filter is set only when one is given, so rows with an empty filter test the sort
            // alone.
            if (!filter.isEmpty())
                rs.setFilter(filter);
            // RecordCount must reflect the filter before any move. visibleIds then checks both
            // membership and order.
            QCOMPARE(rs.RecordCount(), rows.size());
            QCOMPARE(visibleIds(rs), rows);
        }
    }

    // Each row names a column to sort by, with DESC for descending, and how many copies of every
    // text to insert.
    void sortMatchesCaseFoldedOrder_data() {
        QTest::addColumn<QString>("sort");
        QTest::addColumn<int>("copies"); // of each text: a large set is sorted another way
        // With one copy only copy 0 is inserted: the 50 texts plus the 7 fixture rows make 57
        // rows.
        QTest::newRow("text") << "Description" << 1;
        QTest::newRow("text descending") << "Description DESC" << 1;
        QTest::newRow("yes/no") << "pSubmit" << 1;
        QTest::newRow("number descending") << "ID DESC" << 1;
        // With 60 copies the table holds 7 + 50 × 60 = 3007 rows.
        QTest::newRow("many rows: text") << "Description" << 60;
        QTest::newRow("many rows: text descending") << "Description DESC" << 60;
        QTest::newRow("many rows: yes/no descending") << "pSubmit DESC" << 60;
        QTest::newRow("many rows: number") << "ID" << 60;
    }
    // Texts that share their first letters, differ only in case, are short, empty or not ASCII: the
    // order must be that of the case-folded texts compared code unit by code unit, Null first, ties in
    // ID order. With many copies, every other copy is the text itself (ties) and the rest carry a few
    // letters more.
    void sortMatchesCaseFoldedOrder() {
        QFETCH(QString, sort);
        QFETCH(int, copies);
        // The texts probe case-folded comparison at its edges. They include ties that differ only
        // in case, a trailing blank, the empty text, letters outside ASCII and digits compared as
        // text, so "1000" sorts before "999". "abcd" appears twice to make an exact tie.
        const QStringList texts = {
            QStringLiteral("abcd"),
            QStringLiteral("ABCDE"),
            QStringLiteral("abcde"),
            QStringLiteral("abcd "),
            QStringLiteral("abc"),
            QStringLiteral("ab"),
            QStringLiteral("AB"),
            QStringLiteral("a"),
            QStringLiteral(""),
            QStringLiteral("Äpfel"),
            QStringLiteral("äpfel"),
            QStringLiteral("apfel"),
            QStringLiteral("Apfelbaum"),
            QStringLiteral("straße"),
            QStringLiteral("STRASSE"),
            QStringLiteral("Straßenbahn"),
            QStringLiteral("ΣΊΣΥΦΟΣ"),
            QStringLiteral("σίσυφος"),
            QStringLiteral("Éclair"),
            QStringLiteral("eclair"),
            QStringLiteral("Zebra"),
            QStringLiteral("zebra"),
            QStringLiteral("_under"),
            QStringLiteral("[bracket"),
            QStringLiteral("1000"),
            QStringLiteral("999"),
            QStringLiteral("abcd"),
            QStringLiteral("\U0001F600 smile"),
            QStringLiteral("ǅemal"),
            QStringLiteral("ǆemal"),
            QStringLiteral("abcdefghij"),
            QStringLiteral("ABCDEFGHIJ"),
            QStringLiteral("abcdefghiK"),
            QStringLiteral("Abcdefgh"),
            QStringLiteral("abcdefgh "),
            QStringLiteral("abcdefghZ"),
            // Long shared beginnings, and letters outside ASCII where the short comparison ends.
            QStringLiteral("abcdefghijklmnopqrs"),
            QStringLiteral("ABCDEFGHIJKLMNOPQRt"),
            QStringLiteral("abcdefghijklmnopq"),
            QStringLiteral("abcdefghijklmnopqré"),
            QStringLiteral("abcdefghijklmnoé"),
            QStringLiteral("abcdefghijklmnoë"),
            QStringLiteral("abcdefghijklmnoz"),
            QStringLiteral("ABCDEFGHIJKLMNOÉa"),
            QStringLiteral("éééééé2"),
            QStringLiteral("ÉÉÉÉÉÉ1"),
            QStringLiteral("éééééé"),
            QStringLiteral("ab\uD7FF"),
            QStringLiteral("ab\uE000"),
            QStringLiteral("ab\U0001F600"),
        };
        {
            // Rows are written straight into the file in one transaction, not through Recordset,
            // so the Recordset must sort data it did not write.
            data::SqliteDb file(db->path, db->password);
            file.exec(QStringLiteral("BEGIN"));
            // One prepared statement is reused: each row is bound, stepped and reset for the next.
            data::Statement insert(
                file, QStringLiteral("INSERT INTO Notes (Description, pSubmit) VALUES (?, ?)"), true);
            for (int copy = 0; copy < copies; ++copy) {
                // Odd copies get a letter and the copy number appended, for example "b1" for copy
                // 1 and "d3" for copy 3. Even copies, copy 0 among them, repeat the text exactly
                // and so make ties.
                const QString more =
                    copy % 2 ? QString(QChar(u'a' + copy % 26)) + QString::number(copy) : QString();
                for (int i = 0; i < texts.size(); ++i) {
                    insert.bind(1, QString(texts[i] + more));
                    // pSubmit cycles by text index: i % 3 == 0 gives Yes, 1 gives No and 2 leaves
                    // Null, so the Yes/No sort also meets Nulls.
                    insert.bind(2, i % 3 == 2 ? QVariant() : QVariant(i % 3 == 0));
                    insert.step();
                    insert.reset();
                }
            }
            // The block ends after COMMIT, so the direct handle is closed before the Recordset
            // reads the file.
            file.exec(QStringLiteral("COMMIT"));
        }
        // A row's ID with the raw values of the two sortable columns, as the Recordset reads them.
        struct Row {
            int id;
            QVariant description;
            QVariant submit;
        };
        QList<Row> rows; // in ID order
        {
            // Rows are read in table order, taken here as ID order. The stable sort below relies
            // on that order for ties.
            Recordset rs;
            rs.Open(QStringLiteral("Select * from Notes"), cn);
            for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
                rows.append({rs.Fields(QStringLiteral("ID")).Value().toInt(),
                             rs.Fields(QStringLiteral("Description")).Value(),
                             rs.Fields(QStringLiteral("pSubmit")).Value()});
        }
        // The fixture rows plus texts × copies must all be there before the sort is checked.
        QCOMPARE(rows.size(), ids.size() + texts.size() * copies);

        const bool desc = sort.endsWith(QLatin1String("DESC"));
        // -1 before, 0 tie, 1 after, in ascending order.
        const auto compare = [&sort](const Row& a, const Row& b) {
            // ID sorts as a number. The Null and text rules below don't apply to it.
            if (sort.startsWith(QLatin1String("ID")))
                return a.id < b.id ? -1 : a.id > b.id;
            const QVariant& x = sort.startsWith(QLatin1String("pSubmit")) ? a.submit : a.description;
            const QVariant& y = sort.startsWith(QLatin1String("pSubmit")) ? b.submit : b.description;
            // Null comes before any value, in every column.
            if (x.isNull() != y.isNull())
                return x.isNull() ? -1 : 1;
            if (x.isNull())
                return 0;
            if (x.typeId() == QMetaType::Bool) // Yes is -1, so it comes before No
                return int(y.toBool()) - int(x.toBool());
            const QString fx = x.toString().toCaseFolded();
            const QString fy = y.toString().toCaseFolded();
            return fx < fy ? -1 : fy < fx;
        };
        // Starts from ID order. std::stable_sort keeps equal rows in that order, which is the tie
        // rule the Recordset must follow.
        QList<Row> expected = rows;
        std::stable_sort(expected.begin(), expected.end(), [&](const Row& a, const Row& b) {
            // For DESC the arguments are swapped rather than the result negated. Ties still
            // compare as 0 and keep ID order, and Nulls end up last.
            return desc ? compare(b, a) < 0 : compare(a, b) < 0;
        });

        // A plain recordset, with no cursor location set, must give the same order.
        Recordset rs;
        rs.Open(QStringLiteral("Select * from Notes"), cn);
        rs.setSort(sort);
        QList<int> got;
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
            got.append(rs.Fields(QStringLiteral("ID")).Value().toInt());
        QList<int> want;
        for (const Row& r : expected)
            want.append(r.id);
        QCOMPARE(got, want);
    }

    // The window keeps texts (list entries, boxes) after the recordset they came from is gone.
    void valuesOutliveTheirRecordset() {
        QStringList kept;
        QVariant variant;
        {
            Recordset rs;
            rs.Open(QStringLiteral("Select * from Notes"), cn);
            // Sorted by Description, position 2 is Alpha: fixture row 2, whose Category is
            // Accounts.
            rs.setSort(QStringLiteral("Description"));
            rs.setAbsolutePosition(2);
            rs.Fields(QStringLiteral("Note")).setValue(QStringLiteral("edited")); // an edit in progress
            // Category is read while the edit to Note is pending, before CancelUpdate, and must
            // still read Accounts later.
            variant = rs.Fields(QStringLiteral("Category")).Value();
            rs.CancelUpdate();
            // The list is taken after CancelUpdate. The recordset is destroyed at the end of the
            // block.
            kept = descriptions(rs);
        }
        // Memory the closed recordset gave back is taken and overwritten.
        std::vector<std::unique_ptr<char16_t[]>> reuse;
        // Eleven sizes from 64 to 65536 code units, four buffers each, make 44 buffers, all filled
        // with '#'. If kept or variant pointed into memory the recordset freed, the checks below
        // could see '#'.
        for (int size = 64; size <= 1 << 16; size *= 2) {
            for (int i = 0; i < 4; ++i) {
                reuse.push_back(std::make_unique<char16_t[]>(size_t(size)));
                std::fill_n(reuse.back().get(), size, u'#');
            }
        }
        // Null comes first as an empty QString, then the case-folded order with ties in ID order.
        QCOMPARE(kept, (QStringList{QString(), QStringLiteral("Alpha"), QStringLiteral("alpha"),
                                    QStringLiteral("beta"), QStringLiteral("Beta"), QStringLiteral("gamma"),
                                    QStringLiteral("O'Brien")}));
        QCOMPARE(variant.toString(), QStringLiteral("Accounts"));
    }

    void filtersReplaceEachOther() {
        Recordset rs;
        rs.Open(QStringLiteral("Select * from Notes"), cn);
        rs.setSort(QStringLiteral("Description"));
        // Three rows are in Links.
        rs.setFilter(QStringLiteral("Category='Links'"));
        QCOMPARE(rs.RecordCount(), 3);
        // The new filter replaces Links instead of narrowing it. Links and Accounts together would
        // be empty, yet rows 2 and 6 show.
        rs.setFilter(QStringLiteral("Category='Accounts'"));
        QCOMPARE(visibleIds(rs), (QList<int>{2, 6}));
        // visibleIds moved the recordset past the last row, so the position reads adPosEOF.
        QCOMPARE(rs.AbsolutePosition(), int(Recordset::adPosEOF));

        // A bad filter raises and leaves the one before in force.
        QVERIFY(errorOf([&] {
                    // The unpaired apostrophe leaves Brien outside the quote, and the error names
                    // it.
                    rs.setFilter(QStringLiteral("Category='O'Brien'"));
                }).contains(QLatin1String("Brien")));
        // The count is still 2, so the Accounts filter stayed in force.
        QCOMPARE(rs.RecordCount(), 2);
        // A column the table lacks is refused, and the message names it.
        QVERIFY(
            errorOf([&] { rs.setFilter(QStringLiteral("Colour='Red'")); }).contains(QLatin1String("Colour")));
        QCOMPARE(rs.Filter(), QStringLiteral("Category='Accounts'"));

        // Passing 0 clears the filter, and all seven rows return in description order.
        rs.setFilter(0);
        QCOMPARE(rs.RecordCount(), 7);
        QCOMPARE(rs.AbsolutePosition(), 1); // a new filter starts at the first row
        QCOMPARE(visibleIds(rs), (QList<int>{5, 2, 3, 1, 4, 7, 6}));
    }

    void find_data() {
        QTest::addColumn<QString>("criteria");
        QTest::addColumn<int>("start");    // position to start from (1-based, in description order)
        QTest::addColumn<int>("expected"); // position found, or 0 for no match
        // Order: 1 Null, 2 Alpha, 3 alpha, 4 beta, 5 Beta, 6 gamma, 7 O'Brien
        QTest::newRow("from the first row") << "Description Like '*ph*'" << 1 << 2;
        // Starting on 3 (alpha), which matches *ph*, Find stays on the current row instead of
        // moving past it.
        QTest::newRow("current row counts") << "Description Like '*ph*'" << 3 << 3;
        // Row 4, beta, contains "a", so a search starting there returns 4.
        QTest::newRow("from the middle") << "Description Like '*a*'" << 4 << 4;
        // Like ignores case: *GAM* finds gamma at 6.
        QTest::newRow("case ignored") << "Description Like '*GAM*'" << 1 << 6;
        // The doubled apostrophe in ''b is one apostrophe followed by b. It is found, ignoring
        // case, in O'Brien at 7.
        QTest::newRow("doubled apostrophe") << "Description Like '*''b*'" << 1 << 7;
        // From 4 on only beta, Beta, gamma and O'Brien remain, and none contains "alp", so Find
        // ends at EOF.
        QTest::newRow("no match after start") << "Description Like '*alp*'" << 4 << 0;
        QTest::newRow("no match at all") << "Description Like '*zzz*'" << 1 << 0;
        // ** matches any text, even empty, but not the Null at position 1, so the first hit is
        // Alpha at 2.
        QTest::newRow("empty pattern matches all but Null") << "Description Like '**'" << 1 << 2;
        // b* matches beta and Beta, and the first of them is at 4.
        QTest::newRow("prefix pattern") << "Description Like 'b*'" << 1 << 4;
        // Fixture row 4 (Beta) is the only Notes row, at position 5 in description order.
        QTest::newRow("equality") << "Category='Notes'" << 1 << 5;
    }
    void find() {
        QFETCH(QString, criteria);
        QFETCH(int, start);
        QFETCH(int, expected);
        Recordset rs;
        rs.Open(QStringLiteral("Select * from Notes"), cn);
        rs.setSort(QStringLiteral("Description"));
        rs.setAbsolutePosition(start);
        rs.Find(criteria);
        // With no match the recordset is at EOF, the position is 0 or below, and reading a field
        // raises NoCurrentRecord.
        if (expected == 0) {
            QVERIFY(rs.Eof());
            QVERIFY(rs.AbsolutePosition() <= 0);
            QCOMPARE(errorOf([&] { rs.Fields(QStringLiteral("ID")).Value(); }),
                     data::ErrorText::NoCurrentRecord);
        } else {
            QCOMPARE(rs.AbsolutePosition(), expected);
        }
    }

    void findWithBadCriteriaKeepsPosition() {
        Recordset rs;
        rs.Open(QStringLiteral("Select * from Notes"), cn);
        rs.setSort(QStringLiteral("Description"));
        rs.setAbsolutePosition(4);
        // The apostrophe after '* ends the quote early, so the criteria don't parse. Either of two
        // wordings of the message is accepted.
        const QString error = errorOf([&] { rs.Find(QStringLiteral("Description Like '*'*'")); });
        QVERIFY2(error.contains(QLatin1String("apostrophe")) || error.contains(QLatin1String("unexpected")),
                 qPrintable(error));
        // A failed Find leaves the current row where it was.
        QCOMPARE(rs.AbsolutePosition(), 4);
        // MoveLast then MoveNext puts the recordset at EOF before the search.
        rs.MoveLast();
        rs.MoveNext();
        rs.Find(QStringLiteral("Description Like '*a*'")); // from EOF nothing more is found
        QVERIFY(rs.Eof());
    }

    void absolutePositionRoundTrips() {
        Recordset rs;
        rs.Open(QStringLiteral("Select * from Notes"), cn);
        rs.setSort(QStringLiteral("Description"));
        // The IDs are read once, as text, in description order, so each position can be checked
        // against them.
        const QStringList order = descriptions(rs, QStringLiteral("ID"));
        // Each position that is set must read back the same number and land on the row at that
        // place in the order.
        for (int n = 1; n <= rs.RecordCount(); ++n) {
            rs.setAbsolutePosition(n);
            QCOMPARE(rs.AbsolutePosition(), n);
            QCOMPARE(rs.Fields(QStringLiteral("ID")).Value().toString(), order[n - 1]);
        }
        // 0 and 8 are outside 1..7. Both raise OutOfRange and leave the position at 7, the last
        // one set.
        QCOMPARE(errorOf([&] { rs.setAbsolutePosition(0); }), data::ErrorText::OutOfRange);
        QCOMPARE(errorOf([&] { rs.setAbsolutePosition(8); }), data::ErrorText::OutOfRange);
        QCOMPARE(rs.AbsolutePosition(), 7);
        // From the last row MoveNext reaches EOF, and a further MoveNext raises NoCurrentRecord.
        rs.MoveNext();
        QVERIFY(rs.Eof());
        QCOMPARE(errorOf([&] { rs.MoveNext(); }), data::ErrorText::NoCurrentRecord);
        rs.MoveFirst();
        // MovePrevious from the first row reaches BOF.
        rs.MovePrevious();
        QVERIFY(rs.Bof());
        QVERIFY(rs.AbsolutePosition() <= 0);
    }

    void addNewGivesIncreasingIdsNeverReused() {
        Recordset rs;
        rs.Open(QStringLiteral("Select * from Notes"), cn);
        rs.setSort(QStringLiteral("Description"));
        // The added row is expected at the end, position RecordCount, even with a sort in force.
        const int a = addNote(rs, QStringLiteral("zeta"), QStringLiteral("Notes"));
        QCOMPARE(rs.AbsolutePosition(), rs.RecordCount()); // the new row is current, at the end
        QCOMPARE(rs.Fields(QStringLiteral("Description")).Value().toString(), QStringLiteral("zeta"));
        const int b = addNote(rs, QStringLiteral("eta"), QStringLiteral("Notes"));
        // ids.last() is the ID of the last fixture row added, and the new ID must exceed it.
        QVERIFY(a > ids.last());
        QVERIFY(b > a);
        // The current row is eta, whose ID b is the highest so far. Deleting it and adding through
        // another recordset shows whether b is handed out again.
        rs.Delete();
        rs.Update();
        Recordset again;
        again.Open(QStringLiteral("Select * from Notes"), cn);
        const int c = addNote(again, QStringLiteral("theta"), QStringLiteral("Notes"));
        QVERIFY2(c > b, "a deleted ID must not come back");
    }

    void deleteKeepsNeighbours() {
        Recordset rs;
        rs.Open(QStringLiteral("Select * from Notes"), cn);
        rs.setSort(QStringLiteral("Description"));
        rs.setAbsolutePosition(3); // alpha
        // Position 3 is fixture row 3, alpha.
        rs.Delete();
        rs.Update();
        // One row fewer remains.
        QCOMPARE(rs.RecordCount(), 6);
        // The deleted row stays current but has no record, so reading a field raises
        // NoCurrentRecord.
        QCOMPARE(errorOf([&] { rs.Fields(QStringLiteral("ID")).Value(); }), data::ErrorText::NoCurrentRecord);
        // MovePrevious from the deleted place lands on its former neighbour, Alpha.
        rs.MovePrevious();
        QCOMPARE(rs.Fields(QStringLiteral("Description")).Value().toString(), QStringLiteral("Alpha"));
        // The order is now Null, Alpha, beta, Beta, gamma, O'Brien, so position 2 is Alpha again.
        rs.setAbsolutePosition(2);
        // No Update follows this Delete. MoveNext reaches beta, and the fresh count of 5 shows the
        // deletion reached the file anyway.
        rs.Delete();
        rs.MoveNext();
        QCOMPARE(rs.Fields(QStringLiteral("Description")).Value().toString(), QStringLiteral("beta"));

        Recordset fresh;
        fresh.Open(QStringLiteral("Select * from Notes"), cn);
        QCOMPARE(fresh.RecordCount(), 5);
    }

    void writeIsSeenByLaterRecordsetOnSecondConnection() {
        // second is opened only after the writes, so it reads the file as the first connection
        // left it.
        data::Connection second;
        {
            Recordset rs;
            rs.Open(QStringLiteral("Select * from Notes"), cn);
            // Filtering to gamma makes it the current row to edit.
            rs.setFilter(QStringLiteral("Description='gamma'"));
            rs.Fields(QStringLiteral("Link")).setValue(QStringLiteral("https://example.org/"));
            rs.Fields(QStringLiteral("pSubmit")).setValue(true);
            rs.Update();
            // An added row is written as well, and both changes must show on the other connection.
            addNote(rs, QStringLiteral("delta"), QStringLiteral("Links"));
        }
        second.Open(db->connectionString());
        Recordset other;
        other.Open(QStringLiteral("Select * from Notes"), second);
        other.setFilter(QStringLiteral("Description='gamma'"));
        QCOMPARE(other.Fields(QStringLiteral("Link")).Value().toString(),
                 QStringLiteral("https://example.org/"));
        QCOMPARE(other.Fields(QStringLiteral("pSubmit")).Value(), QVariant(true));
        other.setFilter(QStringLiteral("Description='delta'"));
        QCOMPARE(other.RecordCount(), 1);
    }

    // A second writer on the same file (another program on a synced copy) changes gamma after this
    // recordset read it. An update writes only the values that differ from the ones read, and none over
    // a value the file no longer holds as read.
    void writesOnlyWhatChangedAndNeverOverANewerValue_data() {
        QTest::addColumn<QString>("otherColumn"); // empty: no other write; "-": the row deleted
        QTest::addColumn<QString>("otherValue");
        QTest::addColumn<QString>("ourValue"); // for Pwd, read as "old"
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("pwd");
        QTest::addColumn<QString>("note");
        const QString none;
        // Pwd is read as old and set to old again. Nothing differs, so Update writes nothing and
        // the file bytes stay the same.
        QTest::newRow("the value read written back") << none << none << "old" << none << "old" << none;
        // They change Note and we change Pwd. Our write touches only Pwd, so their Note survives.
        QTest::newRow("another column changed") << "Note"
                                                << "theirs"
                                                << "mine" << none << "mine"
                                                << "theirs";
        // They wrote theirs into Pwd, while ours equals the old value read. Pwd is not written, so
        // theirs stays.
        QTest::newRow("the value read written over another's") << "Pwd"
                                                               << "theirs"
                                                               << "old" << none << "theirs" << none;
        // Both changed Pwd away from old. Ours would go over a value the file no longer holds as
        // read, so Update raises ChangedElsewhere and writes nothing.
        QTest::newRow("the same column changed by both")
            << "Pwd"
            << "theirs"
            << "mine" << data::ErrorText::ChangedElsewhere << "theirs" << none;
        // Both stored mine: the file already holds the value we want, and no error is raised.
        QTest::newRow("the same value stored by both") << "Pwd"
                                                       << "mine"
                                                       << "mine" << none << "mine" << none;
        // The other connection deleted gamma, so our Update finds no row and raises RowNotFound.
        QTest::newRow("the row deleted")
            << "-" << none << "mine" << data::ErrorText::RowNotFound << none << none;
    }
    void writesOnlyWhatChangedAndNeverOverANewerValue() {
        QFETCH(QString, otherColumn);
        QFETCH(QString, otherValue);
        QFETCH(QString, ourValue);
        QFETCH(QString, error);
        QFETCH(QString, pwd);
        QFETCH(QString, note);
        const QString gamma = QStringLiteral("Description='gamma'");
        Recordset rs;
        rs.Open(QStringLiteral("Select * from Notes"), cn);
        rs.setFilter(gamma);
        // Storing old first gives a known value read for Pwd, which every case compares against.
        rs.Fields(QStringLiteral("Pwd")).setValue(QStringLiteral("old"));
        rs.Update();

        data::Connection second;
        second.Open(db->connectionString());
        // An empty otherColumn means no second writer, "-" deletes gamma, and any other name
        // receives otherValue.
        if (!otherColumn.isEmpty()) {
            Recordset other;
            other.Open(QStringLiteral("Select * from Notes"), second);
            other.setFilter(gamma);
            if (otherColumn == QLatin1String("-"))
                other.Delete();
            else
                other.Fields(otherColumn).setValue(otherValue);
            other.Update();
        }
        const QByteArray before = fileBytes();
        rs.Fields(QStringLiteral("Pwd")).setValue(ourValue);
        // An empty expected error is compared against <no error>, the text expected when Update
        // raises nothing.
        QCOMPARE(errorOf([&] { rs.Update(); }), error.isEmpty() ? QStringLiteral("<no error>") : error);
        // With no other writer, or when Update failed, not one byte of the file may change.
        if (otherColumn.isEmpty() || !error.isEmpty())
            QCOMPARE(fileBytes(), before); // nothing written

        // The result is read through second, a different connection from the one that wrote.
        Recordset fresh;
        fresh.Open(QStringLiteral("Select * from Notes"), second);
        fresh.setFilter(gamma);
        // A deleted row has no values to check.
        if (otherColumn == QLatin1String("-")) {
            QCOMPARE(fresh.RecordCount(), 0);
            return;
        }
        QCOMPARE(fresh.Fields(QStringLiteral("Pwd")).Value().toString(), pwd);
        QCOMPARE(fresh.Fields(QStringLiteral("Note")).Value().toString(), note);
        if (error.isEmpty())
            return;
        // Read again, the row holds the other writer's value, and the user's goes over it.
        rs.Resync();
        QCOMPARE(rs.Fields(QStringLiteral("Pwd")).Value().toString(), otherValue);
        rs.Fields(QStringLiteral("Pwd")).setValue(ourValue);
        rs.Update();
        Recordset after;
        after.Open(QStringLiteral("Select * from Notes"), second);
        after.setFilter(gamma);
        QCOMPARE(after.Fields(QStringLiteral("Pwd")).Value().toString(), ourValue);
    }

    // Sync engines put a new copy of the file in place by rename, sometimes after deleting the old one.
    // A connection opened before never writes into the file that was replaced: the next write, or the
    // next read of a whole table, goes to the file now at the path, under the same rules of conflict.
    void aFileReplacedUnderAnOpenConnection_data() {
        QTest::addColumn<QString>("successor"); // "same key", "other key", "none"
        QTest::addColumn<QString>("theirColumn");
        QTest::addColumn<int>("missingMs"); // how long the path stays empty before the rename
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("pwd"); // in the file at the path afterwards
        QTest::addColumn<QString>("note");
        const QString none;
        // The copy has the same key and a changed Note. Our Pwd goes into the file now at the
        // path, and their Note stays.
        QTest::newRow("another column changed in the copy") << "same key"
                                                            << "Note" << 0 << none << "mine"
                                                            << "theirs";
        // The copy changed Pwd too, so the conflict is the same as with a second writer.
        QTest::newRow("the same column changed in the copy")
            << "same key"
            << "Pwd" << 0 << data::ErrorText::ChangedElsewhere << "theirs" << none;
        // The path is removed, then the copy is renamed in after 400 ms while Update runs. Update
        // must still succeed against the copy.
        QTest::newRow("missing for a moment") << "same key"
                                              << "Note" << 400 << none << "mine"
                                              << "theirs";
        // The copy was rekeyed to another password, so Update raises ReplacedWithOtherKey.
        QTest::newRow("a copy under another password")
            << "other key"
            << "Note" << 0 << data::ErrorText::ReplacedWithOtherKey << none << none;
        // The path is removed and nothing is renamed in. The expected text is built with
        // couldNotFindFile for this path.
        QTest::newRow("gone") << "none" << none << -1 << "could not find" << none << none;
    }
    void aFileReplacedUnderAnOpenConnection() {
        QFETCH(QString, successor);
        QFETCH(QString, theirColumn);
        QFETCH(int, missingMs);
        QFETCH(QString, error);
        QFETCH(QString, pwd);
        QFETCH(QString, note);
        const QString gamma = QStringLiteral("Description='gamma'");
        const QString otherKey = QStringLiteral("another password");
        Recordset rs;
        rs.Open(QStringLiteral("Select * from Notes"), cn);
        rs.setFilter(gamma);
        // old becomes the value read for Pwd before the file is swapped.
        rs.Fields(QStringLiteral("Pwd")).setValue(QStringLiteral("old"));
        rs.Update();

        // The copy another machine made: this file with their change, under their key.
        QTemporaryDir elsewhere;
        // elsewhere is a QTemporaryDir, so the copy's directory is removed when it goes out of
        // scope.
        const QString copy = elsewhere.filePath(data::Maintenance::DatabaseFile);
        QVERIFY(QFile::copy(db->path, copy));
        if (successor == QLatin1String("other key"))
            data::Maintenance::rekeyInPlace(elsewhere.path(), db->password, otherKey, QVariant());
        if (!theirColumn.isEmpty()) {
            data::Connection theirs;
            // The other writer opens the copy with whatever key it now has and stores theirs in
            // one column.
            theirs.Open(
                connectionStringFor(copy, successor == QLatin1String("other key") ? otherKey : db->password));
            Recordset other;
            other.Open(QStringLiteral("Select * from Notes"), theirs);
            other.setFilter(gamma);
            other.Fields(theirColumn).setValue(QStringLiteral("theirs"));
            other.Update();
        }
        // The file the connection holds, kept under a second name to see that it is never written.
        const QString replaced = db->dir.filePath(QStringLiteral("replaced.mdb"));
        // ::link gives the same file a second directory entry. After the path is removed or
        // renamed over, the file the connection held is still reachable as replaced.
        if (rs.State() == Recordset::adStateOpen)
            QVERIFY(::link(QFile::encodeName(db->path).constData(),
                           QFile::encodeName(replaced).constData()) == 0);
        // The hash of the held file is taken before the swap.
        const QByteArray replacedBytes = fileHash(replaced);
        std::thread renamer;
        // The path is removed first for none and for missing-for-a-moment. Only the latter starts
        // a thread that renames the copy in after missingMs.
        if (successor == QLatin1String("none") || missingMs > 0) {
            QVERIFY(QFile::remove(db->path));
            if (missingMs > 0)
                renamer = std::thread([&] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(missingMs));
                    ::rename(QFile::encodeName(copy).constData(), QFile::encodeName(db->path).constData());
                });
        } else {
            // Otherwise the copy goes over the path at once by rename.
            QVERIFY(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(db->path).constData()) ==
                    0);
        }

        rs.Fields(QStringLiteral("Pwd")).setValue(QStringLiteral("mine"));
        // Update may start while the path is still empty, with the thread's rename happening
        // during it.
        const QString got = errorOf([&] { rs.Update(); });
        if (renamer.joinable())
            renamer.join();
        if (error == QLatin1String("could not find"))
            error = data::ErrorText::couldNotFindFile(db->path);
        QCOMPARE(got, error.isEmpty() ? QStringLiteral("<no error>") : error);
        // The held file must hash the same as before the swap.
        QCOMPARE(fileHash(replaced), replacedBytes);
        // Only with the same key can the file at the path be opened with db->password, so the
        // other cases stop here.
        if (successor != QLatin1String("same key"))
            return;
        data::Connection now;
        now.Open(db->connectionString());
        Recordset fresh;
        fresh.Open(QStringLiteral("Select * from Notes"), now);
        fresh.setFilter(gamma);
        QCOMPARE(fresh.Fields(QStringLiteral("Pwd")).Value().toString(), pwd);
        QCOMPARE(fresh.Fields(QStringLiteral("Note")).Value().toString(), note);
        // A whole read on the old connection now reads the file at the path too.
        Recordset again;
        // cn was opened before the swap, yet a whole-table read through it must show the copy's
        // Note.
        again.Open(QStringLiteral("Select * from Notes"), cn);
        again.setFilter(gamma);
        QCOMPARE(again.Fields(QStringLiteral("Note")).Value().toString(), note);
    }

    void nullEmptyAndActualSize_data() {
        QTest::addColumn<QVariant>("written");
        QTest::addColumn<bool>("readsNull");
        QTest::addColumn<qint64>("size");
        // A Null reads back Null with size 0.
        QTest::newRow("Null") << QVariant() << true << qint64(0);
        // Empty text also has size 0 but must read back as not Null.
        QTest::newRow("empty text") << QVariant(QString(QLatin1String(""))) << false << qint64(0);
        QTest::newRow("text") << QVariant(QStringLiteral("note")) << false << qint64(4);
        QTest::newRow("long text") << QVariant(QString(100000, QLatin1Char('x'))) << false << qint64(100000);
    }
    void nullEmptyAndActualSize() {
        QFETCH(QVariant, written);
        QFETCH(bool, readsNull);
        QFETCH(qint64, size);
        {
            Recordset rs;
            rs.Open(QStringLiteral("Select * from Notes"), cn);
            // The row current after Open is first given "something", so every case overwrites a
            // non-Null value.
            rs.Fields(QStringLiteral("Note")).setValue(QStringLiteral("something"));
            rs.Update();
            // The same row is written again with the case's value. The fresh recordset below reads
            // the row current after its own Open.
            rs.Fields(QStringLiteral("Note")).setValue(written);
            rs.Update();
        }
        Recordset rs;
        rs.Open(QStringLiteral("Select * from Notes"), cn);
        const data::Field note = rs.Fields(QStringLiteral("Note"));
        QCOMPARE(note.Value().isNull(), readsNull);
        // ActualSize must be 4 for "note" and the full 100000 for the long text.
        QCOMPARE(note.ActualSize(), size);
        if (!readsNull)
            QCOMPARE(note.Value().toString(), written.toString());
    }

    // Every kind of value a column holds reads back with its type and value: added, edited in place
    // (another column of its row changed) and read again from the file.
    void valuesKeepTheirKind_data() {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("written");
        QTest::newRow("Null text") << QStringLiteral("Note") << QVariant();
        QTest::newRow("empty text") << QStringLiteral("Note") << QVariant(QString(QLatin1String("")));
        QTest::newRow("accented text") << QStringLiteral("Note") << QVariant(QStringLiteral("café 文字 ü"));
        // The 300000- and 2200000-character texts must come back whole, with the same type.
        QTest::newRow("text longer than a chunk")
            << QStringLiteral("Note") << QVariant(QString(300000, QLatin1Char('y')));
        QTest::newRow("text too long for a cell")
            << QStringLiteral("Note") << QVariant(QString(2200000, QLatin1Char('z')));
        QTest::newRow("negative number") << QStringLiteral("pFrmTxt") << QVariant(-5);
        // pFrmTxt must keep both -5 and 2147483647, the largest 32-bit int, as int.
        QTest::newRow("large number") << QStringLiteral("pFrmTxt") << QVariant(2147483647);
        QTest::newRow("Null number") << QStringLiteral("pFrmTxt") << QVariant();
        QTest::newRow("yes") << QStringLiteral("pSubmit") << QVariant(true);
        QTest::newRow("no") << QStringLiteral("pSubmit") << QVariant(false);
        // A date with a time to the second must keep its time.
        QTest::newRow("date") << QStringLiteral("Date")
                              << QVariant(QDateTime(QDate(2010, 3, 4), QTime(5, 6, 7)));
        // The explicit length of 7 keeps the embedded zero byte, and all seven bytes must read
        // back.
        QTest::newRow("blob") << QStringLiteral("Photo") << QVariant(QByteArray("\0\1blob\xff", 7));
    }
    void valuesKeepTheirKind() {
        QFETCH(QString, column);
        QFETCH(QVariant, written);
        // A written value must read back with the same type id and value. A written Null must read
        // back invalid.
        const auto same = [&](const QVariant& read) {
            if (written.isValid())
                return read.typeId() == written.typeId() && read == written;
            return !read.isValid();
        };
        int id = 0;
        {
            Recordset rs;
            rs.Open(QStringLiteral("Select * from Notes"), cn);
            rs.AddNew();
            rs.Fields(QStringLiteral("Description")).setValue(QStringLiteral("kinds"));
            // The value is set on a new row and saved with Update.
            rs.Fields(column).setValue(written);
            rs.Update();
            id = rs.Fields(QStringLiteral("ID")).Value().toInt();
            // The value is checked right after Update, again while Category has a pending edit,
            // after that edit is saved, and after a sort on the column plus a Find by ID.
            QVERIFY(same(rs.Fields(column).Value()));
            rs.Fields(QStringLiteral("Category")).setValue(QStringLiteral("Notes"));
            QVERIFY(same(rs.Fields(column).Value()));
            rs.Update();
            QVERIFY(same(rs.Fields(column).Value()));
            rs.setSort(column); // the sort reads every kind too
            // Find by ID brings back the new row, wherever the sort placed it.
            rs.Find(QStringLiteral("ID=%1").arg(id));
            QVERIFY(!rs.Eof());
            QVERIFY(same(rs.Fields(column).Value()));
        }
        Recordset rs;
        rs.Open(QStringLiteral("Select * from Notes"), cn);
        // The last read goes through a fresh recordset on the file, filtered to the new ID.
        rs.setFilter(QStringLiteral("ID=%1").arg(id));
        QCOMPARE(rs.RecordCount(), 1);
        QVERIFY(same(rs.Fields(column).Value()));
        QCOMPARE(rs.Fields(QStringLiteral("Category")).Value().toString(), QStringLiteral("Notes"));
    }

    void columnPositions() {
        Recordset rs;
        rs.Open(QStringLiteral("Select * from FrmFill"), cn);
        // FrmFill has 35 columns, at positions 0 to 34. Position 0 isn't checked here.
        QCOMPARE(rs.FieldCount(), 35);
        QCOMPARE(rs.Fields(1).Name(), QStringLiteral("pTitle"));
        // Positions 2k and 2k+1 hold the label and Field k for k = 1..16, for example 18 and 19
        // for k = 9. The labels for 8 and 9 are spelt LabelFiel8 and LabelFiel9.
        for (int k = 1; k <= 16; ++k) {
            const QString label = (k == 8 || k == 9) ? QStringLiteral("LabelFiel%1").arg(k)
                                                     : QStringLiteral("LabelField%1").arg(k);
            QCOMPARE(rs.Fields(2 * k).Name(), label);
            QCOMPARE(rs.Fields(2 * k + 1).Name(), QStringLiteral("Field%1").arg(k));
        }
        QCOMPARE(rs.Fields(34).Name(), QStringLiteral("ALRecID"));

        // Positions reach the same storage as names.
        rs.AddNew();
        // Position 16 is 2 × 8, the label LabelFiel8. Position 19 is 2 × 9 + 1, which is Field9.
        rs.Fields(16).setValue(QStringLiteral("Country"));
        rs.Fields(19).setValue(QStringLiteral("value 9"));
        rs.Update();
        QCOMPARE(rs.Fields(QStringLiteral("LabelFiel8")).Value().toString(), QStringLiteral("Country"));
        QCOMPARE(rs.Fields(QStringLiteral("Field9")).Value().toString(), QStringLiteral("value 9"));
        // 35 is past the end, and LabelField8 is not a column name, so both raise ItemNotFound.
        QCOMPARE(errorOf([&] { rs.Fields(35); }), data::ErrorText::ItemNotFound);
        QCOMPARE(errorOf([&] { rs.Fields(QStringLiteral("LabelField8")); }), data::ErrorText::ItemNotFound);
    }

    void tooLongValueLosesNothingElse() {
        Recordset rs;
        rs.Open(QStringLiteral("Select * from Notes"), cn);
        rs.setFilter(QStringLiteral("Description='gamma'"));
        // Link is edited first, and the failed set on UserID must not throw this pending edit
        // away.
        rs.Fields(QStringLiteral("Link")).setValue(QStringLiteral("kept"));
        // 51 characters are too many for UserID. setValue itself raises FieldTooSmall, before any
        // Update.
        QCOMPARE(
            errorOf([&] { rs.Fields(QStringLiteral("UserID")).setValue(QString(51, QLatin1Char('u'))); }),
            data::ErrorText::FieldTooSmall);
        rs.Fields(QStringLiteral("Pwd")).setValue(QString(50, QLatin1Char('p'))); // the limit itself fits
        rs.Update();

        Recordset check;
        check.Open(QStringLiteral("Select * from Notes"), cn);
        check.setFilter(QStringLiteral("Description='gamma'"));
        QCOMPARE(check.Fields(QStringLiteral("Link")).Value().toString(), QStringLiteral("kept"));
        // The rejected value was never stored, so UserID is still Null.
        QVERIFY(check.Fields(QStringLiteral("UserID")).Value().isNull());
        QCOMPARE(check.Fields(QStringLiteral("Pwd")).ActualSize(), qint64(50));
    }

    void closedConnectionClosesRecordsets() {
        Recordset rs;
        rs.Open(QStringLiteral("Select * from Notes"), cn);
        QCOMPARE(rs.State(), int(Recordset::adStateOpen));
        // Closing the connection must close every recordset opened on it.
        cn.Close();
        QCOMPARE(cn.State(), int(data::Connection::adStateClosed));
        QCOMPARE(rs.State(), int(Recordset::adStateClosed));
        QCOMPARE(errorOf([&] { rs.MoveFirst(); }), data::ErrorText::ObjectClosed);
        // Opening through the closed connection raises ObjectClosed too.
        QCOMPARE(errorOf([&] { rs.Open(QStringLiteral("Select * from Notes"), cn); }),
                 data::ErrorText::ObjectClosed);
    }

    // A row with a high ID (typed in elsewhere, or left by an import) must not make every open of the
    // table take memory by that ID: 17 rows open within a memory limit far below what one cell per ID
    // would take.
    void highIdOpensByRowCount() {
        constexpr int HighId = 1000000;
        {
            Recordset rs;
            rs.Open(QStringLiteral("Select * from Notes"), cn);
            // The table is topped up from the 7 fixture rows to 16, named note 07 to note 15 with
            // two-digit numbers.
            for (int i = int(ids.size()); i < 16; ++i)
                ids << addNote(rs, QStringLiteral("note %1").arg(i, 2, 10, QLatin1Char('0')),
                               QStringLiteral("Notes"));
        }
        // The far row is inserted by SQL with an explicit ID rather than through AddNew, so IDs
        // jump from the last one to 1000000.
        data::SqliteDb(db->path, db->password)
            .exec(QStringLiteral("INSERT INTO Notes (ID, Description, Category) VALUES (%1, 'far', 'Links')")
                      .arg(HighId));
        // The high ID is the largest, so it comes last in table order.
        ids << HighId;

        // Reads every row in ID order; false when a row differs from what was written.
        const auto readsBack = [this](const data::Connection& connection) {
            Recordset rs;
            rs.Open(QStringLiteral("Select * from Notes"), connection);
            if (rs.RecordCount() != 17)
                return false;
            for (int i = 0; i < 17; ++i) {
                rs.setAbsolutePosition(i + 1);
                if (rs.Fields(QStringLiteral("ID")).Value().toInt() != ids[i])
                    return false;
            }
            // The high row must also be found by a filter on its ID.
            rs.setFilter(QStringLiteral("ID=%1").arg(HighId));
            return rs.RecordCount() == 1 &&
                   rs.Fields(QStringLiteral("Description")).Value().toString() == QLatin1String("far");
        };
        // The check runs first in this process, with no limit, so a failure in the child points at
        // memory rather than data.
        QVERIFY(readsBack(cn));

        // The limit applies to a child process, so this one keeps its memory.
        QFile statm(QStringLiteral("/proc/self/statm"));
        QVERIFY(statm.open(QIODevice::ReadOnly));
        // The first field of /proc/self/statm is the total mapped size in pages. Multiplied by the
        // page size it gives bytes.
        const qint64 mapped = statm.readAll().split(' ').value(0).toLongLong() * sysconf(_SC_PAGESIZE);
        QVERIFY(mapped > 0);
        const QString connection = db->connectionString();
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // The child may map 256 MiB (256 << 20 = 268435456 bytes) beyond what this process
            // held at the fork.
            const rlim_t limit = rlim_t(mapped + (256 << 20));
            const rlimit rl{limit, limit};
            int code = 3;
            // RLIMIT_AS caps the address space, so an allocation past it fails and operator new
            // throws std::bad_alloc.
            if (setrlimit(RLIMIT_AS, &rl) == 0) {
                try {
                    // The child opens its own connection instead of using cn.
                    data::Connection second;
                    second.Open(connection);
                    code = readsBack(second) ? 0 : 1;
                } catch (const std::bad_alloc&) {
                    code = 2;
                } catch (...) {
                    code = 4;
                }
            }
            // _exit leaves without running the parent's destructors and exit handlers in the
            // child.
            _exit(code);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        // The child must end by exiting, not by a signal.
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0); // 2: out of memory, 1: wrong rows, 3: no limit set, 4: error
    }

    void randomChangesMatchAModel_data() {
        QTest::addColumn<uint>("start"); // of the random numbers
        QTest::newRow("run 1") << 1u;
        QTest::newRow("run 2") << 2u;
        QTest::newRow("run 3") << 3u;
    }
    // Rows across more than one block, texts of every kind in a few columns (Null, empty, short, long with
    // shared beginnings, not ASCII), numbers and Yes/No with Nulls: random edits, additions, deletions,
    // sorts and filters, with every visible row and value checked against a plain model, and the file
    // read back at the end.
    void randomChangesMatchAModel() {
        QFETCH(uint, start);
        // A fixed seed per data row makes each run replay the same choices.
        std::mt19937 rng(start);
        // Picks a number from 0 to n - 1.
        const auto pick = [&rng](int n) { return int(rng() % uint(n)); };
        const QStringList columns = {QStringLiteral("Description"), QStringLiteral("Category"),
                                     QStringLiteral("Phone"), QStringLiteral("pFrmTxt"),
                                     QStringLiteral("pSubmit")};
        // Categories are Null one time in five, else Links or Notes. Other texts pick one of nine
        // kinds, each carrying a number from 0 to 999.
        const auto randomText = [&](bool category) -> QVariant {
            if (category)
                return pick(5) == 0 ? QVariant()
                                    : QVariant(pick(2) ? QStringLiteral("Links") : QStringLiteral("Notes"));
            const int n = pick(1000);
            switch (pick(9)) {
            case 0:
                return QVariant();
            case 1:
                // Empty text, not Null.
                return QString(QLatin1StringView(""));
            case 2:
                return QStringLiteral("alpha %1").arg(n);
            case 3:
                return QStringLiteral("Alpha %1").arg(n);
            case 4:
                // Long shared beginnings force the comparison past the first letters.
                return QStringLiteral("a shared long beginning, then %1").arg(n);
            case 5:
                return QStringLiteral("A SHARED LONG BEGINNING, THEN %1").arg(n);
            case 6:
                return QStringLiteral("Café crème %1").arg(n);
            case 7:
                // An uppercase accented letter plus an emoji beyond U+FFFF.
                return QStringLiteral("CAFÉ %1 \U0001F600").arg(n);
            default:
                return QStringLiteral("cafe %1").arg(n);
            }
        };
        // Columns 0 to 2 are texts, with 1 being Category. Column 3 (pFrmTxt) gets -5 to 5 and
        // column 4 (pSubmit) Yes or No, each Null one time in four.
        const auto randomValue = [&](int column) -> QVariant {
            if (column <= 2)
                return randomText(column == 1);
            if (pick(4) == 0)
                return QVariant();
            return column == 3 ? QVariant(pick(11) - 5) : QVariant(pick(2) == 0);
        };

        struct Row {
            int id;
            QList<QVariant> values; // by `columns`
        };
        QList<Row> model; // in ID order
        {
            // The model starts from the fixture as the Recordset reads it, so its values match
            // exactly.
            Recordset rs;
            rs.Open(QStringLiteral("Select * from Notes"), cn);
            for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
                Row row{rs.Fields(QStringLiteral("ID")).Value().toInt(), {}};
                for (const QString& c : columns)
                    row.values.append(rs.Fields(c).Value());
                model.append(row);
            }
        }
        {
            data::SqliteDb file(db->path, db->password);
            file.exec(QStringLiteral("BEGIN"));
            data::Statement insert(file,
                                   QStringLiteral("INSERT INTO Notes (Description, Category, Phone, pFrmTxt, "
                                                  "pSubmit) VALUES (?, ?, ?, ?, ?)"),
                                   true);
            // 4500 direct inserts in one transaction. Each row's ID comes from lastInsertRowid,
            // and the model stays in rising ID order.
            for (int i = 0; i < 4500; ++i) {
                Row row{0, {}};
                for (int c = 0; c < columns.size(); ++c) {
                    // Phone stays Null in the first block, so a later value starts a block of its own.
                    row.values.append(c == 2 && i < 4200 ? QVariant() : randomValue(c));
                    insert.bind(c + 1, row.values.last());
                }
                insert.step();
                insert.reset();
                row.id = int(file.lastInsertRowid());
                model.append(row);
            }
            file.exec(QStringLiteral("COMMIT"));
        }

        // The empty sort means table order.
        const QStringList sorts = {QString(),
                                   QStringLiteral("Description"),
                                   QStringLiteral("Description DESC"),
                                   QStringLiteral("Phone"),
                                   QStringLiteral("pFrmTxt DESC"),
                                   QStringLiteral("pSubmit")};
        const QStringList filters = {QString(), QStringLiteral("Category='Links'"),
                                     QStringLiteral("Description Like '*caf*'")};
        // The current sort and filter are shared by the loop, expected() and the final check.
        QString sort;
        QString filter;
        // -1 before, 0 tie, 1 after, ascending: Null first, Yes before No, texts case-folded.
        const auto compareValues = [](const QVariant& x, const QVariant& y) {
            if (x.isNull() != y.isNull())
                return x.isNull() ? -1 : 1;
            if (x.isNull())
                return 0;
            if (x.typeId() == QMetaType::Bool)
                return int(y.toBool()) - int(x.toBool());
            // Numbers compare as numbers. As text, "-1" would sort before "-5".
            if (x.typeId() == QMetaType::Int)
                return x.toInt() < y.toInt() ? -1 : x.toInt() > y.toInt();
            const QString fx = x.toString().toCaseFolded();
            const QString fy = y.toString().toCaseFolded();
            return fx < fy ? -1 : fy < fx;
        };
        // Filters the model as the recordset should, then sorts it stably, so model order (rising
        // ID) breaks ties.
        const auto expected = [&]() {
            QList<Row> rows;
            for (const Row& r : std::as_const(model)) {
                const QVariant& category = r.values[1];
                const QVariant& description = r.values[0];
                // The Links filter drops Notes and Null categories. Like '*caf*' keeps non-Null
                // descriptions that contain "caf" in any case.
                if ((filter.startsWith(QLatin1String("Category")) &&
                     category.toString() != QLatin1String("Links")) ||
                    (filter.startsWith(QLatin1String("Description")) &&
                     (description.isNull() ||
                      !description.toString().contains(QLatin1String("caf"), Qt::CaseInsensitive))))
                    continue;
                rows.append(r);
            }
            if (!sort.isEmpty()) {
                const int column = int(columns.indexOf(sort.section(QLatin1Char(' '), 0, 0)));
                const bool desc = sort.endsWith(QLatin1String("DESC"));
                // DESC flips the test on c instead of the operands, so ties keep ID order and
                // Nulls go last.
                std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
                    const int c = compareValues(a.values[column], b.values[column]);
                    return desc ? c > 0 : c < 0;
                });
            }
            return rows;
        };
        // The visible rows, each as its ID and values, against the model.
        const auto matches = [&](Recordset& rs) {
            const QList<Row> want = expected();
            // The visible count is compared first, and a mismatch is logged with both numbers.
            if (rs.RecordCount() != want.size()) {
                qWarning("%d rows visible, %d expected", rs.RecordCount(), int(want.size()));
                return false;
            }
            int n = 0;
            // The walk leaves the recordset at EOF, so every later step sets a position before
            // using the row.
            for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext(), ++n) {
                const Row& w = want[n];
                if (rs.Fields(QStringLiteral("ID")).Value().toInt() != w.id) {
                    qWarning("row %d: ID %d, expected %d", n, rs.Fields(QStringLiteral("ID")).Value().toInt(),
                             w.id);
                    return false;
                }
                for (int c = 0; c < columns.size(); ++c) {
                    const QVariant got = rs.Fields(columns[c]).Value();
                    // Each value must agree on being Null as well as by ==.
                    if (got.isNull() != w.values[c].isNull() || got != w.values[c]) {
                        qWarning("ID %d, %s: %s, expected %s", w.id, qPrintable(columns[c]),
                                 qPrintable(got.toString()), qPrintable(w.values[c].toString()));
                        return false;
                    }
                }
            }
            return true;
        };

        Recordset rs;
        rs.Open(QStringLiteral("Select * from Notes"), cn);
        QVERIFY(matches(rs));
        for (int step = 0; step < 240; ++step) {
            // op 0–4 edits a row, 5–6 adds one, 7 deletes, 8 sets a new sort and 9 a new filter.
            // An edit with no rows visible falls through to an addition, and a deletion with none
            // falls through to a filter change.
            const int op = pick(10);
            if (op <= 4 && rs.RecordCount() > 0) { // edit a column or two of a visible row
                // A position from 1 to RecordCount picks a visible row.
                rs.setAbsolutePosition(1 + pick(rs.RecordCount()));
                const int id = rs.Fields(QStringLiteral("ID")).Value().toInt();
                // The model row is found by the ID the recordset shows.
                Row& row =
                    *std::find_if(model.begin(), model.end(), [id](const Row& r) { return r.id == id; });
                // One or two columns get new random values, mirrored in the model.
                for (int k = 0; k < 1 + pick(2); ++k) {
                    const int c = pick(int(columns.size()));
                    const QVariant v = randomValue(c);
                    rs.Fields(columns[c]).setValue(v);
                    row.values[c] = v;
                }
                // The edited row may no longer pass the filter. Reapplying the filter below takes
                // it out of view.
                rs.Update();
            } else if (op <= 6) { // a new row
                Row row{0, {}};
                // Every column of the new row is random. Its ID is read after Update, and
                // appending keeps the model in ID order while new IDs keep rising.
                rs.AddNew();
                for (int c = 0; c < columns.size(); ++c) {
                    row.values.append(randomValue(c));
                    rs.Fields(columns[c]).setValue(row.values.last());
                }
                rs.Update();
                row.id = rs.Fields(QStringLiteral("ID")).Value().toInt();
                model.append(row);
            } else if (op == 7 && rs.RecordCount() > 0) { // a deletion
                rs.setAbsolutePosition(1 + pick(rs.RecordCount()));
                const int id = rs.Fields(QStringLiteral("ID")).Value().toInt();
                // Delete alone, with no Update, and the model drops the row by its ID.
                rs.Delete();
                model.erase(
                    std::find_if(model.begin(), model.end(), [id](const Row& r) { return r.id == id; }));
            } else if (op == 8) {
                sort = sorts[pick(int(sorts.size()))];
            } else {
                filter = filters[pick(int(filters.size()))];
            }
            // Sorted and filtered anew, the rows must be exactly what the model says.
            rs.setSort(sort);
            if (filter.isEmpty())
                rs.setFilter(0);
            else
                rs.setFilter(filter);
            // Checked every eighth step and whenever the sort or filter changed, so an edit or
            // deletion is caught within eight steps.
            if (step % 8 == 0 || op >= 8)
                QVERIFY2(matches(rs), qPrintable(QStringLiteral("after step %1").arg(step)));
        }
        QVERIFY(matches(rs));
        // A new recordset with the same sort and filter reads the file, so every change must have
        // been stored.
        Recordset fresh;
        fresh.Open(QStringLiteral("Select * from Notes"), cn);
        fresh.setSort(sort);
        if (!filter.isEmpty())
            fresh.setFilter(filter);
        QVERIFY(matches(fresh));
    }

    // Thousands of rows, some texts not ASCII: every row reads back in place, after a sort and after
    // rows are added at the end.
    void largeTableReadsBackEveryRow() {
        constexpr int Rows = 9000;
        // The descriptions count down: i = 0 gives n09000 and i = 8999 gives n00001, so sorting by
        // Description reverses table order.
        const auto description = [](int i) {
            return QStringLiteral("n%1").arg(Rows - i, 5, 10, QLatin1Char('0'));
        };
        // Every seventh note, starting with i = 0, holds a non-ASCII text.
        const auto note = [](int i) {
            return i % 7 == 0 ? QStringLiteral("café %1").arg(i) : QStringLiteral("note %1").arg(i);
        };
        {
            data::SqliteDb file(db->path, db->password);
            file.exec(QStringLiteral("BEGIN"));
            data::Statement insert(
                file,
                QStringLiteral("INSERT INTO Notes (Description, Category, Note) VALUES (?, 'Notes', ?)"),
                true);
            for (int i = 0; i < Rows; ++i) {
                insert.bind(1, description(i));
                insert.bind(2, note(i));
                insert.step();
                insert.reset();
            }
            file.exec(QStringLiteral("COMMIT"));
        }
        const int fixture = int(ids.size());
        Recordset rs;
        rs.Open(QStringLiteral("Select * from Notes"), cn);
        QCOMPARE(rs.RecordCount(), fixture + Rows);
        // Table position n holds inserted row i = n - fixture - 1, so position 8 is i = 0.
        const auto rowsMatch = [&](int from, int to) { // table positions, 1-based
            for (int n = from; n <= to; ++n) {
                rs.setAbsolutePosition(n);
                const int i = n - fixture - 1;
                if (rs.Fields(QStringLiteral("Description")).Value().toString() != description(i) ||
                    rs.Fields(QStringLiteral("Note")).Value().toString() != note(i))
                    return false;
            }
            return true;
        };
        QVERIFY(rowsMatch(fixture + 1, fixture + Rows));

        // A column Null in every row so far takes a value far down the table, and keeps it.
        const auto phoneAt = [](Recordset& set, int n) {
            set.setAbsolutePosition(n);
            return set.Fields(QStringLiteral("Phone")).Value();
        };
        // Position fixture + 6000 is inserted row 5999. Its neighbours and the first inserted row
        // must stay Null.
        rs.setAbsolutePosition(fixture + 6000);
        rs.Fields(QStringLiteral("Phone")).setValue(QStringLiteral("555 0100"));
        rs.Update();
        QCOMPARE(phoneAt(rs, fixture + 6000), QVariant(QStringLiteral("555 0100")));
        QVERIFY(phoneAt(rs, fixture + 5999).isNull());
        QVERIFY(phoneAt(rs, fixture + 6001).isNull());
        QVERIFY(phoneAt(rs, fixture + 1).isNull());
        {
            // A fresh recordset reads the Phone value back from the file.
            Recordset fresh;
            fresh.Open(QStringLiteral("Select * from Notes"), cn);
            QCOMPARE(phoneAt(fresh, fixture + 6000), QVariant(QStringLiteral("555 0100")));
            QVERIFY(phoneAt(fresh, fixture + 6001).isNull());
        }
        QVERIFY(rowsMatch(fixture + 1, fixture + Rows));

        rs.setSort(QStringLiteral("Description"));
        rs.setAbsolutePosition(7); // after the fixture's Null and its five texts before "n"
        // With 7 fixture rows, position 7 is n00001 (i = 8999) and position 9006 is n09000 (i =
        // 0). O'Brien follows at 9007, since o sorts after n.
        QCOMPARE(rs.Fields(QStringLiteral("Description")).Value().toString(), description(Rows - 1));
        rs.setAbsolutePosition(fixture + Rows - 1);
        QCOMPARE(rs.Fields(QStringLiteral("Description")).Value().toString(), description(0));
        // An empty sort returns table order, so the added rows can be checked by position at the
        // end.
        rs.setSort(QString());

        // 300 more rows go in through AddNew, each saved before the next. The same helpers give
        // their texts for i from 9000 on.
        for (int i = Rows; i < Rows + 300; ++i) {
            rs.AddNew();
            rs.Fields(QStringLiteral("Description")).setValue(description(i));
            rs.Fields(QStringLiteral("Category")).setValue(QStringLiteral("Notes"));
            rs.Fields(QStringLiteral("Note")).setValue(note(i));
            rs.Update();
        }
        QVERIFY(rowsMatch(fixture + 1, fixture + Rows + 300));
        Recordset again;
        again.Open(QStringLiteral("Select * from Notes"), cn);
        // A new recordset must count all the rows, old and added.
        QCOMPARE(again.RecordCount(), fixture + Rows + 300);
    }

    void openRejectsOtherStatements_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("error");
        // An unknown table is refused, and the message names it.
        QTest::newRow("unknown table") << "Select * from Nope"
                                       << "'Nope'";
        // A column list instead of * is refused with a message that contains Only.
        QTest::newRow("other SQL") << "Select Description from Notes"
                                   << "Only";
        // A second statement after a semicolon is refused the same way.
        QTest::newRow("injection") << "Select * from Notes; drop table Notes"
                                   << "Only";
    }
    void openRejectsOtherStatements() {
        QFETCH(QString, source);
        QFETCH(QString, error);
        Recordset rs;
        QVERIFY(errorOf([&] { rs.Open(source, cn); }).contains(error));
        Recordset notes;
        notes.Open(QStringLiteral("Select * from Notes"), cn);
        // Notes still holds its seven rows, so no refused source changed the table.
        QCOMPARE(notes.RecordCount(), 7);
    }
};

// Runs the tests with a QCoreApplication and no GUI. The included moc output supplies the Q_OBJECT
// code for a class declared in a .cpp file.
QTEST_GUILESS_MAIN(TestRecordset)
#include "tst_recordset.moc"
