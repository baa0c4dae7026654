// The sets, their title list and the set shown, on a real database file, without any window.
#include "data/TestDb.h"
#include "support/RawDatabase.h"
#include "support/ReadOnlyFolder.h"
#include "windows/formsfill/InfoSets.h"

#include <QFile>
#include <QtTest>

using data::Connection;
using data::Recordset;

namespace {

// Tests InfoSets, the sorted list of sets in the FrmFill table, against a real database file and
// with no window. Each test seeds rows through its own short-lived connections and opens InfoSets
// on a separate connection. It then drives add, select, write, rename, removeShown, link and find,
// and reads the file back to check what was stored. The helpers read titles sorted by pTitle with
// the same optional ALRecID filter, fetch a whole row by its first field, and append rows
// directly. verifyInStep checks that the InfoSets title list, the recordset it exposes and a fresh
// read of the file all agree, and that the shown set's entry matches its row.
QStringList titlesOf(Recordset& rs) {
    return descriptions(rs, QStringLiteral("pTitle"));
}

// Titles read from the file in the order and with the filter the sets use.
QStringList titlesInFile(const QString& connectionString, std::optional<int> linkedTo) {
    // Opens its own connection, so the result reflects the file itself and not the recordset
    // InfoSets holds. The cursor location is set before Open because it applies to the open that
    // follows.
    Connection cn;
    cn.Open(connectionString);
    Recordset rs;
    rs.setCursorLocation(Recordset::adUseClient);
    rs.Open(QStringLiteral("Select * from FrmFill"), cn);
    rs.setSort(QStringLiteral("pTitle"));
    // With no link every row is listed; with a link such as 4, only rows whose ALRecID is 4 are
    // listed, as InfoSets::open(cn, 4) is expected to do.
    if (linkedTo)
        rs.setFilter(QStringLiteral("ALRecID=") + QString::number(*linkedTo));
    return titlesOf(rs);
}

// Scans from the first row and compares field 0 with id, then returns every field keyed by its
// name. When no row has that ID it returns an empty map, so value() gives an invalid QVariant:
// toString() is empty and isNull() is true.
QVariantMap rowById(const QString& connectionString, int id) {
    Connection cn;
    cn.Open(connectionString);
    Recordset rs;
    rs.Open(QStringLiteral("Select * from FrmFill"), cn);
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
        if (rs.Fields(0).Value().toInt() != id)
            continue;
        QVariantMap row;
        for (int i = 0; i < rs.FieldCount(); ++i)
            row.insert(rs.Fields(i).Name(), rs.Fields(i).Value());
        return row;
    }
    return {};
}

// Appends a row with only pTitle and ALRecID set; when no link is given, an invalid QVariant is
// written to ALRecID. Field 0, read back after Update, is returned, and the tests use it as the
// set's ID.
int addSet(const QString& connectionString, const QString& title, const QVariant& link = {}) {
    Connection cn;
    cn.Open(connectionString);
    Recordset rs;
    rs.Open(QStringLiteral("Select * from FrmFill"), cn);
    rs.AddNew();
    rs.Fields(QStringLiteral("pTitle")).setValue(title);
    rs.Fields(QStringLiteral("ALRecID")).setValue(link);
    rs.Update();
    return rs.Fields(0).Value().toInt();
}

} // namespace

// Each slot builds its own TestDb, whose FrmFill table starts empty, as emptyTable shows, so no
// test sees another's rows.
class TestInfoSets : public QObject {
    Q_OBJECT

private:
    // Entry n is row n + 1, both match the file, and the shown set's entry names it.
    void verifyInStep(InfoSets& sets, const QString& cs) {
        // titlesOf walks the same recordset InfoSets uses, so its position is saved first and
        // written back afterwards. A position of zero or below is not written back.
        Recordset& rs = *sets.recordset();
        const int position = rs.AbsolutePosition();
        QCOMPARE(sets.titles(), titlesOf(rs));
        // The file is read with the filter of the list's current link, so a linked list is
        // compared only with its linked rows.
        QCOMPARE(sets.titles(), titlesInFile(cs, sets.linkedTo()));
        if (position > 0)
            rs.setAbsolutePosition(position);
        // A shown ID of 0 means no set is shown, as in an empty table. Otherwise the entry must be
        // valid, and the title at that entry must be the title stored under that ID.
        if (sets.shownId() != 0) {
            const int entry = sets.shownEntry();
            QVERIFY(entry >= 0);
            QCOMPARE(rowById(cs, sets.shownId()).value(QStringLiteral("pTitle")).toString(),
                     sets.titles().at(entry));
        }
    }

private slots:
    // On an empty table every call must be harmless: write reports no error, find returns -1, and
    // removeShown leaves the count at 0.
    void emptyTable() {
        TestDb db;
        Connection cn;
        cn.Open(db.connectionString());
        InfoSets sets;
        sets.open(cn, std::nullopt);
        QCOMPARE(sets.count(), 0);
        QVERIFY(sets.titles().isEmpty());
        QCOMPARE(sets.shownId(), 0);
        QCOMPARE(sets.shownEntry(), -1);
        QCOMPARE(sets.write({{InfoSets::valueColumn(2), QStringLiteral("x")}}).error, QString());
        QCOMPARE(sets.find(QString(), false), -1);
        sets.removeShown();
        QCOMPARE(sets.count(), 0);
    }

    // Entry is the added title's place in the list sorted without regard to case. Home, Work and
    // Bank sort as Bank, Home, Work. Jane then goes to 2, "home office" to 2 after Home, a second
    // Home to 2 after its twin, and Zed to 3.
    void addKeepsTitlesInStep_data() {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("added");
        QTest::addColumn<int>("entry");
        const QStringList three = {QStringLiteral("Home"), QStringLiteral("Work"), QStringLiteral("Bank")};
        QTest::newRow("first by title") << three << QStringLiteral("Aaron") << 0;
        QTest::newRow("in the middle") << three << QStringLiteral("Jane") << 2;
        QTest::newRow("last") << three << QStringLiteral("Zed") << 3;
        QTest::newRow("case does not count") << three << QStringLiteral("home office") << 2;
        QTest::newRow("same title after its twin") << three << QStringLiteral("Home") << 2;
        QTest::newRow("apostrophes") << three << QStringLiteral("O'Brien's") << 2;
        QTest::newRow("into an empty table") << QStringList() << QStringLiteral("Only") << 0;
    }
    void addKeepsTitlesInStep() {
        QFETCH(QStringList, existing);
        QFETCH(QString, added);
        QFETCH(int, entry);
        TestDb db;
        for (const QString& t : existing)
            addSet(db.connectionString(), t);
        Connection cn;
        cn.Open(db.connectionString());
        InfoSets sets;
        sets.open(cn, std::nullopt);
        // Shows an existing set first (entry 1, Home), so the test sees add move the shown set to
        // the new one.
        if (!existing.isEmpty())
            sets.select(1);
        const int id = sets.add(added);
        QVERIFY(id > 0);
        QCOMPARE(sets.shownId(), id);
        QCOMPARE(sets.shownEntry(), entry);
        QCOMPARE(sets.titles().at(entry), added);
        verifyInStep(sets, db.connectionString());
        // The first edit after New lands in the new set.
        QCOMPARE(sets.write({{InfoSets::valueColumn(2), QStringLiteral("v")}}).error, QString());
        // valueColumn(2) is stored in Field1; the value column n maps to Field(n - 1), as the
        // other tests also show.
        QCOMPARE(rowById(db.connectionString(), id).value(QStringLiteral("Field1")).toString(),
                 QStringLiteral("v"));
    }

    // A, B, C sort in that order, so select(1) shows B. Moving the exposed recordset to its last
    // row must not change which row the next write goes to.
    void writeLandsInSetShownWhereverTheRowsMoved() {
        TestDb db;
        for (const QString& t : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")})
            addSet(db.connectionString(), t);
        Connection cn;
        cn.Open(db.connectionString());
        InfoSets sets;
        sets.open(cn, std::nullopt);
        sets.select(1);
        const int shown = sets.shownId();
        sets.recordset()->MoveLast();
        // labelColumn(3) and valueColumn(3) map to LabelField2 and Field2 of B's row.
        QCOMPARE(sets.write({{InfoSets::labelColumn(3), QStringLiteral("City")},
                             {InfoSets::valueColumn(3), QStringLiteral("Oslo")}})
                     .error,
                 QString());
        const QVariantMap row = rowById(db.connectionString(), shown);
        QCOMPARE(row.value(QStringLiteral("pTitle")).toString(), QStringLiteral("B"));
        QCOMPARE(row.value(QStringLiteral("LabelField2")).toString(), QStringLiteral("City"));
        QCOMPARE(row.value(QStringLiteral("Field2")).toString(), QStringLiteral("Oslo"));
        // titles().size(), here 3, is looked up as the ID of C, the row MoveLast went to; its
        // Field2 must still be null.
        QVERIFY(
            rowById(db.connectionString(), sets.titles().size()).value(QStringLiteral("Field2")).isNull());
    }

    // One write holds several columns, and each one that fits is stored. The 51-character label is
    // refused, which leaves LabelField2 null, and a single FieldTooSmall text is returned for the
    // whole write. A 100000-character value fits Field1 in full, and an invalid QVariant leaves
    // Field2 null.
    void writeStoresWhatFitsAndNamesTheRest() {
        TestDb db;
        const int id = addSet(db.connectionString(), QStringLiteral("Me"));
        Connection cn;
        cn.Open(db.connectionString());
        InfoSets sets;
        sets.open(cn, std::nullopt);
        const QString long51(51, QLatin1Char('L'));
        const QString huge(100000, QLatin1Char('v'));
        const QString error = sets.write({{InfoSets::labelColumn(2), QStringLiteral("First Name")},
                                          {InfoSets::labelColumn(3), long51},
                                          {InfoSets::labelColumn(4), QStringLiteral("Driver's Lic No.")},
                                          {InfoSets::valueColumn(2), huge},
                                          {InfoSets::valueColumn(3), QVariant()}})
                                  .error;
        QCOMPARE(error, data::ErrorText::FieldTooSmall);
        const QVariantMap row = rowById(db.connectionString(), id);
        QCOMPARE(row.value(QStringLiteral("LabelField1")).toString(), QStringLiteral("First Name"));
        QVERIFY(row.value(QStringLiteral("LabelField2")).isNull());
        QCOMPARE(row.value(QStringLiteral("LabelField3")).toString(), QStringLiteral("Driver's Lic No."));
        QCOMPARE(row.value(QStringLiteral("Field1")).toString().size(), huge.size());
        QVERIFY(row.value(QStringLiteral("Field2")).isNull());
    }

    // Another writer changed or deleted the set shown since it was read: the values written still win,
    // and nothing of the other writer's is lost.
    void aWriteOverAnotherWritersChange_data() {
        // With "another column" only Field2 changes elsewhere; this write changes only Field1, so
        // both changes survive and no copy is kept. With "the same column" both sides changed
        // Field1, so this write's Field1 wins and their version is kept as a new set whose title
        // begins "Home (changed elsewhere". With "the set deleted" the row is written back under
        // its old ID, restored is set, and Field2 takes the value sent, old2.
        QTest::addColumn<QString>("theirs"); // SQL run by the other writer; %1 is the set's ID
        QTest::addColumn<QString>("keptAs"); // title start of the copy kept of their version, if any
        QTest::addColumn<bool>("restored");
        QTest::addColumn<QString>("expectedField2"); // in the set shown, after the write
        QTest::newRow("another column") << "UPDATE FrmFill SET Field2 = 'theirs' WHERE ID = %1"
                                        << "" << false << "theirs";
        QTest::newRow("the same column") << "UPDATE FrmFill SET Field1 = 'theirs', Field2 = 'theirs' "
                                            "WHERE ID = %1"
                                         << "Home (changed elsewhere" << false << "theirs";
        QTest::newRow("the set deleted") << "DELETE FROM FrmFill WHERE ID = %1"
                                         << "" << true << "old2";
    }
    void aWriteOverAnotherWritersChange() {
        QFETCH(QString, theirs);
        QFETCH(QString, keptAs);
        QFETCH(bool, restored);
        QFETCH(QString, expectedField2);
        TestDb db;
        // Work is added first, but Home sorts before it, so entry 0 is Home, the row the other
        // writer will touch.
        addSet(db.connectionString(), QStringLiteral("Work"));
        const int id = addSet(db.connectionString(), QStringLiteral("Home"));
        Connection cn;
        cn.Open(db.connectionString());
        InfoSets sets;
        sets.open(cn, std::nullopt);
        sets.select(0);
        QCOMPARE(sets.shownId(), id);
        QCOMPARE(sets.write({{InfoSets::valueColumn(2), QStringLiteral("old1")},
                             {InfoSets::valueColumn(3), QStringLiteral("old2")}})
                     .error,
                 QString());
        // rawExec runs the other writer's SQL outside the connection InfoSets holds, with %1
        // filled in by the set's ID; an empty result means it ran.
        QCOMPARE(rawExec(db.path, db.password, theirs.arg(id)), QString());

        // Field2 is sent again with the value read before, so Field1 is the only column this write
        // changes.
        const InfoSets::Saved saved = sets.write({{InfoSets::valueColumn(2), QStringLiteral("mine")},
                                                  {InfoSets::valueColumn(3), QStringLiteral("old2")}});
        QCOMPARE(saved.error, QString());
        QVERIFY2(keptAs.isEmpty() ? saved.keptAs.isEmpty() : saved.keptAs.startsWith(keptAs),
                 qPrintable(saved.keptAs));
        QCOMPARE(saved.restored, restored);
        // The set keeps its ID and stays shown.
        QCOMPARE(sets.shownId(), id);
        const QVariantMap row = rowById(db.connectionString(), id);
        QCOMPARE(row.value(QStringLiteral("pTitle")).toString(), QStringLiteral("Home"));
        QCOMPARE(row.value(QStringLiteral("Field1")).toString(), QStringLiteral("mine"));
        QCOMPARE(row.value(QStringLiteral("Field2")).toString(), expectedField2);
        // Every title containing "changed elsewhere" is collected, so at most the one reported
        // copy may exist and none when no copy was expected.
        QStringList copies;
        for (const QString& title : titlesInFile(db.connectionString(), std::nullopt))
            if (title.contains(QLatin1String("changed elsewhere")))
                copies.append(title);
        QCOMPARE(copies, keptAs.isEmpty() ? QStringList() : QStringList{saved.keptAs});
        verifyInStep(sets, db.connectionString());
        // The next write is an ordinary one.
        const InfoSets::Saved next = sets.write({{InfoSets::valueColumn(4), QStringLiteral("then")}});
        QCOMPARE(next.error, QString());
        QVERIFY(next.keptAs.isEmpty() && !next.restored);
        QCOMPARE(rowById(db.connectionString(), id).value(QStringLiteral("Field3")).toString(),
                 QStringLiteral("then"));
    }

    // Rows are added as C, A, B but listed as A, B, C. Removing any entry leaves the other two,
    // and the first of them is shown.
    void removeShowsTheFirstSet_data() {
        QTest::addColumn<int>("removed");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("first") << 0 << QStringList{QStringLiteral("B"), QStringLiteral("C")};
        QTest::newRow("middle") << 1 << QStringList{QStringLiteral("A"), QStringLiteral("C")};
        QTest::newRow("last") << 2 << QStringList{QStringLiteral("A"), QStringLiteral("B")};
    }
    void removeShowsTheFirstSet() {
        QFETCH(int, removed);
        QFETCH(QStringList, left);
        TestDb db;
        for (const QString& t : {QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("B")})
            addSet(db.connectionString(), t);
        Connection cn;
        cn.Open(db.connectionString());
        InfoSets sets;
        sets.open(cn, std::nullopt);
        sets.select(removed);
        sets.removeShown();
        QCOMPARE(sets.titles(), left);
        QCOMPARE(sets.shownEntry(), 0);
        verifyInStep(sets, db.connectionString());
    }

    void removeTheOnlySet() {
        TestDb db;
        addSet(db.connectionString(), QStringLiteral("Only"));
        Connection cn;
        cn.Open(db.connectionString());
        InfoSets sets;
        sets.open(cn, std::nullopt);
        sets.removeShown();
        QCOMPARE(sets.count(), 0);
        QVERIFY(sets.titles().isEmpty());
        QCOMPARE(sets.shownId(), 0);
        QCOMPARE(titlesInFile(db.connectionString(), std::nullopt), QStringList());
    }

    // Right after open the first entry, A, is shown. Renamed to "Zoe's", it sorts after B and C
    // and moves to entry 2 under the same ID.
    void renameMovesTheSetAndKeepsItShown() {
        TestDb db;
        for (const QString& t : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")})
            addSet(db.connectionString(), t);
        Connection cn;
        cn.Open(db.connectionString());
        InfoSets sets;
        sets.open(cn, std::nullopt);
        const int id = sets.shownId();
        sets.rename(QStringLiteral("Zoe's"));
        QCOMPARE(sets.shownId(), id);
        QCOMPARE(sets.shownEntry(), 2);
        verifyInStep(sets, db.connectionString());
    }

    void renameTooLongLeavesEverything() {
        TestDb db;
        addSet(db.connectionString(), QStringLiteral("Keep"));
        Connection cn;
        cn.Open(db.connectionString());
        InfoSets sets;
        sets.open(cn, std::nullopt);
        // Titles take at most 250 characters. A 251-character rename or add reports FieldTooSmall
        // and leaves the list and the file unchanged, and exactly 250 characters is accepted.
        QCOMPARE(errorOf([&] { sets.rename(QString(251, QLatin1Char('t'))); }),
                 data::ErrorText::FieldTooSmall);
        QCOMPARE(errorOf([&] { sets.add(QString(251, QLatin1Char('t'))); }), data::ErrorText::FieldTooSmall);
        QCOMPARE(sets.titles(), QStringList{QStringLiteral("Keep")});
        verifyInStep(sets, db.connectionString());
        sets.rename(QString(250, QLatin1Char('t')));
        verifyInStep(sets, db.connectionString());
    }

    void linkedSetsOnly() {
        TestDb db;
        // Rows linked to 9, to 4, to nothing and to 4; only the two linked to 4 belong in the list
        // opened for 4.
        addSet(db.connectionString(), QStringLiteral("Other"), 9);
        addSet(db.connectionString(), QStringLiteral("Second"), 4);
        addSet(db.connectionString(), QStringLiteral("Free"));
        addSet(db.connectionString(), QStringLiteral("First"), 4);
        Connection cn;
        cn.Open(db.connectionString());
        InfoSets sets;
        sets.open(cn, 4);
        QCOMPARE(sets.titles(), (QStringList{QStringLiteral("First"), QStringLiteral("Second")}));
        QCOMPARE(sets.shownEntry(), 0);
        // add with link 4 stores ALRecID 4, and Mail sorts between First and Second.
        const int id = sets.add(QStringLiteral("Mail"), 4);
        QCOMPARE(sets.titles(),
                 (QStringList{QStringLiteral("First"), QStringLiteral("Mail"), QStringLiteral("Second")}));
        QCOMPARE(sets.shownId(), id);
        QCOMPARE(rowById(db.connectionString(), id).value(QStringLiteral("ALRecID")).toInt(), 4);
        verifyInStep(sets, db.connectionString());

        // Linked to another record, the set leaves this record's list at the next refill, on both sides.
        sets.link(9);
        // link writes ALRecID at once, but the list keeps the set until refill. After refill the
        // set is gone from the list, and no set is shown even though two remain.
        QCOMPARE(rowById(db.connectionString(), id).value(QStringLiteral("ALRecID")).toInt(), 9);
        sets.refill();
        QCOMPARE(sets.titles(), (QStringList{QStringLiteral("First"), QStringLiteral("Second")}));
        QCOMPARE(sets.shownId(), 0);
        verifyInStep(sets, db.connectionString());
    }

    // The search ignores case and matches anywhere in the title. With next false it starts at
    // entry 0. With next true it starts after the shown entry and wraps round. For example, with
    // entry 2 shown, "bob" wraps to 1, and from 3 "carl" comes back to 3 itself.
    void find_data() {
        QTest::addColumn<int>("shownBefore");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("next");
        QTest::addColumn<int>("found");
        // Titles by entry: 0 "Anna's", 1 "Bob Home", 2 "bob work", 3 "Carl"
        QTest::newRow("substring from the first") << 3 << QStringLiteral("bob") << false << 1;
        QTest::newRow("empty text matches the first") << 2 << QString() << false << 0;
        QTest::newRow("no match keeps the set") << 2 << QStringLiteral("zz") << false << -1;
        QTest::newRow("apostrophe") << 0 << QStringLiteral("a's") << false << 0;
        QTest::newRow("next after the shown") << 1 << QStringLiteral("bob") << true << 2;
        QTest::newRow("next goes round") << 2 << QStringLiteral("bob") << true << 1;
        QTest::newRow("the only match is found again") << 3 << QStringLiteral("carl") << true << 3;
        QTest::newRow("next from the last, none after") << 3 << QStringLiteral("anna") << true << 0;
        QTest::newRow("next without a match") << 1 << QStringLiteral("zz") << true << -1;
    }
    void find() {
        QFETCH(int, shownBefore);
        QFETCH(QString, text);
        QFETCH(bool, next);
        QFETCH(int, found);
        TestDb db;
        // Rows are added out of order; case-insensitive sorting gives Anna's, Bob Home, bob work,
        // Carl.
        for (const QString& t : {QStringLiteral("Carl"), QStringLiteral("bob work"), QStringLiteral("Anna's"),
                                 QStringLiteral("Bob Home")})
            addSet(db.connectionString(), t);
        Connection cn;
        cn.Open(db.connectionString());
        InfoSets sets;
        sets.open(cn, std::nullopt);
        sets.select(shownBefore);
        const int before = sets.shownId();
        QCOMPARE(sets.find(text, next), found);
        // On a miss the shown entry and ID stay as they were before the search.
        QCOMPARE(sets.shownEntry(), found >= 0 ? found : shownBefore);
        if (found < 0)
            QCOMPARE(sets.shownId(), before);
        // An edit after the search lands in the set it shows.
        QCOMPARE(sets.write({{InfoSets::valueColumn(17), QStringLiteral("mark")}}).error, QString());
        QCOMPARE(rowById(db.connectionString(), sets.shownId()).value(QStringLiteral("pTitle")).toString(),
                 sets.titles().at(sets.shownEntry()));
        QCOMPARE(rowById(db.connectionString(), sets.shownId()).value(QStringLiteral("Field16")).toString(),
                 QStringLiteral("mark"));
    }

    // First stores "kept" through a writable connection. The inner scope destroys that InfoSets
    // before rw is closed.
    void readOnlyMedium() {
        TestDb db;
        const int id = addSet(db.connectionString(), QStringLiteral("Me"));
        Connection rw;
        rw.Open(db.connectionString());
        {
            InfoSets sets;
            sets.open(rw, std::nullopt);
            QCOMPARE(sets.write({{InfoSets::valueColumn(2), QStringLiteral("kept")}}).error, QString());
        }
        rw.Close();
        // The file's hash is taken before the read-only open, so any byte written by opening,
        // failing writes or closing is detected.
        const QByteArray before = fileHash(db.path);
        ReadOnlyFolder folder(db.dir.path());
        if (!folder.ok())
            QSKIP("this system cannot make a read-only folder");
        const QString cs =
            TestDb::connectionStringFor(folder.filePath(QStringLiteral("Pelmora.mdb")), db.password);
        Connection cn;
        cn.Open(cs);
        InfoSets sets;
        sets.open(cn, std::nullopt);
        // Leaving a box unchanged writes nothing, so nothing can fail.
        QCOMPARE(sets.write({{InfoSets::valueColumn(2), QStringLiteral("kept")}}).error, QString());
        // A changed value reports ReadOnly, and shownValue still gives the stored value rather
        // than the refused one.
        QCOMPARE(sets.write({{InfoSets::valueColumn(2), QStringLiteral("new")}}).error,
                 data::ErrorText::ReadOnly);
        QCOMPARE(sets.shownValue(InfoSets::valueColumn(2)).toString(), QStringLiteral("kept"));
        // add, rename and removeShown each report ReadOnly and leave the list and the shown ID as
        // they were.
        QCOMPARE(errorOf([&] { sets.add(QStringLiteral("Two")); }), data::ErrorText::ReadOnly);
        QCOMPARE(errorOf([&] { sets.rename(QStringLiteral("Two")); }), data::ErrorText::ReadOnly);
        QCOMPARE(errorOf([&] { sets.removeShown(); }), data::ErrorText::ReadOnly);
        QCOMPARE(sets.titles(), QStringList{QStringLiteral("Me")});
        QCOMPARE(sets.shownId(), id);
        cn.Close();
        // The hash is compared after cn.Close(), so closing the read-only connection must not
        // write to the file either.
        QCOMPARE(fileHash(db.path), before);
    }
};

QTEST_GUILESS_MAIN(TestInfoSets)
#include "tst_infosets.moc"
