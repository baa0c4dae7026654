// The records list without a window: entries and rows in step, the record shown, the save hook, search.
#include "RecordsDb.h"
#include "app/Module1.h"
#include "data/DbError.h"
#include "data/Template.h"
#include "support/PreparedTemplate.h"
#include "windows/records/RecordsList.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A program folder with a real database holding the sample records, and an open connection to it.
struct Folder {
    // Each Folder points Module1::AppPath at its own temporary directory, so tests never share a
    // database file.
    Folder() {
        Module1::AppPath = dir.path();
        // The password is used both to write the template and to open the connection, so it is set
        // before either.
        Module1::DbPassword = QStringLiteral("1618033988");
        // The sample records are written once, into a file each folder gets a copy of.
        static QTemporaryDir prepared;
        static QList<int> preparedIds;
        const QString path = Module1::appFile(Module1::DatabaseFile);
        const QString sample = prepared.filePath(QStringLiteral("sample.mdb"));
        // An empty ID list marks the first Folder made in this run.
        if (preparedIds.isEmpty()) {
            copyTemplate(path, Module1::DbPassword);
            preparedIds = db::replaceNotes(sampleNotes());
            QFile::copy(path, sample);
        } else {
            QFile::copy(sample, path);
        }
        ids = preparedIds;
        // The connection opens only after the database file is in place.
        cn.Open(Module1::connectionString());
    }
    // Looks the description up in the database itself, not in any list.
    int id(const QString& description) const { return db::idOf(description); }

    // Members are destroyed in reverse order, so cn closes before ids and dir, and the directory
    // holding the file is removed last.
    QTemporaryDir dir;
    QList<int> ids;
    data::Connection cn;
};

// Reads the stored description straight from the database, independent of any list.
QString description(int id) {
    return db::note(id).value(QStringLiteral("Description")).toString();
}

// Entry i is row i + 1 of the set, both list what a fresh read with the filter lists, and the record
// shown is the current row.
void verifyInStep(RecordsList& list, const QString& filter) {
    // Collects the list's IDs entry by entry to compare with a fresh read.
    QList<int> entryIds;
    for (int i = 0; i < list.count(); ++i)
        entryIds.append(list.idAt(i));
    // db::listedIds reads the IDs the filter selects, in the order the list must hold them.
    QCOMPARE(entryIds, db::listedIds(filter));
    // The set's positions count from 1, so entry i sits at AbsolutePosition i + 1.
    data::Recordset& rs = *list.set();
    QCOMPARE(rs.RecordCount(), list.count());
    QCOMPARE(list.rowCount(), list.count());
    // The current position is saved because the loop moves the set; 0 or less means no current
    // row, which is left as it is.
    const int current = rs.AbsolutePosition();
    for (int i = 0; i < list.count(); ++i) {
        rs.setAbsolutePosition(i + 1);
        QCOMPARE(rs.Fields(QStringLiteral("ID")).Value().toInt(), list.idAt(i));
        QCOMPARE(rs.Fields(QStringLiteral("Description")).Value().toString(), list.entry(i));
        QCOMPARE(list.data(list.index(i)).toString(), list.entry(i));
        // A column of an entry's record read without moving the set, as the flyouts read links.
        QCOMPARE(list.text(i, QStringLiteral("link")), rs.Fields(QStringLiteral("Link")).Value().toString());
    }
    // Puts the set back on the row it was on, so checking does not change what is checked.
    if (current > 0)
        rs.setAbsolutePosition(current);
    // A nonzero shownId means a record is shown: its entry must hold that ID and the set must
    // stand on that entry's row; zero means none is shown and shownEntry must be -1.
    if (list.shownId() != 0) {
        QCOMPARE(list.idAt(list.shownEntry()), list.shownId());
        QCOMPARE(rs.AbsolutePosition(), list.shownEntry() + 1);
    } else {
        QCOMPARE(list.shownEntry(), -1);
    }
}

// A QCOMPARE failing inside verifyInStep returns only from that helper, so the macro checks the
// failure flag and returns from the test as well.
#define VERIFY_IN_STEP(list, filter)                                                                         \
    do {                                                                                                     \
        verifyInStep(list, filter);                                                                          \
        if (QTest::currentTestFailed())                                                                      \
            return;                                                                                          \
    } while (false)

// The filter is a SQL condition; four sample records are Accounts.
const QString AccountsOnly = QStringLiteral("Category='Accounts'");

} // namespace

class TestRecordsList : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives a filter and how many entries it lets through; with no filter all 12 sample
    // records are listed.
    void loadListsTheRowsInDescriptionOrder_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("count");
        QTest::newRow("all") << QString() << 12;
        QTest::newRow("accounts") << AccountsOnly << 4;
        QTest::newRow("subcategory News") << "SubCategory='News'" << 2;
        // A filter nothing passes still gives a loaded, empty list.
        QTest::newRow("nothing passes") << "Category='Recipes'" << 0;
    }
    void loadListsTheRowsInDescriptionOrder() {
        QFETCH(QString, filter);
        QFETCH(int, count);
        Folder folder;
        RecordsList list;
        list.load(folder.cn, filter);
        QCOMPARE(list.count(), count);
        QCOMPARE(list.hasRecords(), count > 0);
        // Loading shows nothing: shownId stays 0 until show is called.
        QCOMPARE(list.shownId(), 0);
        VERIFY_IN_STEP(list, filter);
        // Index count is one past the last entry, and NoSuchColumn is not a column; both read as
        // empty text rather than failing.
        QCOMPARE(list.text(count, QStringLiteral("Link")), QString());
        QCOMPARE(list.text(0, QStringLiteral("NoSuchColumn")), QString());
    }

    // Two descriptions differ only in letter case, one is null and one is an empty string.
    void twinsAndNamelessRecordsKeepTheirPlaces() {
        Folder folder;
        const QList<int> ids =
            db::replaceNotes({{QStringLiteral("Twin"), QStringLiteral("Notes"), {}, {}, {}, {}, {}},
                              {QVariant(), QStringLiteral("Notes"), {}, {}, {}, {}, {}},
                              {QStringLiteral("twin"), QStringLiteral("Notes"), {}, {}, {}, {}, {}},
                              {QString(), QStringLiteral("Notes"), {}, {}, {}, {}, {}}});
        RecordsList list;
        list.load(folder.cn, {});
        QCOMPARE(list.count(), 4);
        // The null description sorts first with an empty entry; the twins follow in ID order,
        // "Twin" before "twin", since letter case does not separate them.
        QCOMPARE(list.idAt(0), ids[1]);
        QCOMPARE(list.entry(0), QString());
        QCOMPARE(list.idAt(2), ids[0]);
        QCOMPARE(list.idAt(3), ids[2]);
        VERIFY_IN_STEP(list, QString());
    }

    // A failing read keeps what the list had, the record shown included.
    void failedLoadKeepsTheList() {
        Folder folder;
        RecordsList list;
        list.load(folder.cn, AccountsOnly);
        // The second Accounts entry is shown, so there is a shown record to keep.
        list.show(1);
        const int shown = list.shownId();
        // An unknown column in the filter makes the read throw DbError; the list and the record
        // shown must be as before.
        QVERIFY_THROWS_EXCEPTION(data::DbError, list.load(folder.cn, QStringLiteral("NoSuchColumn='x'")));
        QCOMPARE(list.count(), 4);
        QCOMPARE(list.shownId(), shown);
        VERIFY_IN_STEP(list, AccountsOnly);
    }

    void showMakesTheRecordCurrent() {
        Folder folder;
        RecordsList list;
        list.load(folder.cn, {});
        // Entry 5 is the sixth record in description order.
        list.show(5);
        QCOMPARE(list.shownEntry(), 5);
        QCOMPARE(list.shownDescription(), description(list.shownId()));
        // Whatever moved the set since, the record shown is made current again before a write.
        list.set()->MoveLast();
        // writeShown returns true when it wrote; the note lands on the shown record, not on the
        // last row, and no row is added, so there are still 12.
        QVERIFY(list.writeShown({{QStringLiteral("Note"), QStringLiteral("written")}}));
        QCOMPARE(db::note(list.shownId()).value(QStringLiteral("Note")).toString(),
                 QStringLiteral("written"));
        QCOMPARE(db::rows().size(), 12);
        VERIFY_IN_STEP(list, QString());
        // 12 is one past the last of 12 entries; show throws and the shown entry stays 5.
        QVERIFY_THROWS_EXCEPTION(data::DbError, list.show(12));
        QCOMPARE(list.shownEntry(), 5);
    }

    // A value a column cannot hold is left out and reported; the others are stored.
    void writeStoresWhatFits() {
        Folder folder;
        RecordsList list;
        list.load(folder.cn, {});
        // entryOf maps a record ID to its entry index.
        list.show(list.entryOf(folder.id(QStringLiteral("Bank"))));
        const int bank = list.shownId();
        try {
            // 51 characters are more than UserID takes, so that value alone is refused with
            // FieldTooSmall while the note is still stored.
            list.writeShown({{QStringLiteral("UserID"), QString(51, QLatin1Char('u'))},
                             {QStringLiteral("Note"), QStringLiteral("kept")}});
            QFAIL("the long user ID was taken");
        } catch (const data::DbError& e) {
            QCOMPARE(e.description(), data::ErrorText::FieldTooSmall);
        }
        QCOMPARE(db::note(bank).value(QStringLiteral("UserID")).toString(), QStringLiteral("me"));
        QCOMPARE(db::note(bank).value(QStringLiteral("Note")).toString(), QStringLiteral("kept"));
        // With nothing shown, writeShown returns false and nothing is written.
        list.showNone();
        QVERIFY(!list.writeShown({{QStringLiteral("Note"), QStringLiteral("nowhere")}}));
        QCOMPARE(db::note(bank).value(QStringLiteral("Note")).toString(), QStringLiteral("kept"));
    }

    // Every change of the record shown or of the rows first lets the hook store into the record shown.
    void hookRunsBeforeEveryChange_data() {
        // Each row names one change: showing another entry or the same one, showing none, loading,
        // refilling, adding, renaming, and removing a record other than the one shown.
        QTest::addColumn<QString>("change");
        for (const char* change :
             {"show", "show same", "none", "load", "refill", "new", "rename", "remove other"})
            QTest::newRow(change) << QString::fromLatin1(change);
    }
    void hookRunsBeforeEveryChange() {
        QFETCH(QString, change);
        Folder folder;
        RecordsList list;
        list.load(folder.cn, {});
        // Daily News is shown so the hook has a record to store into.
        list.show(list.entryOf(folder.id(QStringLiteral("Daily News"))));
        const int first = list.shownId();
        QList<int> hookSaw;
        // The hook records which record was shown each time it runs, then writes a note into it.
        list.setBeforeMove([&] {
            hookSaw.append(list.shownId());
            list.writeShown({{QStringLiteral("Note"), QStringLiteral("stored by the hook")}});
        });
        if (change == QLatin1String("show"))
            list.show(0);
        else if (change == QLatin1String("show same"))
            list.show(list.shownEntry());
        else if (change == QLatin1String("none"))
            list.showNone();
        else if (change == QLatin1String("load"))
            list.load(folder.cn, {});
        else if (change == QLatin1String("refill"))
            list.refill();
        else if (change == QLatin1String("new"))
            list.addNew(QStringLiteral("Zulu"));
        else if (change == QLatin1String("rename"))
            list.rename(first, QStringLiteral("Aaa Daily"));
        else
            list.remove(folder.id(QStringLiteral("Bank")));
        QVERIFY(!hookSaw.isEmpty());
        // The first call saw the record shown before the change, so the hook ran before the change
        // took place.
        QCOMPARE(hookSaw.first(), first);
        QCOMPARE(db::note(first).value(QStringLiteral("Note")).toString(),
                 QStringLiteral("stored by the hook"));
        // Exactly one row holds the hook's note, so no later call of the hook wrote into another
        // record.
        int holders = 0;
        for (const QVariantMap& row : db::rows())
            holders += row.value(QStringLiteral("Note")).toString() == QLatin1String("stored by the hook");
        QCOMPARE(holders, 1);
        VERIFY_IN_STEP(list, QString());
    }

    // Each row gives a filter, the description typed, and whether the new record ends up shown.
    void newRecordIsShownInItsPlace_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("shown");
        QTest::newRow("at the front") << QString() << "Aaron" << true;
        QTest::newRow("at the end") << QString() << "Zulu" << true;
        // An apostrophe in the description must be stored as it stands, not break the SQL.
        QTest::newRow("apostrophe") << QString() << "O'Brien" << true;
        // Opened for one category, the window gives the record that category, so it is listed.
        QTest::newRow("under a category filter") << AccountsOnly << "Zulu" << true;
        QTest::newRow("under a subcategory filter") << QStringLiteral("SubCategory='News'") << "Zulu" << true;
    }
    void newRecordIsShownInItsPlace() {
        QFETCH(QString, filter);
        QFETCH(QString, typed);
        QFETCH(bool, shown);
        Folder folder;
        RecordsList list;
        list.load(folder.cn, filter);
        list.show(0);
        // generation is read before adding so the check below can show that adding changed it.
        const int generation = list.generation();
        const int id = list.addNew(typed);
        QVERIFY(id != 0);
        QCOMPARE(description(id), typed);
        // The only other values it has are those the filter asks for.
        const QVariantMap stored = db::note(id);
        // Under AccountsOnly the record gets Category Accounts, under the News filter SubCategory
        // News; otherwise both stay empty.
        QCOMPARE(stored.value(QStringLiteral("Category")).toString(),
                 filter == AccountsOnly ? QStringLiteral("Accounts") : QString());
        QCOMPARE(stored.value(QStringLiteral("SubCategory")).toString(),
                 filter.startsWith(QLatin1String("SubCategory")) ? QStringLiteral("News") : QString());
        // Link is left null, not an empty string.
        QVERIFY(stored.value(QStringLiteral("Link")).isNull());
        QVERIFY(list.generation() != generation);
        QCOMPARE(list.shownId(), shown ? id : 0);
        if (shown)
            QCOMPARE(list.shownDescription(), typed);
        VERIFY_IN_STEP(list, filter);
    }

    // A record whose category changed under the filter stays listed until the rows are read or ordered
    // again; then the list and the set drop it together.
    void recordThatLeftTheFilter_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("keepsShown");
        QTest::newRow("rename it") << "rename it" << false;
        QTest::newRow("rename another") << "rename other" << true;
        QTest::newRow("delete another") << "remove other" << false;
    }
    void recordThatLeftTheFilter() {
        QFETCH(QString, change);
        QFETCH(bool, keepsShown);
        Folder folder;
        // Bank and Insurance are both Accounts records.
        const int bank = folder.id(QStringLiteral("Bank"));
        const int insurance = folder.id(QStringLiteral("Insurance"));
        RecordsList list;
        list.load(folder.cn, AccountsOnly);
        list.show(list.entryOf(bank));
        // Moving Bank to Links takes it out of the filter, but a write alone does not read the
        // rows again.
        QVERIFY(list.writeShown({{QStringLiteral("Category"), QStringLiteral("Links")}}));
        QCOMPARE(list.count(), 4); // still listed
        // Renaming the shown record reorders the rows, so Bank leaves both list and set and
        // nothing is shown afterwards.
        if (change == QLatin1String("rename it")) {
            list.rename(bank, QStringLiteral("Bank Two"));
            QCOMPARE(description(bank), QStringLiteral("Bank Two"));
        } else {
            // Insurance is shown first; renaming it keeps it shown, removing it leaves nothing
            // shown.
            list.show(list.entryOf(insurance));
            if (change == QLatin1String("rename other"))
                list.rename(insurance, QStringLiteral("Assurance"));
            else
                list.remove(insurance);
        }
        // In every row the rows were read again, so Bank is no longer in the list.
        QCOMPARE(list.entryOf(bank), -1);
        QCOMPARE(list.shownId(), keepsShown ? insurance : 0);
        VERIFY_IN_STEP(list, AccountsOnly);
        // Nothing shown: nothing is written anywhere.
        const auto before = db::rows();
        if (!keepsShown) {
            // With nothing shown, writeShown returns false and every row is unchanged.
            QVERIFY(!list.writeShown({{QStringLiteral("Note"), QStringLiteral("lost?")}}));
            QCOMPARE(db::rows(), before);
        }
    }

    void removeTheRecordShown() {
        Folder folder;
        RecordsList list;
        list.load(folder.cn, {});
        list.show(3);
        const int id = list.shownId();
        // Removing the shown record deletes it from the database and leaves nothing shown, one
        // entry fewer: 11 of 12.
        list.remove(id);
        QVERIFY(!db::rows().contains(id));
        QCOMPARE(list.shownId(), 0);
        QCOMPARE(list.count(), 11);
        VERIFY_IN_STEP(list, QString());
        // Removing from the front until empty keeps list and set in step down to zero rows.
        while (list.count() > 0)
            list.remove(list.idAt(0));
        QVERIFY(db::rows().isEmpty());
        QVERIFY(!list.hasRecords());
        VERIFY_IN_STEP(list, QString());
    }

    // Without its data nothing can be added, shown or found, and nothing fails worse than saying so.
    void withoutItsData() {
        Folder folder;
        // never is never loaded, so it has no set to work on.
        RecordsList never;
        QVERIFY(!never.isOpen());
        try {
            never.addNew(QStringLiteral("Fresh"));
            QFAIL("a record was added without data");
        } catch (const data::DbError& e) {
            // Adding without data reports ObjectClosed.
            QCOMPARE(e.description(), data::ErrorText::ObjectClosed);
        }
        QVERIFY_THROWS_EXCEPTION(data::DbError, never.show(0));
        // find answers -1 instead of throwing, and refill on an unloaded list returns without
        // throwing.
        QCOMPARE(never.find(QStringLiteral("a"), 0, true), -1);
        QVERIFY(!never.writeShown({{QStringLiteral("Note"), QStringLiteral("x")}}));
        never.refill();

        RecordsList closed;
        closed.load(folder.cn, {});
        closed.show(0);
        // Closing the connection under a loaded list closes its set too, as isOpen then shows.
        folder.cn.Close();
        QVERIFY(!closed.isOpen());
        QVERIFY_THROWS_EXCEPTION(data::DbError, closed.addNew(QStringLiteral("Fresh")));
        QVERIFY(!closed.writeShown({{QStringLiteral("Note"), QStringLiteral("x")}}));
        QCOMPARE(closed.find(QStringLiteral("a"), 0, true), -1);
        // None of the attempts added or lost a row.
        QCOMPARE(db::rows().size(), 12);
    }

    void find_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("from");
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<QString>("expected"); // empty: none
        // Entries: Aardvark Forum, Bank, Cinema, Daily News, Editor, Fonts, Groceries, Holiday,
        // Insurance, Journal, Kestrel Mail, Weather Now.
        QTest::newRow("first holding it") << "ai" << 0 << false << "Daily News";
        QTest::newRow("letter case ignored") << "BANK" << 0 << false << "Bank";
        // The search starts at and includes entry from: from 4 (Editor) the next entry holding
        // "ai" is Kestrel Mail at 10.
        QTest::newRow("from an entry on") << "ai" << 4 << false << "Kestrel Mail";
        QTest::newRow("none after, no wrap") << "ai" << 11 << false << "";
        // With wrap the search goes on from entry 0 and reaches Daily News at 3; from 12, past the
        // end, it wraps the same way.
        QTest::newRow("none after, wrap") << "ai" << 11 << true << "Daily News";
        QTest::newRow("past the end, wrap") << "ai" << 12 << true << "Daily News";
        QTest::newRow("nowhere") << "qq" << 0 << true << "";
        // The apostrophe is searched as a plain character; no entry holds one.
        QTest::newRow("apostrophe nowhere") << "'" << 0 << true << "";
        // Empty text matches every entry, so the first entry at or after from is found: 0 gives
        // Aardvark Forum, 3 gives Daily News.
        QTest::newRow("empty text") << "" << 0 << false << "Aardvark Forum";
        QTest::newRow("empty text from an entry") << "" << 3 << false << "Daily News";
    }
    void find() {
        QFETCH(QString, text);
        QFETCH(int, from);
        QFETCH(bool, wrap);
        QFETCH(QString, expected);
        Folder folder;
        RecordsList list;
        list.load(folder.cn, {});
        // Entry 7 is shown before searching, so the set stands on row 8.
        list.show(7);
        const int found = list.find(text, from, wrap);
        QCOMPARE(found < 0 ? QString() : list.entry(found), expected);
        // Searching showed nothing: the record shown is still the current one.
        QCOMPARE(list.shownEntry(), 7);
        QCOMPARE(list.set()->AbsolutePosition(), 8);
    }

    void findsApostrophesAndNamelessRecords() {
        Folder folder;
        // The first description holds an apostrophe, the second is null.
        const QList<int> ids = db::replaceNotes({{QStringLiteral("Dana's Blog"), {}, {}, {}, {}, {}, {}},
                                                 {QVariant(), {}, {}, {}, {}, {}, {}},
                                                 {QStringLiteral("Other"), {}, {}, {}, {}, {}, {}}});
        RecordsList list;
        list.load(folder.cn, {});
        // "a's" sits inside "Dana's Blog".
        QCOMPARE(list.idAt(list.find(QStringLiteral("a's"), 0, false)), ids[0]);
        // The empty text reaches the record without a description.
        QCOMPARE(list.idAt(list.find(QString(), 0, false)), ids[1]);
    }

    // The list is filled in one go: one reset, no signal per entry.
    void fillIsOneReset() {
        Folder folder;
        RecordsList list;
        // The spies count model resets and row insertions from the first load on.
        QSignalSpy resets(&list, &QAbstractItemModel::modelReset);
        QSignalSpy inserts(&list, &QAbstractItemModel::rowsInserted);
        list.load(folder.cn, {});
        QCOMPARE(resets.count(), 1);
        list.show(0);
        // Adding a record resets the model once more instead of inserting a row.
        list.addNew(QStringLiteral("Zulu"));
        QCOMPARE(resets.count(), 2);
        QCOMPARE(inserts.count(), 0);
        // An empty list that stays empty is not reset, so the box keeps its text.
        list.load(folder.cn, QStringLiteral("Category='Recipes'"));
        QCOMPARE(resets.count(), 3);
        list.load(folder.cn, QStringLiteral("Category='Recipes'"));
        QCOMPARE(resets.count(), 3);
    }
};

// QTEST_GUILESS_MAIN runs without a GUI application, which the list alone does not need.
QTEST_GUILESS_MAIN(TestRecordsList)
#include "tst_recordslist.moc"
