// Search and the category filter of the records window.
#include "RecordsTest.h"
#include "platform/Twips.h"
#include "windows/common/MsgBox.h"

namespace {

using platform::twips::toPixels;

// Returns the sample notes plus one extra record, "Dana's Blog" in Links with subcategory News and
// every other field empty. It is the only description with an apostrophe, so the apostrophe rows
// below have exactly one possible match. It also makes the unfiltered list one longer, 13 instead
// of 12.
QList<Note> notesWithAnApostrophe() {
    QList<Note> notes = sampleNotes();
    notes.append(
        {QStringLiteral("Dana's Blog"), QStringLiteral("Links"), QStringLiteral("News"), {}, {}, {}, {}});
    return notes;
}

// Moves the pointer over the toolbar at x twips (two moves, so it really moves).
void pointToolbar(Form1* form, int x) {
    // The first move lands 30 twips right of x and the second lands on x itself. Both stay at the
    // toolbar's vertical middle, and the twips are turned into pixels for QTest.
    for (int dx : {30, 0})
        QTest::mouseMove(form->picToolBar, QPoint(toPixels(x + dx), form->picToolBar->height() / 2));
}

// Works like pointToolbar but over the form itself and along y. The first move lands 30 twips
// below y, the second on y.
void pointBackground(Form1* form, int x, int y) {
    for (int dy : {30, 0})
        QTest::mouseMove(form, QPoint(toPixels(x), toPixels(y + dy)));
}

// Looks up the Description of the record the form reports as shown. When shownId() is 0, meaning
// no record is shown, it gives an empty string instead of querying the database.
QString shown(Form1* form) {
    return form->shownId() ? db::note(form->shownId()).value(QStringLiteral("Description")).toString()
                           : QString();
}

// Hovers 100 twips right of SearchLeft so the search box appears. QTRY_VERIFY polls until it is
// visible, because it may show later than the mouse move. The box's text is then replaced, so an
// empty text still leaves the box open and emptied.
void search(Form1* form, const QString& text) {
    pointToolbar(form, Form1::SearchLeft + 100);
    QTRY_VERIFY(form->TextSearch->isVisible());
    user::retype(form->TextSearch, text);
}

} // namespace

// Every test creates its own ProgramFolder and ScopedDialogAnswers, loads a known note set and
// opens the records window. It then acts only through user:: helpers and key clicks. cleanup drops
// the forms between tests so each one opens a new window.
class TestSearch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { quietPlatformWarnings(); }
    void cleanup() { forms::dropAll(); }

    // Each row gives the typed text and the description expected afterwards. All rows start from
    // Groceries, so "no match: unchanged" proves that a failed search leaves the shown record
    // alone. "BANK" finding Bank shows the match ignores case. "a's b" matching "Dana's Blog"
    // shows the search text is matched as a substring, apostrophe included.
    void searchShowsTheFirstMatch_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("we") << "we"
                            << "Weather Now";
        QTest::newRow("case does not matter") << "BANK"
                                              << "Bank";
        QTest::newRow("apostrophe") << "'"
                                    << "Dana's Blog";
        QTest::newRow("apostrophe inside") << "a's b"
                                           << "Dana's Blog";
        QTest::newRow("emptied: the first record") << ""
                                                   << "Aardvark Forum";
        QTest::newRow("no match: unchanged") << "zzz"
                                             << "Groceries";
    }
    void searchShowsTheFirstMatch() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        db::replaceNotes(notesWithAnApostrophe());
        Form1* form = user::openRecordsWindow();
        user::choose(form->ComboDescription, QStringLiteral("Groceries"));
        // An empty string cannot be typed. For the "emptied" row the box gets "x", and a Backspace
        // then empties it, so the emptied case is reached by editing.
        search(form, text.isEmpty() ? QStringLiteral("x") : text);
        if (text.isEmpty()) {
            QTest::keyClick(form->TextSearch, Qt::Key_Backspace);
            QCOMPARE(form->TextSearch->text(), QString());
        }
        QCOMPARE(shown(form), expected);
        // The description combo must move with the search, not only the record the form shows.
        QCOMPARE(form->ComboDescription->currentText(), expected);
        // A search, even one without a match, must raise no message box.
        QVERIFY(answers.shown().isEmpty());
        VERIFY_IN_STEP(form);
    }

    // Traces a search that narrows with each key. "d" finds Aardvark Forum, "da" finds Daily News
    // and "dan" finds Dana's Blog. "danx" matches nothing, so Dana's Blog stays shown.
    void everyKeystrokeSearchesAgain() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        db::replaceNotes(notesWithAnApostrophe());
        Form1* form = user::openRecordsWindow();
        search(form, QString());
        const QList<QPair<QChar, QString>> steps = {{QLatin1Char('d'), QStringLiteral("Aardvark Forum")},
                                                    {QLatin1Char('a'), QStringLiteral("Daily News")},
                                                    {QLatin1Char('n'), QStringLiteral("Dana's Blog")},
                                                    {QLatin1Char('x'), QStringLiteral("Dana's Blog")}};
        for (const auto& [key, expected] : steps) {
            QTest::keyClicks(form->TextSearch, QString(key));
            QCOMPARE(shown(form), expected);
        }
        VERIFY_IN_STEP(form);
    }

    // Typing on searches on from the last match, unless the records changed in between.
    void typingOnAfterARecordWasAdded() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        db::replaceNotes(notesWithAnApostrophe());
        Form1* form = user::openRecordsWindow();
        // "da" matches Daily News before the new record exists.
        search(form, QStringLiteral("da"));
        QCOMPARE(shown(form), QStringLiteral("Daily News"));
        // Form11 is answered with the name Adam, and clicking the first edit image then shows a
        // record named Adam.
        answers.setNextModal(QStringLiteral("Form11"), user::answerInput(QStringLiteral("Adam")));
        user::click(form->ImageAcctsEdit[0]);
        QCOMPARE(shown(form), QStringLiteral("Adam"));
        // Moving to Holiday means the next result has to come from searching again, not from the
        // record already on screen.
        user::choose(form->ComboDescription, QStringLiteral("Holiday"));
        user::clickInto(form->TextSearch);
        // End puts the caret after the existing "da", so the typed "m" makes "dam" rather than
        // replacing the text.
        QTest::keyClick(form->TextSearch, Qt::Key_End);
        QTest::keyClicks(form->TextSearch, QStringLiteral("m"));
        QCOMPARE(form->TextSearch->text(), QStringLiteral("dam"));
        QCOMPARE(shown(form), QStringLiteral("Adam"));
        VERIFY_IN_STEP(form);
    }

    // Each run starts from Holiday. With "ai", typing shows Daily News, the first Find Next shows
    // Kestrel Mail, and the second wraps back to Daily News. With a single match, Find Next lands
    // on that same record again. With no match, Holiday stays throughout.
    void findNext_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("sequence"); // shown after typing, then after each Find Next
        QTest::newRow("wraps to the top")
            << "ai"
            << QStringList{QStringLiteral("Daily News"), QStringLiteral("Kestrel Mail"),
                           QStringLiteral("Daily News")};
        QTest::newRow("only match found again")
            << "ank" << QStringList{QStringLiteral("Bank"), QStringLiteral("Bank")};
        QTest::newRow("no match anywhere")
            << "qq" << QStringList{QStringLiteral("Holiday"), QStringLiteral("Holiday")};
        QTest::newRow("apostrophe") << "'"
                                    << QStringList{QStringLiteral("Dana's Blog"),
                                                   QStringLiteral("Dana's Blog")};
    }
    // Clicks Find Next once for each remaining entry of the sequence and checks the shown record
    // after every click.
    void findNext() {
        QFETCH(QString, text);
        QFETCH(QStringList, sequence);
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        db::replaceNotes(notesWithAnApostrophe());
        Form1* form = user::openRecordsWindow();
        user::choose(form->ComboDescription, QStringLiteral("Holiday"));
        search(form, text);
        QCOMPARE(shown(form), sequence[0]);
        for (int i = 1; i < sequence.size(); ++i) {
            user::click(form->ImageMoveNext);
            QCOMPARE(shown(form), sequence[i]);
            VERIFY_IN_STEP(form);
        }
        QVERIFY(answers.shown().isEmpty());
    }

    // The box is brought up by hovering but nothing is typed. Find Next with an empty box must
    // leave Holiday shown.
    void findNextWithoutTextDoesNothing() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        db::replaceNotes(notesWithAnApostrophe());
        Form1* form = user::openRecordsWindow();
        user::choose(form->ComboDescription, QStringLiteral("Holiday"));
        pointToolbar(form, Form1::SearchLeft + 100);
        QTRY_VERIFY(form->ImageMoveNext->isVisible());
        user::click(form->ImageMoveNext);
        QCOMPARE(shown(form), QStringLiteral("Holiday"));
    }

    // 200 twips left of SearchLeft keeps the box hidden. 20 twips right of it shows both the box
    // and the Find Next image.
    void searchBoxFollowsThePointer() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        db::replaceNotes(sampleNotes());
        Form1* form = user::openRecordsWindow();
        pointToolbar(form, Form1::SearchLeft - 200);
        QVERIFY(!form->TextSearch->isVisible());
        pointToolbar(form, Form1::SearchLeft + 20);
        QTRY_VERIFY(form->TextSearch->isVisible());
        QVERIFY(form->ImageMoveNext->isVisible());
        user::retype(form->TextSearch, QStringLiteral("ban"));
        // Above the line nothing happens; below it the box goes, keeping its text.
        pointBackground(form, 40, 700);
        QVERIFY(form->TextSearch->isVisible());
        // 150 twips below HideSearchBelow hides the box and Find Next together. The typed "ban"
        // survives for the next time the box appears.
        pointBackground(form, 40, Form1::HideSearchBelow + 150);
        QTRY_VERIFY(!form->TextSearch->isVisible());
        QVERIFY(!form->ImageMoveNext->isVisible());
        QCOMPARE(form->TextSearch->text(), QStringLiteral("ban"));
    }

    // With no records the box must stay hidden even with the pointer over it. QTRY cannot wait for
    // something not to happen, so a short fixed wait gives any delayed show a chance first.
    void noRecordsNoSearchBox() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        db::replaceNotes({});
        Form1* form = user::openRecordsWindow();
        pointToolbar(form, Form1::SearchLeft + 300);
        QTest::qWait(20);
        QVERIFY(!form->TextSearch->isVisible());
    }

    // The filter takes its category from the record shown when it is ticked. Kestrel Mail leaves 4
    // records, and the first of them, Aardvark Forum, is shown.
    void categoryFilter() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        db::replaceNotes(notesWithAnApostrophe());
        Form1* form = user::openRecordsWindow();
        user::choose(form->ComboDescription, QStringLiteral("Kestrel Mail"));
        user::click(form->CheckFilterCat);
        QCOMPARE(form->ComboDescription->count(), 4);
        QCOMPARE(form->LabelButtom->text(), QStringLiteral("Record 1 / 4"));
        QCOMPARE(shown(form), QStringLiteral("Aardvark Forum"));
        VERIFY_IN_STEP(form);
        // Searching stays inside the filter.
        search(form, QStringLiteral("n"));
        QCOMPARE(shown(form), QStringLiteral("Bank"));
        // Dana's Blog contains "Blog" but lies outside the filter, so Bank stays shown.
        search(form, QStringLiteral("Blog"));
        QCOMPARE(shown(form), QStringLiteral("Bank"));
        // Unticking brings back all 13 records, the 12 samples plus Dana's Blog.
        user::click(form->CheckFilterCat);
        QCOMPARE(form->ComboDescription->count(), 13);
        QCOMPARE(form->LabelButtom->text(), QStringLiteral("Record 1 / 13"));
        VERIFY_IN_STEP(form);
    }

    // Under the category filter the record shown is given another category, so it no longer passes;
    // then a record is renamed or deleted. The list and the set stay in step, the box names the record
    // shown, and the next edit lands in it.
    void recordLeavingTheFilter_data() {
        // Names which follow-up action the test takes after the shown record has left the filter.
        QTest::addColumn<QString>("action");
        QTest::newRow("rename it") << "rename";
        QTest::newRow("delete another") << "delete";
        QTest::newRow("rename another") << "rename another";
    }
    // The ids are read before any change, so they stay valid after renames and the deletion.
    // Choosing Kestrel Mail and ticking the filter leaves the 4 records of its category. Bank is
    // then moved to Links, and the database holds the new category at once.
    void recordLeavingTheFilter() {
        QFETCH(QString, action);
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        db::replaceNotes(sampleNotes());
        const int bank = db::idOf(QStringLiteral("Bank"));
        const int insurance = db::idOf(QStringLiteral("Insurance"));
        Form1* form = user::openRecordsWindow();
        user::choose(form->ComboDescription, QStringLiteral("Kestrel Mail"));
        user::click(form->CheckFilterCat);
        QCOMPARE(form->ComboDescription->count(), 4);
        user::choose(form->ComboDescription, QStringLiteral("Bank"));
        user::choose(form->ComboCategory, QStringLiteral("Links"));
        QCOMPARE(db::note(bank).value(QStringLiteral("Category")).toString(), QStringLiteral("Links"));

        if (action == QLatin1String("rename")) {
            // Answering Form11 and clicking the third edit image renames the shown record, which
            // is checked by its id.
            answers.setNextModal(QStringLiteral("Form11"), user::answerInput(QStringLiteral("Bank Two")));
            user::click(form->ImageAcctsEdit[2]);
            QCOMPARE(db::note(bank).value(QStringLiteral("Description")).toString(),
                     QStringLiteral("Bank Two"));
        } else if (action == QLatin1String("rename another")) {
            user::choose(form->ComboDescription, QStringLiteral("Insurance"));
            // Renaming Insurance must keep the same id shown and put the new name in the combo.
            answers.setNextModal(QStringLiteral("Form11"), user::answerInput(QStringLiteral("Assurance")));
            user::click(form->ImageAcctsEdit[2]);
            QCOMPARE(form->shownId(), insurance);
            QCOMPARE(form->ComboDescription->currentText(), QStringLiteral("Assurance"));
        } else {
            user::choose(form->ComboDescription, QStringLiteral("Insurance"));
            // The second edit image asks for confirmation, and vbYes deletes only Insurance. Bank,
            // which already left the filter, stays in the database.
            answers.setNextAnswer(vbYes);
            user::click(form->ImageAcctsEdit[1]);
            QVERIFY(!db::rows().contains(insurance));
            QVERIFY(db::rows().contains(bank));
        }
        VERIFY_IN_STEP(form);
        // Only accounts are listed now.
        for (int i = 0; i < form->ComboDescription->count(); ++i)
            QCOMPARE(db::note(db::idOf(form->ComboDescription->itemText(i)))
                         .value(QStringLiteral("Category"))
                         .toString(),
                     QStringLiteral("Accounts"));
        // After each action some record must still be shown, and the combo, the user ID field and
        // the shown id must all name that record.
        const int shownNow = form->shownId();
        QVERIFY(shownNow != 0);
        QCOMPARE(form->ComboDescription->currentText(), shown(form));
        QCOMPARE(form->TextUserID->text(), db::note(shownNow).value(QStringLiteral("UserID")).toString());
        // The note is written when focus leaves for TextLink. It must land in the record now
        // shown, not in Bank or a deleted row.
        user::retype(form->TextNotes, QStringLiteral("edited after"));
        user::leaveTo(form->TextLink);
        QCOMPARE(db::note(shownNow).value(QStringLiteral("Note")).toString(), QStringLiteral("edited after"));
        // Each action raises at most one dialog: the Form11 prompt or the delete confirmation.
        QVERIFY(answers.shown().size() <= 1);
    }

    // Clearing the search box shows the first record, also when its description is empty.
    void clearingTheSearchReachesANamelessRecord() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        // The ids come back in the order given. The combo lists the nameless record first, then
        // Named and Other, so index 2 is ids[2], Other.
        const QList<int> ids = db::replaceNotes(
            {{QStringLiteral("Named"), QStringLiteral("Notes"), {}, {}, {}, {}, QStringLiteral("n")},
             {QVariant(), QStringLiteral("Notes"), {}, {}, {}, {}, QStringLiteral("nameless")},
             {QStringLiteral("Other"), QStringLiteral("Links"), {}, {}, {}, {}, {}}});
        Form1* form = user::openRecordsWindow();
        user::choose(form->ComboDescription, 2);
        QCOMPARE(form->shownId(), ids[2]);
        // "o" matches Other, which is already shown, so the shown record does not change.
        search(form, QStringLiteral("o"));
        QCOMPARE(form->shownId(), ids[2]);
        // Emptying the box shows the first record, the nameless ids[1]. Its notes field shows
        // "nameless", which proves the right row is loaded despite its null description.
        QTest::keyClick(form->TextSearch, Qt::Key_Backspace);
        QCOMPARE(form->TextSearch->text(), QString());
        QCOMPARE(form->shownId(), ids[1]);
        QCOMPARE(form->TextNotes->toPlainText(), QStringLiteral("nameless"));
        VERIFY_IN_STEP(form);
    }

    // A category typed into the box that no record has: the list empties with the set, and unticking
    // brings every record back.
    void filterThatNoRecordPasses() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        db::replaceNotes(sampleNotes());
        Form1* form = user::openRecordsWindow();
        user::choose(form->ComboDescription, QStringLiteral("Holiday"));
        user::retype(form->ComboCategory, QStringLiteral("Recipes"));
        user::click(form->CheckFilterCat);
        // With nothing passing, the record set is empty, the list is empty, no record is shown and
        // the record label is blank.
        QCOMPARE(form->rsAccounts()->RecordCount(), 0);
        QCOMPARE(form->ComboDescription->count(), 0);
        QCOMPARE(form->shownId(), 0);
        QCOMPARE(form->LabelButtom->text(), QString());
        // An edit made while no record is shown must reach no row; the loop below checks every
        // row.
        user::retype(form->TextNotes, QStringLiteral("goes nowhere"));
        user::leaveTo(form->TextLink);
        user::click(form->CheckFilterCat);
        // Unticking restores all 12 sample records.
        QCOMPARE(form->ComboDescription->count(), 12);
        for (const QVariantMap& row : db::rows())
            QVERIFY(row.value(QStringLiteral("Note")).toString() != QLatin1String("goes nowhere"));
        QCOMPARE(db::note(db::idOf(QStringLiteral("Holiday"))).value(QStringLiteral("Category")).toString(),
                 QStringLiteral("Notes"));
        VERIFY_IN_STEP(form);
    }
};

// Creates the application and runs every private slot of TestSearch.
QTEST_MAIN(TestSearch)
#include "tst_search.moc"
