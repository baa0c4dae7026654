/*
 * Tests merging one encrypted database file into another. It covers the version vectors that order
 * row versions, Merge::mergeInto and its report counts, the refusal of files it cannot merge, and
 * the side tables SyncRows and SyncDeleted that tracked writes fill. Edits go through the
 * program's own Connection and Recordset as a named replica with a test clock, so they are tracked
 * as a window's edits would be. Results are compared through records, a sorted user-level listing
 * of a file. Replica::setId and the test clock are shared static state: edit sets both at its
 * start and clears the clock at its end.
 */
#include "TestDb.h"
#include "Version.h"
#include "data/DBEngine.h"
#include "data/Maintenance.h"
#include "data/Merge.h"
#include "data/Replica.h"
#include "data/SqliteDb.h"
#include "data/Tracking.h"
#include "data/VersionVector.h"
#include "support/RawDatabase.h"

#include <QFile>
#include <QRegularExpression>

using data::Merge;
using data::MergeReport;
using data::Recordset;
using data::VersionVector;

namespace {

// Every file in these tests is opened with this key. The refusal test passes another text to get
// the wrong-key error.
const QString Key = QStringLiteral("271828182845");
// 2024-03-01 12:00 UTC: every side's clock starts there, plus its own offset.
constexpr qint64 ClockStart = 1709294400000;
constexpr qint64 Minute = 60 * 1000;
constexpr qint64 Hour = 60 * Minute;

// FrmFill rows are found by their title; rows of every other table by Description.
QString keyColumn(const QString& table) {
    return table == QLatin1String("FrmFill") ? QStringLiteral("pTitle") : QStringLiteral("Description");
}

// Scans Notes for the first row with that description and returns its ID. It returns 0 when no row
// matches, and edit then writes 0 as the link.
int noteId(data::Connection& cn, const QString& description) {
    Recordset rs;
    rs.Open(QStringLiteral("Select * from Notes"), cn);
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
        if (rs.Fields(QStringLiteral("Description")).Value().toString() == description)
            return rs.Fields(QStringLiteral("ID")).Value().toInt();
    return 0;
}

// Edits "verb|table|description|column=value|...", as a window makes them: through a connection of
// the program, as the given replica with its own clock. The settings row is named by an empty
// description; "column->description" links to the record with that description.
void edit(const QString& path, const QByteArray& replica, qint64 clockOffset, const QStringList& edits) {
    // Sets the replica whose entry each tracked write bumps, as trackedWritesOnly sees in
    // "aaaaaaaaaaaaaaaa:1".
    data::Replica::setId(replica);
    qint64 tick = 0;
    // Each clock read returns one second more than the last. With a one-minute offset, the reads
    // give ClockStart + 60000, then ClockStart + 61000, and so on. tick is a local captured by
    // reference, which is why the clock is cleared before edit returns.
    data::Tracking::setClockForTesting([&] { return ClockStart + clockOffset + tick++ * 1000; });
    data::Connection cn;
    cn.Open(connectionStringFor(path, Key));
    for (const QString& e : edits) {
        // parts[0] is the verb, parts[1] the table, parts[2] the key description and the rest the
        // assignments, so every edit string needs at least three parts.
        const QStringList parts = e.split(QLatin1Char('|'));
        const QString verb = parts[0];
        const QString table = parts[1];
        Recordset rs;
        rs.Open(QStringLiteral("Select * from ") + table, cn);
        if (verb == QLatin1String("add")) {
            rs.AddNew();
            rs.Fields(keyColumn(table)).setValue(parts[2]);
        } else {
            rs.MoveFirst();
            // With an empty key the loop does not run, and the first row is the one edited.
            while (!parts[2].isEmpty() && rs.Fields(keyColumn(table)).Value().toString() != parts[2])
                rs.MoveNext();
            QVERIFY2(!rs.Eof(), qPrintable(e));
            if (verb == QLatin1String("delete")) {
                // A deletion skips the assignments and Update.
                rs.Delete();
                continue;
            }
        }
        for (const QString& assignment : parts.mid(3)) {
            // "Column->Description" writes the ID of the note with that description; link > 0
            // requires a column name before the arrow. Otherwise the text before the first '=' is
            // the column and everything after it is the value, so "Pwd=a=b" sets Pwd to "a=b".
            if (const qsizetype link = assignment.indexOf(QLatin1String("->")); link > 0)
                rs.Fields(assignment.left(link)).setValue(noteId(cn, assignment.mid(link + 2)));
            else
                rs.Fields(assignment.section(QLatin1Char('='), 0, 0))
                    .setValue(assignment.section(QLatin1Char('='), 1));
        }
        // Writes the added or changed row once all its fields are set.
        rs.Update();
    }
    data::Tracking::setClockForTesting({});
}

// What a user sees of a file, a line per row: descriptions, a few fields, links by the description of
// the record they point at, and the settings row.
QStringList records(const QString& path) {
    data::Connection cn;
    cn.Open(connectionStringFor(path, Key));
    QHash<int, QString> notes;
    QStringList out;
    // Null fields appear as "-", so an unset field differs from an empty text.
    const auto text = [](Recordset& rs, const char* column) {
        const QVariant v = rs.Fields(QLatin1String(column)).Value();
        return v.isNull() ? QStringLiteral("-") : v.toString();
    };
    const auto rows = [&](const QString& table, const std::function<QString(Recordset&)>& line) {
        Recordset rs;
        rs.Open(QStringLiteral("Select * from ") + table, cn);
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
            out.append(table + QLatin1Char('|') + line(rs));
    };
    // Notes must be listed first, because they fill the ID map that the FrmFill lines use to show
    // links by description.
    rows(QStringLiteral("Notes"), [&](Recordset& rs) -> QString {
        notes.insert(rs.Fields(QStringLiteral("ID")).Value().toInt(), text(rs, "Description"));
        return QStringList{text(rs, "Description"), text(rs, "Category"), text(rs, "Pwd")}.join(
            QLatin1Char('|'));
    });
    rows(QStringLiteral("FrmFill"), [&](Recordset& rs) -> QString {
        const QVariant link = rs.Fields(QStringLiteral("ALRecID")).Value();
        // A null link shows "-" and a link to an ID not among the notes shows "?", so a link left
        // on a missing note shows up in the comparison.
        return text(rs, "pTitle") + QStringLiteral("|->") +
               (link.isNull() ? QStringLiteral("-") : notes.value(link.toInt(), QStringLiteral("?")));
    });
    rows(QStringLiteral("SubCategory"), [&](Recordset& rs) -> QString {
        return QStringList{text(rs, "Description"), text(rs, "Categ")}.join(QLatin1Char('|'));
    });
    // These tables are compared by description alone.
    for (const char* table : {"Categories", "FrmFillFldsLbls", "Reminders"})
        rows(QLatin1String(table), [&](Recordset& rs) -> QString { return text(rs, "Description"); });
    Recordset settings;
    settings.Open(QStringLiteral("Select * from Options"), cn);
    // Only the first settings row is listed. The row count is listed on its own line, so a merge
    // that added a second settings row would change the output.
    settings.MoveFirst();
    out.append(
        QStringLiteral("Options|") +
        QStringList{text(settings, "Options1"), text(settings, "Options2"), text(settings, "Options8")}.join(
            QLatin1Char('|')));
    out.append(QStringLiteral("Options rows %1").arg(settings.RecordCount()));
    // Sorted, so the order of rows in the file does not matter.
    out.sort();
    return out;
}

// The time in a kept version's description depends on the clocks; what it says does not.
QStringList withoutTimes(QStringList lines) {
    // Cuts the date and time from the suffix a kept second version gets: " (changed elsewhere", a
    // date, a time and ")" becomes " (changed elsewhere)". The list is sorted again because the
    // shorter lines may order differently.
    static const QRegularExpression time(
        QStringLiteral(" \\(changed elsewhere \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d\\)"));
    for (QString& line : lines)
        line.replace(time, QStringLiteral(" (changed elsewhere)"));
    lines.sort();
    return lines;
}

// The report's counts in the order the merge_data rows give them.
QList<int> counts(const MergeReport& r) {
    return {r.added, r.changed, r.deleted, r.keptTwice};
}

// The file as a program before the side tables made it.
void makeOlderForm(const QString& path) {
    // Dropping both side tables leaves a file with no tracking of its rows.
    QCOMPARE(rawExec(path, Key, QStringLiteral("DROP TABLE SyncRows; DROP TABLE SyncDeleted;")), QString());
}

// Counts rows through a raw SqliteDb rather than the program's Connection. It returns -1 when the
// statement yields no row.
qint64 rowCount(const QString& path, const QString& table) {
    data::SqliteDb db(path, Key);
    data::Statement st(db, QStringLiteral("SELECT count(*) FROM ") + table, false);
    return st.step() ? st.int64(0) : -1;
}

} // namespace

class TestMerge : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A version vector is written as "replica:counter" pairs joined by commas, and an empty text
    // means untracked. Each row gives two vectors, their expected order, and their merge: the
    // larger counter per replica, as "r1:2,r2:1" with "r1:1,r2:2" gives "r1:2,r2:2". A replica
    // only one side knows is kept as it is.
    void versions_data() {
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::addColumn<int>("order");
        QTest::addColumn<QByteArray>("merged");
        QTest::newRow("both untracked")
            << QByteArray() << QByteArray() << int(VersionVector::Order::Equal) << QByteArray();
        QTest::newRow("any change beats none") << QByteArray("r1:1") << QByteArray()
                                               << int(VersionVector::Order::FirstNewer) << QByteArray("r1:1");
        QTest::newRow("later change of one replica")
            << QByteArray("r1:1,r2:3") << QByteArray("r1:1,r2:4") << int(VersionVector::Order::SecondNewer)
            << QByteArray("r1:1,r2:4");
        QTest::newRow("each has a change the other lacks")
            << QByteArray("r1:2,r2:1") << QByteArray("r1:1,r2:2") << int(VersionVector::Order::Concurrent)
            << QByteArray("r1:2,r2:2");
        QTest::newRow("a replica only one knows")
            << QByteArray("r1:1") << QByteArray("r2:1") << int(VersionVector::Order::Concurrent)
            << QByteArray("r1:1,r2:1");
        QTest::newRow("same text") << QByteArray("a:1,b:2") << QByteArray("a:1,b:2")
                                   << int(VersionVector::Order::Equal) << QByteArray("a:1,b:2");
    }
    // Checks compare, merged in both argument orders, and that parse followed by text returns the
    // input. Bumping a replica the vector lacks ("r9") must still make it newer than itself.
    void versions() {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(int, order);
        QFETCH(QByteArray, merged);
        const VersionVector va = VersionVector::parse(a);
        const VersionVector vb = VersionVector::parse(b);
        QCOMPARE(int(VersionVector::compare(va, vb)), order);
        QCOMPARE(VersionVector::merged(va, vb).text(), merged);
        QCOMPARE(VersionVector::merged(vb, va).text(), merged);
        QCOMPARE(va.text(), a);
        QCOMPARE(int(VersionVector::compare(va.bumped("r9"), va)), int(VersionVector::Order::FirstNewer));
    }

    // Each row gives the files' form, A's clock offset, each side's edit strings, and the expected
    // result. The result is the base records minus "gone" plus "added", with the report counts and
    // whether A's file was written.
    void merge_data() {
        QTest::addColumn<QString>("form");
        QTest::addColumn<qint64>("aClock"); // side A's clock offset; B's runs a minute after the base
        QTest::addColumn<QStringList>("aEdits");
        QTest::addColumn<QStringList>("bEdits");
        QTest::addColumn<QStringList>("gone");  // rows of the base the merged file no longer has
        QTest::addColumn<QStringList>("added"); // and the rows it has besides
        QTest::addColumn<QList<int>>("report"); // added, changed, deleted, kept twice
        QTest::addColumn<bool>("writes");

        const QString gmail = QStringLiteral("Notes|Gmail|Accounts|YourPwd");
        const QString yahoo = QStringLiteral("Notes|Yahoo Mail|Accounts|YourPwd");
        const QString current = QStringLiteral("current");
        QTest::newRow("different records")
            << current << qint64(0) << QStringList{"edit|Notes|Gmail|Pwd=a"}
            << QStringList{"edit|Notes|Yahoo Mail|Pwd=b"} << QStringList{gmail, yahoo}
            << QStringList{"Notes|Gmail|Accounts|a", "Notes|Yahoo Mail|Accounts|b"} << QList<int>{0, 1, 0, 0}
            << true;
        // Both sides set Pwd on the same note. B's clock runs a minute ahead of A's zero offset,
        // so B's value keeps the name and A's is kept as a renamed copy: one change and one kept
        // twice.
        QTest::newRow("same field on both sides: both kept")
            << current << qint64(0) << QStringList{"edit|Notes|Gmail|Pwd=a"}
            << QStringList{"edit|Notes|Gmail|Pwd=b"} << QStringList{gmail}
            << QStringList{"Notes|Gmail|Accounts|b", "Notes|Gmail (changed elsewhere)|Accounts|a"}
            << QList<int>{0, 1, 0, 1} << true;
        // Identical edits count nothing, yet A's file is still written.
        QTest::newRow("same change on both sides: kept once")
            << current << qint64(0) << QStringList{"edit|Notes|Gmail|Pwd=x"}
            << QStringList{"edit|Notes|Gmail|Pwd=x"} << QStringList{gmail}
            << QStringList{"Notes|Gmail|Accounts|x"} << QList<int>{0, 0, 0, 0} << true;
        QTest::newRow("changed by the other side only")
            << current << qint64(0) << QStringList() << QStringList{"edit|Notes|Gmail|Pwd=b|Category=Mail"}
            << QStringList{gmail} << QStringList{"Notes|Gmail|Mail|b"} << QList<int>{0, 1, 0, 0} << true;
        // Only A changed, so there is nothing to take and the file is not written.
        QTest::newRow("changed by this side only")
            << current << qint64(0) << QStringList{"edit|Notes|Gmail|Pwd=a"} << QStringList()
            << QStringList{gmail} << QStringList{"Notes|Gmail|Accounts|a"} << QList<int>{0, 0, 0, 0} << false;
        QTest::newRow("deleted on the other side")
            << current << qint64(0) << QStringList() << QStringList{"delete|Notes|Yahoo Mail"}
            << QStringList{yahoo} << QStringList() << QList<int>{0, 0, 1, 0} << true;
        QTest::newRow("deleted on this side")
            << current << qint64(0) << QStringList{"delete|Notes|Yahoo Mail"} << QStringList()
            << QStringList{yahoo} << QStringList() << QList<int>{0, 0, 0, 0} << false;
        // The deletion is not applied, no count rises, and the file is still written.
        QTest::newRow("deleted there, edited here: the edit survives")
            << current << qint64(0) << QStringList{"edit|Notes|Yahoo Mail|Pwd=a"}
            << QStringList{"delete|Notes|Yahoo Mail"} << QStringList{yahoo}
            << QStringList{"Notes|Yahoo Mail|Accounts|a"} << QList<int>{0, 0, 0, 0} << true;
        // A deleted the note and B edited it: B's version comes back and counts as added.
        QTest::newRow("deleted here, edited there: the edit comes back")
            << current << qint64(0) << QStringList{"delete|Notes|Yahoo Mail"}
            << QStringList{"edit|Notes|Yahoo Mail|Pwd=b"} << QStringList{yahoo}
            << QStringList{"Notes|Yahoo Mail|Accounts|b"} << QList<int>{1, 0, 0, 0} << true;
        // Each side adds a note; only B's counts as added to A.
        QTest::newRow("a new record on each side")
            << current << qint64(0) << QStringList{"add|Notes|Shop|Category=Links"}
            << QStringList{"add|Notes|Bank|Category=Accounts"} << QStringList()
            << QStringList{"Notes|Shop|Links|-", "Notes|Bank|Accounts|-"} << QList<int>{1, 0, 0, 0} << true;
        // The other side's new record has an ID the database gave to a record of its own.
        QTest::newRow("forms fill set linked to a new record")
            << current << qint64(0) << QStringList{"add|Notes|Shop", "add|FrmFill|Shop form|ALRecID->Shop"}
            << QStringList{"add|Notes|Bank", "add|FrmFill|Bank form|ALRecID->Bank|Field1=x",
                           "edit|FrmFillFldsLbls|City|Description=Town"}
            << QStringList{"FrmFillFldsLbls|City"}
            << QStringList{"Notes|Shop|-|-", "Notes|Bank|-|-", "FrmFill|Shop form|->Shop",
                           "FrmFill|Bank form|->Bank", "FrmFillFldsLbls|Town"}
            << QList<int>{2, 1, 0, 0} << true;
        // A's edit of News stays and A's new category is not counted. B's rename of Weather counts
        // as changed and its new Blogs as added.
        QTest::newRow("subcategories")
            << current << qint64(0)
            << QStringList{"edit|SubCategory|News|Categ=Shortcuts", "add|Categories|Games"}
            << QStringList{"edit|SubCategory|Weather|Description=Forecast",
                           "add|SubCategory|Blogs|Categ=Links"}
            << QStringList{"SubCategory|News|Links", "SubCategory|Weather|Links"}
            << QStringList{"SubCategory|News|Shortcuts", "SubCategory|Forecast|Links",
                           "SubCategory|Blogs|Links", "Categories|Games"}
            << QList<int>{1, 1, 0, 0} << true;
        // The later settings win as a whole; the version text and the master password stay the file's.
        QTest::newRow("settings row")
            << current << qint64(0) << QStringList{"edit|Options||Options8=Ctrl+Alt+A"}
            << QStringList{"edit|Options||Options8=Ctrl+Alt+B|Options1=2009.1|Options2=other hash"}
            << QStringList{"Options|" + data::Template::version() + "|-|-"}
            << QStringList{"Options|" + data::Template::version() + "|-|Ctrl+Alt+B"} << QList<int>{0, 1, 0, 0}
            << true;
        QTest::newRow("other file of the older form")
            << QStringLiteral("older other") << qint64(0) << QStringList{"edit|Notes|Gmail|Pwd=a"}
            << QStringList{"edit|Notes|Yahoo Mail|Pwd=b", "add|Notes|Bank"} << QStringList{gmail}
            << QStringList{"Notes|Gmail|Accounts|a", "Notes|Yahoo Mail|Accounts|b", "Notes|Bank|-|-"}
            << QList<int>{2, 0, 0, 0} << true;
        // Edits made without tracking cannot be told from a deletion and an addition: both versions stay.
        QTest::newRow("database of the older form")
            << QStringLiteral("older target") << qint64(0) << QStringList{"edit|Notes|Gmail|Pwd=a"}
            << QStringList{"edit|Notes|Yahoo Mail|Pwd=b", "add|Notes|Bank"} << QStringList{yahoo}
            << QStringList{"Notes|Gmail|Accounts|a", "Notes|Yahoo Mail|Accounts|b", "Notes|Bank|-|-"}
            << QList<int>{2, 1, 0, 0} << true;
        QTest::newRow("files made apart from the template")
            << QStringLiteral("fresh templates") << qint64(0) << QStringList{"edit|Notes|Gmail|Pwd=a"}
            << QStringList{"add|Notes|Bank", "delete|Reminders|Meeting"}
            << QStringList{gmail, "Reminders|Meeting"}
            << QStringList{"Notes|Gmail|Accounts|a", "Notes|Bank|-|-"} << QList<int>{1, 0, 1, 0} << true;
        // This side's clock runs three hours ahead: its earlier edit counts as the later one.
        QTest::newRow("clocks hours apart")
            << current << qint64(3 * Hour) << QStringList{"edit|Notes|Gmail|Pwd=a"}
            << QStringList{"edit|Notes|Gmail|Pwd=b"} << QStringList{gmail}
            << QStringList{"Notes|Gmail|Accounts|a", "Notes|Gmail (changed elsewhere)|Accounts|b"}
            << QList<int>{0, 0, 0, 1} << true;
    }
    void merge() {
        QFETCH(QString, form);
        QFETCH(qint64, aClock);
        QFETCH(QStringList, aEdits);
        QFETCH(QStringList, bEdits);
        QFETCH(QStringList, gone);
        QFETCH(QStringList, added);
        QFETCH(QList<int>, report);
        QFETCH(bool, writes);

        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("A.mdb"));
        const QString b = dir.filePath(QStringLiteral("B.mdb"));
        data::Template::write(a, Key);
        // B is a copy of A, unless the row wants two templates written apart.
        if (form == QLatin1String("fresh templates"))
            data::Template::write(b, Key);
        else
            QVERIFY(QFile::copy(a, b));
        if (form == QLatin1String("older target"))
            makeOlderForm(a);
        if (form == QLatin1String("older other"))
            makeOlderForm(b);

        // The expected result starts from A before any edit. A "gone" line that is not there fails
        // the test, which catches a wrong row in the data.
        QStringList expected = records(a);
        for (const QString& row : std::as_const(gone))
            QVERIFY2(expected.removeOne(row), qPrintable(row));
        expected = withoutTimes(expected + added);

        // The two sides edit as different replicas with their own clocks.
        edit(a, "aaaaaaaaaaaaaaaa", aClock, aEdits);
        edit(b, "bbbbbbbbbbbbbbbb", Minute, bEdits);
        // The other direction starts from the same two files.
        const QString a2 = dir.filePath(QStringLiteral("A2.mdb"));
        const QString b2 = dir.filePath(QStringLiteral("B2.mdb"));
        // The copies are taken after the edits, so the reverse merge starts from the same two
        // sides.
        QVERIFY(QFile::copy(a, a2) && QFile::copy(b, b2));
        const QByteArray before = fileHash(a);

        const MergeReport r = Merge::mergeInto(a, Key, b, Key);
        QCOMPARE(withoutTimes(records(a)), expected);
        QCOMPARE(counts(r), report);
        QCOMPARE(r.wrote, writes);
        // The file's bytes change exactly when the report says it wrote.
        QCOMPARE(fileHash(a) != before, writes);

        // Again: nothing left to do, and the file's bytes stay.
        const QByteArray merged = fileHash(a);
        const MergeReport again = Merge::mergeInto(a, Key, b, Key);
        QCOMPARE(counts(again), (QList<int>{0, 0, 0, 0}));
        QVERIFY(!again.wrote);
        QCOMPARE(fileHash(a), merged);

        // Merged the other way round, the other side ends with the same records; merged once more
        // with each other, neither has anything left to take.
        Merge::mergeInto(b2, Key, a2, Key);
        // B2 after merging A2 into it.
        QStringList other = records(b2);
        QStringList mine = records(a);
        // The settings row keeps each file's own version text and password.
        other.removeIf([](const QString& l) { return l.startsWith(QLatin1String("Options|")); });
        // The settings lines are dropped from both lists before the comparison.
        mine.removeIf([](const QString& l) { return l.startsWith(QLatin1String("Options|")); });
        QCOMPARE(other, mine);
        // Each direction must now find nothing to take, which shows the two files converged.
        QCOMPARE(counts(Merge::mergeInto(a, Key, b2, Key)), (QList<int>{0, 0, 0, 0}));
        QCOMPARE(counts(Merge::mergeInto(b2, Key, a, Key)), (QList<int>{0, 0, 0, 0}));
    }

    void refusesWhatItCannotMerge_data() {
        // Each row damages the other file and gives the text the error must contain and what
        // opensWith must answer. An empty text, as for damaged pages, matches any error.
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("opens"); // what Merge::opensWith says of the file
        QTest::newRow("missing file") << "missing"
                                      << "Could not find file" << false;
        QTest::newRow("damaged file") << "cut short"
                                      << "Unrecognized database format" << false;
        QTest::newRow("damaged pages") << "damaged pages"
                                       << "" << true;
        QTest::newRow("foreign schema") << "CREATE VIEW Overview AS SELECT * FROM Notes;"
                                        << "a view named 'Overview'" << false;
        QTest::newRow("wrong key") << "wrong key"
                                   << "Not a valid password." << false;
        QTest::newRow("newer version") << "UPDATE Options SET Options1 = '2999.0' WHERE ID = 1;"
                                       << "newer version of PelmoraExp" << true;
    }
    void refusesWhatItCannotMerge() {
        QFETCH(QString, damage);
        QFETCH(QString, error);
        QFETCH(bool, opens);
        TestDb db;
        const QString other = db.dir.filePath(QStringLiteral("Other.mdb"));
        QVERIFY(QFile::copy(db.path, other));
        // Gives the other side a change, an addition and a deletion, so a merge would have
        // something to write.
        edit(other, "bbbbbbbbbbbbbbbb", Minute,
             {"edit|Notes|Gmail|Pwd=b", "add|Notes|Bank", "delete|Notes|NotePad"});
        QString otherKey = Key;
        if (damage == QLatin1String("missing")) {
            QVERIFY(QFile::remove(other));
        } else if (damage == QLatin1String("wrong key")) {
            otherKey = QStringLiteral("not the key");
        } else if (damage == QLatin1String("cut short")) {
            QVERIFY(QFile::resize(other, 1500));
        } else if (damage == QLatin1String("damaged pages")) {
            QFile f(other);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // Overwrites the second half of the file with one repeated byte, keeping the first
            // half and the header in it.
            const qint64 half = f.size() / 2;
            f.seek(half);
            f.write(QByteArray(int(f.size() - half), '\x5a'));
        } else {
            QCOMPARE(rawExec(other, Key, damage), QString());
        }
        // A refused merge must leave the target byte for byte as it was.
        const QByteArray before = fileHash(db.path);
        const QString description = errorOf([&] { Merge::mergeInto(db.path, Key, other, otherKey); });
        // The test treats "<no error>" as no exception having been thrown; otherwise the expected
        // text must appear in the error.
        QVERIFY2(description != QLatin1String("<no error>") && description.contains(error),
                 qPrintable(description));
        QCOMPARE(fileHash(db.path), before);
        // Whether the schema's own pages were among the damaged ones depends on the layout.
        if (damage != QLatin1String("damaged pages"))
            QCOMPARE(Merge::opensWith(other, otherKey), opens);
    }

    // The program merges with its windows' connections open: they go on reading and writing, and their
    // writes are tracked as before.
    void mergeBesideOpenConnections() {
        TestDb db;
        const QString other = db.dir.filePath(QStringLiteral("Other.mdb"));
        QVERIFY(QFile::copy(db.path, other));
        edit(other, "bbbbbbbbbbbbbbbb", Minute, {"edit|Notes|Gmail|Pwd=b"});
        // A window's connection and recordset are open on the target, as replica
        // "aaaaaaaaaaaaaaaa", before the merge starts.
        data::Replica::setId("aaaaaaaaaaaaaaaa");
        data::Connection cn;
        cn.Open(db.connectionString());
        Recordset rs;
        rs.Open(QStringLiteral("Select * from Notes"), cn);
        // The merge takes B's single change while that connection stays open.
        QCOMPARE(Merge::mergeInto(db.path, Key, other, Key).changed, 1);
        // The recordset opened before the merge still writes after it.
        rs.MoveLast();
        rs.Fields(QStringLiteral("Pwd")).setValue(QStringLiteral("after the merge"));
        rs.Update();
        // Expects two tracked rows: the change the merge took, and the write made after it.
        QCOMPARE(rowCount(db.path, QStringLiteral("SyncRows")), 2);
        QVERIFY(records(db.path).contains(QStringLiteral("Notes|Gmail|Accounts|b")));
    }

    // Windows open, read and close their connections all the time: none of it may change the file,
    // rows without an identity yet included.
    void readingNeverWrites() {
        TestDb db;
        const QByteArray before = fileHash(db.path);
        {
            data::Connection cn;
            cn.Open(db.connectionString());
            // Reads the first field of every row in every table of the schema. It then writes back
            // the value the first row already has in its second field.
            for (const data::TableDef& t : data::schema::tables()) {
                Recordset rs;
                rs.Open(QStringLiteral("Select * from ") + t.name, cn);
                for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
                    (void)rs.Fields(0).Value();
                if (rs.RecordCount() > 0) {
                    rs.MoveFirst();
                    rs.Fields(1).setValue(rs.Fields(1).Value()); // the value it has: no write
                    rs.Update();
                }
            }
        }
        // The block has ended, so the connection is closed before the hash is taken.
        QCOMPARE(fileHash(db.path), before);
        // Checking whether the file opens must not write either.
        QVERIFY(Merge::opensWith(db.path, Key));
        QCOMPARE(fileHash(db.path), before);
    }

    // Tracked writes give rows their identity and versions; the maintenance's own connections, which
    // copy and empty whole tables, leave no trace.
    void trackedWritesOnly() {
        TestDb db;
        edit(db.path, "aaaaaaaaaaaaaaaa", 0,
             {"edit|Notes|Gmail|Pwd=a", "add|Notes|Bank", "delete|Notes|NotePad"});
        // The edit and the addition give two SyncRows rows; the deletion gives one SyncDeleted
        // row.
        QCOMPARE(rowCount(db.path, QStringLiteral("SyncRows")), 2);
        QCOMPARE(rowCount(db.path, QStringLiteral("SyncDeleted")), 1);
        {
            data::SqliteDb raw(db.path, Key);
            // The first row by RecordID carries the clock's first reading (offset 0, tick 0) and
            // one write by that replica.
            data::Statement st(raw, QStringLiteral("SELECT Changed, Version FROM SyncRows ORDER BY RecordID"),
                               false);
            QVERIFY(st.step());
            QCOMPARE(st.int64(0), ClockStart);
            QCOMPARE(st.value(1, data::ColumnType::Memo).toString(), QStringLiteral("aaaaaaaaaaaaaaaa:1"));
        }
        // A DBEngine connection empties Reminders. SyncDeleted still holds only the one earlier
        // deletion.
        auto maintenance = data::DBEngine::OpenDatabase(db.path, Key);
        maintenance->Execute(QStringLiteral("Delete * from Reminders"));
        maintenance->Close();
        QCOMPARE(rowCount(db.path, QStringLiteral("Reminders")), 0);
        QCOMPARE(rowCount(db.path, QStringLiteral("SyncDeleted")), 1);
    }

    // The version update rebuilds an earlier file on the template: afterwards it has the side tables,
    // with what they held before.
    void versionUpdateAddsSideTables_data() {
        QTest::addColumn<bool>("olderForm");
        QTest::newRow("file without the side tables") << true;
        QTest::newRow("file with tracked rows") << false;
    }
    void versionUpdateAddsSideTables() {
        QFETCH(bool, olderForm);
        TestDb db;
        // Makes one tracked edit and one tracked deletion before the side tables may be dropped.
        edit(db.path, "aaaaaaaaaaaaaaaa", 0, {"edit|Notes|Gmail|Pwd=a", "delete|Notes|NotePad"});
        if (olderForm)
            makeOlderForm(db.path);
        // An earlier version text makes the rebuild act as the version update.
        QCOMPARE(
            rawExec(db.path, Key, QStringLiteral("UPDATE Options SET Options1 = '2010.0' WHERE ID = 1;")),
            QString());
        const QStringList before = records(db.path);
        // Any report fails the test.
        QVERIFY(data::Maintenance::rebuildOnTemplate(db.dir.path(), Key,
                                                     [](const QString& e) { QFAIL(qPrintable(e)); }));
        QCOMPARE(records(db.path), before);
        data::SqliteDb rebuilt(db.path, Key);
        // The side tables exist in both cases. They hold the earlier tracked row and deletion when
        // the file had them, and are empty when it did not.
        QVERIFY(data::Tracking::hasSyncTables(rebuilt));
        QCOMPARE(rowCount(db.path, QStringLiteral("SyncRows")), olderForm ? 0 : 1);
        QCOMPARE(rowCount(db.path, QStringLiteral("SyncDeleted")), olderForm ? 0 : 1);
    }
};

// Runs the merge tests without a GUI application object.
QTEST_GUILESS_MAIN(TestMerge)
#include "tst_merge.moc"
