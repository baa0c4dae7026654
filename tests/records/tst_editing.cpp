// Editing in the records window: where saves land, New / Delete / Rename, bad input, the copies.
#include "RecordsTest.h"
#include "data/DbError.h"
#include "platform/Twips.h"
#include "windows/common/Clipboard.h"
#include "windows/common/MsgBox.h"

#include <QMimeData>
#include <QScopeGuard>

namespace {

// Shows the search box the way the user does: the pointer passes over its place in the toolbar.
void revealSearch(Form1* form) {
    // Two moves, so the pointer really moves even if it rested there before.
    for (int x : {Form1::SearchLeft + 150, Form1::SearchLeft + 300})
        QTest::mouseMove(form->picToolBar,
                         QPoint(platform::twips::toPixels(x), form->picToolBar->height() / 2));
    // Polls until the box is visible or the wait times out, so a box that shows only after the
    // move events have been handled still passes, while one that never shows fails the test.
    QTRY_VERIFY(form->TextSearch->isVisible());
}

// Reads the stored Note column of record id as text; a missing key or a null note gives an empty
// string, so callers cannot tell those two apart from an empty note.
QString noteOf(int id) {
    return db::note(id).value(QStringLiteral("Note")).toString();
}

} // namespace

// Each private slot is a Qt Test function, and each slot ending in _data feeds rows to the slot of
// the same name without it, which runs once per row.
class TestEditing : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once, before the first test function.
    void initTestCase() { quietPlatformWarnings(); }
    // Qt Test calls this after every test function and after every data row, so the forms one row
    // leaves behind do not reach the next row.
    void cleanup() { forms::dropAll(); }

    // Text typed into the notes box belongs to the record shown while it was typed, whatever makes another
    // record current next; and the record shown afterwards takes the next edit.
    void editsLandInTheRecordShown_data() {
        // The row name doubles as the action string, so each name must match one of the branches
        // in the test exactly.
        QTest::addColumn<QString>("action");
        for (const char* row :
             {"choose", "new", "rename", "delete", "search hit", "failed search", "hit then miss",
              "quote search", "find next", "find next, no match", "category filter on", "category filter off",
              "subcategory filter on", "subcategory filter off", "edit list"})
            QTest::newRow(row) << QString::fromLatin1(row);
    }
    void editsLandInTheRecordShown() {
        QFETCH(QString, action);
        // Both helpers live for the whole row; answers queued on `answers` are used up by the
        // message boxes and Form11 prompts that the clicks below raise.
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        QList<Note> notes = sampleNotes();
        // Adds a record whose description holds an apostrophe, so searches and filters run against
        // stored quote characters as well as the sample's records.
        notes.append(
            {QStringLiteral("Dana's Blog"), QStringLiteral("Links"), QStringLiteral("News"), {}, {}, {}, {}});
        // The ids come back in the order of `notes`; the check two lines down relies on ids[3]
        // being Daily News.
        const QList<int> ids = db::replaceNotes(notes);
        // A snapshot of every row keyed by id, used after the action to prove that no other
        // record's note changed.
        const auto before = db::rows();
        Form1* form = user::openRecordsWindow();
        user::choose(form->ComboDescription, QStringLiteral("Daily News"));
        const int shownFirst = form->shownId();
        QCOMPARE(shownFirst, ids[3]);
        // The text is typed but not yet left, and focus stays in the notes box; any save has to
        // come from whatever the chosen action does to the shown record.
        user::retype(form->TextNotes, QStringLiteral("typed while Daily News was shown"));
        QVERIFY(form->TextNotes->hasFocus());

        // In these branches ImageAcctsEdit index 0 is New, index 1 is Delete (it asks for
        // confirmation) and index 2 is Rename.
        if (action == QLatin1String("choose")) {
            user::choose(form->ComboDescription, QStringLiteral("Bank"));
        } else if (action == QLatin1String("new")) {
            // Answers the Form11 prompt that New opens by entering "Zulu", so a new record becomes
            // current.
            answers.setNextModal(QStringLiteral("Form11"), user::answerInput(QStringLiteral("Zulu")));
            user::click(form->ImageAcctsEdit[0]);
        } else if (action == QLatin1String("rename")) {
            answers.setNextModal(QStringLiteral("Form11"), user::answerInput(QStringLiteral("Aaa Daily")));
            user::click(form->ImageAcctsEdit[2]);
        } else if (action == QLatin1String("delete")) {
            // Confirms the delete question, so the record that holds the typed text goes away.
            answers.setNextAnswer(vbYes);
            user::click(form->ImageAcctsEdit[1]);
        } else if (action == QLatin1String("search hit")) {
            revealSearch(form);
            // A search text that finds a record, so the search alone changes the record shown.
            user::typeInto(form->TextSearch, QStringLiteral("kes"));
        } else if (action == QLatin1String("failed search")) {
            revealSearch(form);
            // A search text that finds nothing, to check that a miss neither loses the typed text
            // nor moves it elsewhere.
            user::typeInto(form->TextSearch, QStringLiteral("zzz"));
        } else if (action == QLatin1String("hit then miss")) {
            revealSearch(form);
            // As the row name says, the text matches until its last letter makes it miss.
            user::typeInto(form->TextSearch, QStringLiteral("insuranceX"));
        } else if (action == QLatin1String("quote search")) {
            revealSearch(form);
            // A lone apostrophe as the search text, so quoting in the search's lookup is exercised
            // while unsaved text is pending.
            user::typeInto(form->TextSearch, QStringLiteral("'"));
        } else if (action == QLatin1String("find next")) {
            revealSearch(form);
            user::typeInto(form->TextSearch, QStringLiteral("o"));
            // Find Next moves on from the first "o" match to a later one.
            user::click(form->ImageMoveNext);
        } else if (action == QLatin1String("find next, no match")) {
            revealSearch(form);
            user::typeInto(form->TextSearch, QStringLiteral("Dail"));
            // The second call leaves a search text that, per the row name, has no match when Find
            // Next is pressed.
            user::typeInto(form->TextSearch, QStringLiteral("q"));
            user::click(form->ImageMoveNext);
        } else if (action == QLatin1String("category filter on")) {
            user::click(form->CheckFilterCat);
        } else if (action == QLatin1String("category filter off")) {
            user::click(form->CheckFilterCat);
            // A second click clears the box again, so the list goes back to unfiltered with the
            // typed text still pending.
            user::click(form->CheckFilterCat);
        } else if (action == QLatin1String("subcategory filter on")) {
            user::click(form->CheckFilterSubCat);
        } else if (action == QLatin1String("subcategory filter off")) {
            user::click(form->CheckFilterSubCat);
            user::click(form->CheckFilterSubCat);
        } else if (action == QLatin1String("edit list")) {
            user::click(form->CommandEditSC);
        }
        // A failed QVERIFY inside a helper returns only from that helper, so the test stops here
        // instead of checking a half-done action.
        QVERIFY(!QTest::currentTestFailed());

        // What was typed is stored once, in the record that was shown (unless that record was deleted).
        const auto afterFirst = db::rows();
        // Counts rows holding the typed text; every other row that existed before must still hold
        // its old note.
        int holders = 0;
        for (auto it = afterFirst.begin(); it != afterFirst.end(); ++it) {
            if (it->value(QStringLiteral("Note")).toString() ==
                QLatin1String("typed while Daily News was shown"))
                ++holders;
            else if (before.contains(it.key()))
                QCOMPARE(it->value(QStringLiteral("Note")), before[it.key()].value(QStringLiteral("Note")));
        }
        // Delete removes the very record the text belonged to, so the text must be stored nowhere.
        if (action == QLatin1String("delete")) {
            QCOMPARE(holders, 0);
            QVERIFY(!afterFirst.contains(shownFirst));
        } else {
            QCOMPARE(holders, 1);
            QCOMPARE(noteOf(shownFirst), QStringLiteral("typed while Daily News was shown"));
        }

        // The record shown now is the one the list names, and it takes the next edit.
        const int shown = form->shownId();
        // Zero would mean no record is shown; every action here leaves at least one.
        QVERIFY(shown != 0);
        VERIFY_IN_STEP(form);
        // The shown id and the combo's text must agree, or the next edit would land in a record
        // the user does not see.
        QCOMPARE(db::note(shown).value(QStringLiteral("Description")).toString(),
                 form->ComboDescription->currentText());
        user::retype(form->TextNotes, QStringLiteral("second edit"));
        // Leaving the notes box is what stores the second edit.
        user::leaveTo(form->ComboDescription);
        QCOMPARE(noteOf(shown), QStringLiteral("second edit"));
        // Counted over all rows, so the second edit is proven to be stored once and only in the
        // record shown now.
        int secondHolders = 0;
        for (const QVariantMap& row : db::rows())
            secondHolders += row.value(QStringLiteral("Note")).toString() == QLatin1String("second edit");
        QCOMPARE(secondHolders, 1);
    }

    // Typing into the description box without choosing an entry (the completer fills in the rest) does
    // not choose a record: Delete and Rename name the record shown, and change that record only.
    void typedDescriptionIsNotAChoice_data() {
        // `typed` is keyed into the description box; "Gm" is completed by the completer, "Gzz"
        // matches no entry.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("typed");
        QTest::newRow("delete, completed") << "delete"
                                           << "Gm";
        QTest::newRow("delete, typed whole") << "delete"
                                             << "Gmail";
        QTest::newRow("rename, completed") << "rename"
                                           << "Gm";
        QTest::newRow("rename, no such entry") << "rename"
                                               << "Gzz";
        // "keep" answers No to the delete question; "filter" ticks the category filter instead of
        // editing.
        QTest::newRow("delete answered no") << "keep"
                                            << "Gm";
        QTest::newRow("category filter ticked") << "filter"
                                                << "Gm";
    }
    void typedDescriptionIsNotAChoice() {
        QFETCH(QString, action);
        QFETCH(QString, typed);
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        // No replaceNotes call here, so these records come from the folder's own data; the test
        // needs both names to exist there.
        const int accu = db::idOf(QStringLiteral("AccuWeather"));
        const int gmail = db::idOf(QStringLiteral("Gmail"));
        QVERIFY(accu && gmail);
        const auto before = db::rows();
        Form1* form = user::openRecordsWindow();
        user::choose(form->ComboDescription, QStringLiteral("AccuWeather"));
        QCOMPARE(form->shownId(), accu);
        QLineEdit* edit = form->ComboDescription->lineEdit();
        // Clears the box and types without picking an entry, so the record shown stays AccuWeather
        // while the box's text names Gmail or nothing.
        user::clickInto(form->ComboDescription);
        QTest::keySequence(edit, QKeySequence::SelectAll);
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, typed);
        // startsWith rather than equality, because the completer may append the rest of a matching
        // entry.
        QVERIFY(edit->text().startsWith(typed));
        if (typed == QLatin1String("Gm"))
            QCOMPARE(edit->text(), QStringLiteral("Gmail")); // the completer's offer

        if (action == QLatin1String("filter")) {
            // The filter takes the category of the record shown, not of the one the box offered.
            user::click(form->CheckFilterCat);
            // Links is AccuWeather's category; the Gmail text in the box does not change which
            // category is filtered.
            QCOMPARE(form->FilterCat, QStringLiteral("Links"));
            // Ticking the filter writes nothing to the table.
            QCOMPARE(db::rows(), before);
        } else if (action == QLatin1String("rename")) {
            // The prompt must start out with the shown record's name, not with what was typed into
            // the box.
            answers.setNextModal(QStringLiteral("Form11"), [](QWidget* w) {
                QCOMPARE(qobject_cast<Form11*>(w)->TextInput->text(), QStringLiteral("AccuWeather"));
                user::answerInput(QStringLiteral("Accu Renamed"))(w);
            });
            user::click(form->ImageAcctsEdit[2]);
            QCOMPARE(db::note(accu).value(QStringLiteral("Description")).toString(),
                     QStringLiteral("Accu Renamed"));
            // The record that the typed text named is never touched, whatever the action.
            QCOMPARE(db::note(gmail), before.value(gmail));
            QCOMPARE(form->shownId(), accu);
            QCOMPARE(form->ComboDescription->currentText(), QStringLiteral("Accu Renamed"));
        } else {
            // vbNo for the "keep" row, vbYes for the delete rows.
            answers.setNextAnswer(action == QLatin1String("keep") ? vbNo : vbYes);
            user::click(form->ImageAcctsEdit[1]);
            QCOMPARE(answers.shown().size(), 1);
            // The question names the record shown, which shows that Delete ignores the typed text.
            QCOMPARE(answers.shown()[0].text, QStringLiteral("Are you sure you want to Delete AccuWeather?"));
            QCOMPARE(db::note(gmail), before.value(gmail));
            if (action == QLatin1String("keep")) {
                QCOMPARE(db::rows(), before);
                QCOMPARE(form->shownId(), accu);
                QCOMPARE(form->ComboDescription->currentText(), QStringLiteral("AccuWeather"));
            } else {
                QVERIFY(!db::rows().contains(accu));
                // Exactly one row goes: AccuWeather, not Gmail.
                QCOMPARE(db::rows().size(), before.size() - 1);
            }
        }
        VERIFY_IN_STEP(form);
        // The link box must match the record now shown, whichever record that is after the action.
        QCOMPARE(form->TextLink->text(), db::note(form->shownId()).value(QStringLiteral("Link")).toString());
    }

    // Typed notes are stored in the record shown before a way of changing the record that takes no
    // focus from the notes box shows the next one.
    void typedNotesSurviveAMoveWithoutFocusChange_data() {
        QTest::addColumn<QString>("move");
        QTest::newRow("find next") << "find next";
        QTest::newRow("entry chosen by the program") << "select";
        QTest::newRow("new") << "new";
    }
    // Unlike the test above, the record changes while focus stays in the notes box, so no
    // focus-out can trigger the save.
    void typedNotesSurviveAMoveWithoutFocusChange() {
        QFETCH(QString, move);
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        const QList<int> ids = db::replaceNotes(sampleNotes());
        Form1* form = user::openRecordsWindow();
        revealSearch(form);
        // With the sample data the search "ai" shows Daily News first; the next line pins it.
        user::typeInto(form->TextSearch, QStringLiteral("ai"));
        QCOMPARE(form->shownId(), ids[3]); // Daily News
        user::retype(form->TextNotes, QStringLiteral("typed, then moved on"));
        QVERIFY(form->TextNotes->hasFocus());
        if (move == QLatin1String("find next")) {
            user::click(form->ImageMoveNext);
            // Find Next moves on to Kestrel Mail, the next match of "ai".
            QCOMPARE(form->shownId(), ids[0]); // Kestrel Mail
        } else if (move == QLatin1String("select")) {
            // Chooses entry 0 from code rather than by a user pick; Aardvark Forum being entry 0
            // shows the list is sorted by description, not by id.
            form->selectDescription(0);
            QCOMPARE(form->shownId(), ids[6]); // Aardvark Forum
        } else {
            // The dialog's user never leaves the notes box's window: no focus change reaches it.
            answers.setNextModal(QStringLiteral("Form11"), user::answerInput(QStringLiteral("Zulu")));
            user::click(form->ImageAcctsEdit[0]);
        }
        // The pending text went to Daily News even though the notes box never lost focus.
        QCOMPARE(noteOf(ids[3]), QStringLiteral("typed, then moved on"));
        // The box now shows the next record's note, so nothing typed remains to be saved twice.
        QVERIFY(form->TextNotes->toPlainText() != QLatin1String("typed, then moved on"));
        VERIFY_IN_STEP(form);
    }

    // A click that arrives together with the end of typing (press and release queued at once) is
    // handled in order: the save on leaving the box lets no input run inside the focus change.
    void clickRightAfterTyping_data() {
        QTest::addColumn<QString>("target");
        QTest::newRow("Auto Submit") << "CheckSubmit";
        QTest::newRow("category filter") << "CheckFilterCat";
    }
    void clickRightAfterTyping() {
        QFETCH(QString, target);
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        const QList<int> ids = db::replaceNotes(sampleNotes());
        Form1* form = user::openRecordsWindow();
        user::choose(form->ComboDescription, QStringLiteral("Kestrel Mail"));
        // The target check box is looked up by object name, so each row name must be an existing
        // child's objectName.
        auto* box = form->findChild<QCheckBox*>(target);
        QVERIFY(box && box->isEnabled() && !box->isChecked());
        user::retype(form->TextNotes, QStringLiteral("typed just before the click"));
        // The release is already queued when the press comes, as when a quick click right after the last
        // key arrives at once.
        const QPoint at(5, box->height() / 2);
        // The release is posted, not sent: it waits in the queue while the press below is sent at
        // once, as when both arrive together.
        QCoreApplication::postEvent(box, new QMouseEvent(QEvent::MouseButtonRelease, at, box->mapToGlobal(at),
                                                         Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
        // The press moves focus out of the notes box and so triggers its save; if that save ran
        // the event loop, the queued release would arrive inside the focus change.
        QTest::mousePress(box, Qt::LeftButton, {}, at);
        // Only now is the release delivered, after the press and the save have finished.
        QCoreApplication::sendPostedEvents();
        QVERIFY(box->hasFocus());
        // A check box toggles on release, so a ticked box proves press and release both reached
        // it, in that order.
        QVERIFY(box->isChecked());
        QCOMPARE(noteOf(ids[0]), QStringLiteral("typed just before the click"));
        if (target == QLatin1String("CheckSubmit"))
            QCOMPARE(db::note(ids[0]).value(QStringLiteral("pSubmit")).toBool(), true);
        else
            QCOMPARE(form->ComboDescription->count(), 4); // the Accounts of the sample
        // Neither the save nor the click raised any message box.
        QVERIFY(answers.shown().isEmpty());
    }

    // Clearing the link box stores NULL in Link rather than an empty string, and leaves the
    // record's other columns as they were.
    void emptyingALinkStoresNull() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        const QList<int> ids = db::replaceNotes(sampleNotes());
        Form1* form = user::openRecordsWindow();
        user::choose(form->ComboDescription, QStringLiteral("Kestrel Mail"));
        user::retype(form->TextLink, QString());
        user::leaveTo(form->TextUserID);
        const QVariantMap row = db::note(ids[0]);
        QVERIFY(row.value(QStringLiteral("Link")).isNull());
        // The untouched columns keep the sample's Kestrel Mail values.
        QCOMPARE(row.value(QStringLiteral("UserID")).toString(), QStringLiteral("kes"));
        QCOMPARE(row.value(QStringLiteral("Pwd")).toString(), QStringLiteral("pw1"));
        QCOMPARE(row.value(QStringLiteral("Note")).toString(), QStringLiteral("first account"));
    }

    // A value longer than the column shows the engine's message; the other boxes are still stored.
    void tooLongValueLosesNothingElse_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("fits");
        // The rows bracket the column sizes: 50 characters fit UserID and 51 do not; 50 fit Pwd
        // and 80 do not.
        QTest::newRow("user id of 50") << "TextUserID"
                                       << "UserID" << 50 << true;
        QTest::newRow("user id of 51") << "TextUserID"
                                       << "UserID" << 51 << false;
        QTest::newRow("password of 50") << "TextPwd"
                                        << "Pwd" << 50 << true;
        QTest::newRow("password of 80") << "TextPwd"
                                        << "Pwd" << 80 << false;
    }
    void tooLongValueLosesNothingElse() {
        QFETCH(QString, box);
        QFETCH(QString, column);
        QFETCH(int, length);
        QFETCH(bool, fits);
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        const QList<int> ids = db::replaceNotes(sampleNotes());
        Form1* form = user::openRecordsWindow();
        user::choose(form->ComboDescription, QStringLiteral("Kestrel Mail"));
        auto* edit = form->findChild<QLineEdit*>(box);
        user::retype(form->TextNotes, QStringLiteral("new note"));
        user::retype(form->TextLink, QStringLiteral("https://new.example"));
        // For example, the "user id of 51" row puts 51 'x' characters in the UserID box.
        const QString value = QString(length, QLatin1Char('x'));
        user::retype(edit, value);
        // The OK answer is queued only when the engine's message is expected; in rows that fit, no
        // box may appear.
        if (!fits)
            answers.setNextAnswer(vbOK);
        user::leaveTo(form->TextNotes);
        const QVariantMap row = db::note(ids[0]);
        if (fits) {
            QVERIFY(answers.shown().isEmpty());
            QCOMPARE(row.value(column).toString(), value);
        } else {
            // Polled, because the message may appear only after the focus change has completed.
            QTRY_COMPARE(answers.shown().size(), 1);
            QCOMPARE(answers.shown()[0].text, data::ErrorText::FieldTooSmall);
            // Icon 0: the message is shown with no icon.
            QCOMPARE(answers.shown()[0].icon, 0);
            // The over-long column keeps the sample's earlier value ("kes" or "pw1").
            QCOMPARE(row.value(column).toString(),
                     column == QLatin1String("UserID") ? QStringLiteral("kes") : QStringLiteral("pw1"));
            // The rejected text stays in the box so the user can shorten it instead of retyping
            // it.
            QCOMPARE(edit->text(), value); // still there to be shortened
        }
        // The notes and link typed in the same visit are stored despite the failed column.
        QCOMPARE(row.value(QStringLiteral("Note")).toString(), QStringLiteral("new note"));
        QCOMPARE(row.value(QStringLiteral("Link")).toString(), QStringLiteral("https://new.example"));
        // Leaving for another record tries the save again and says so again; that record is untouched.
        if (!fits)
            answers.setNextAnswer(vbOK);
        // Moving to Bank tries the save again; for a value that is too long this raises a second
        // message.
        user::choose(form->ComboDescription, QStringLiteral("Bank"));
        QTRY_COMPARE(answers.shown().size(), fits ? 0 : 2);
        // The first record's column is the same as after the first attempt: stored when it fit,
        // unchanged when it did not.
        QCOMPARE(db::note(ids[0]).value(column), row.value(column));
        // Bank keeps its sample UserID "me", so the failed value never lands in the next record.
        QCOMPARE(db::note(ids[1]).value(QStringLiteral("UserID")).toString(), QStringLiteral("me"));
    }

    void newRecord_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("filterOn");
        QTest::addColumn<QString>("stored");
        QTest::newRow("plain") << "Zeppelin Club" << false << "Zeppelin Club";
        QTest::newRow("with the category filter on") << "Zeppelin Club" << true << "Zeppelin Club";
        QTest::newRow("apostrophe") << "O'Brien's Shop" << true << "O'Brien's Shop";
        // 30 characters typed, 25 stored: the last five characters are cut off.
        QTest::newRow("cut at 25 characters")
            << "abcdefghijklmnopqrstuvwxyz0123" << false << "abcdefghijklmnopqrstuvwxy";
        QTest::newRow("same as another") << "Bank" << false << "Bank";
    }
    void newRecord() {
        QFETCH(QString, typed);
        QFETCH(bool, filterOn);
        QFETCH(QString, stored);
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        db::replaceNotes(sampleNotes());
        Form1* form = user::openRecordsWindow();
        user::choose(form->ComboDescription, QStringLiteral("Bank"));
        if (filterOn) {
            user::click(form->CheckFilterCat);
            // Four entries with the filter on, the sample's Accounts.
            QCOMPARE(form->ComboDescription->count(), 4);
        }
        // Checks that the prompt opens in description mode, empty, with the link and shortcut
        // options hidden.
        answers.setNextModal(QStringLiteral("Form11"), [&](QWidget* w) {
            auto* dialog = qobject_cast<Form11*>(w);
            QCOMPARE(dialog->Label1->text(), QStringLiteral("Plese Enter Description"));
            QCOMPARE(dialog->Label4->text(), QStringLiteral("Description"));
            QCOMPARE(dialog->TextInput->text(), QString());
            QVERIFY(dialog->OptionLink->isHidden() && dialog->OptionShortcut->isHidden());
            user::answerInput(typed)(w);
        });
        user::click(form->ImageAcctsEdit[0]);
        // The prompt is unloaded once it has been answered.
        QVERIFY(!forms::isLoaded<Form11>());
        // New turns the category filter off, so 13 entries show: the 12 of the sample plus the new
        // one.
        QVERIFY(!form->CheckFilterCat->isChecked());
        QCOMPARE(form->ComboDescription->count(), 13);
        const int id = form->shownId();
        const QVariantMap row = db::note(id);
        QCOMPARE(row.value(QStringLiteral("Description")).toString(), stored);
        // A new record has no category yet; the window puts focus on the category box for it.
        QVERIFY(row.value(QStringLiteral("Category")).isNull());
        QCOMPARE(form->ComboDescription->currentText(), stored);
        QCOMPARE(form->ComboCategory->currentText(), QString());
        QTRY_VERIFY(form->ComboCategory->hasFocus());
        // These fields stay disabled until a category is chosen, so nothing can be typed into a
        // record without one.
        for (QWidget* w : QList<QWidget*>{form->TextLink, form->TextUserID, form->TextPwd, form->CheckSubmit,
                                          form->ComboSubCategory})
            QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
        QCOMPARE(form->TextLink->text(), QString());
        // The label counts from 1, so it is the combo index plus one; "Record 14 / 13" would show
        // an off-by-one.
        QCOMPARE(form->LabelButtom->text(),
                 QStringLiteral("Record %1 / 13").arg(form->ComboDescription->currentIndex() + 1));
        VERIFY_IN_STEP(form);
        // Choosing its category stores it in the new record and opens the fields.
        user::choose(form->ComboCategory, QStringLiteral("Accounts"));
        QCOMPARE(db::note(id).value(QStringLiteral("Category")).toString(), QStringLiteral("Accounts"));
        QVERIFY(form->TextUserID->isEnabled());
        user::retype(form->TextUserID, QStringLiteral("newuser"));
        user::leaveTo(form->TextPwd);
        QCOMPARE(db::note(id).value(QStringLiteral("UserID")).toString(), QStringLiteral("newuser"));
        // The category filter now works on it, apostrophes and all.
        user::click(form->CheckFilterCat);
        // Five entries: the four sample Accounts plus the new record, whose description may hold
        // an apostrophe.
        QCOMPARE(form->ComboDescription->count(), 5);
        VERIFY_IN_STEP(form);
    }

    void newCancelledAddsNothing_data() {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("empty text") << false;
        QTest::newRow("close box") << true;
    }
    void newCancelledAddsNothing() {
        QFETCH(bool, closeBox);
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        db::replaceNotes(sampleNotes());
        const auto before = db::rows();
        Form1* form = user::openRecordsWindow();
        user::choose(form->ComboDescription, QStringLiteral("Bank"));
        user::click(form->CheckFilterCat);
        // The close-box row types text first, to show that closing discards it instead of treating
        // it as an answer.
        if (closeBox)
            answers.setNextModal(QStringLiteral("Form11"), [](QWidget* w) {
                QTest::keyClicks(qobject_cast<Form11*>(w)->TextInput, QStringLiteral("typed then closed"));
                user::pressCloseBox(w);
            });
        else
            answers.setNextModal(QStringLiteral("Form11"), user::answerInput(QString()));
        user::click(form->ImageAcctsEdit[0]);
        // Either way of cancelling writes nothing, and the filter the user had set stays on.
        QCOMPARE(db::rows(), before);
        QVERIFY(form->CheckFilterCat->isChecked());
        QCOMPARE(form->ComboDescription->count(), 4);
        QVERIFY(!forms::isLoaded<Form11>());
        VERIFY_IN_STEP(form);
    }

    void newOnAnEmptyTable() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        // An empty table: the window opens with no record shown.
        db::replaceNotes({});
        Form1* form = user::openRecordsWindow();
        answers.setNextModal(QStringLiteral("Form11"), user::answerInput(QStringLiteral("First")));
        user::click(form->ImageAcctsEdit[0]);
        // New on an empty table gives one entry, shown as record 1 of 1.
        QCOMPARE(form->ComboDescription->count(), 1);
        QCOMPARE(form->LabelButtom->text(), QStringLiteral("Record 1 / 1"));
        user::retype(form->TextNotes, QStringLiteral("its note"));
        user::leaveTo(form->ComboDescription);
        // The new record takes edits like any other.
        QCOMPARE(noteOf(form->shownId()), QStringLiteral("its note"));
        VERIFY_IN_STEP(form);
    }

    void deleteRecord_data() {
        // false means replaceNotes is skipped and the folder's own records are used.
        QTest::addColumn<bool>("sample"); // the sample records, or the template's
        QTest::addColumn<QString>("description");
        // An index into the records of that description, in list order, used when two share one
        // name.
        QTest::addColumn<int>("occurrence"); // which of the records of that description is shown
        QTest::addColumn<int>("answer");
        QTest::newRow("no") << true << "Cinema" << 0 << int(vbNo);
        QTest::newRow("yes") << true << "Cinema" << 0 << int(vbYes);
        QTest::newRow("yes, the first record") << true << "Aardvark Forum" << 0 << int(vbYes);
        QTest::newRow("yes, the last record") << true << "Weather Now" << 0 << int(vbYes);
        // The template has two "Orvane Labs": the one shown goes, the other stays.
        QTest::newRow("yes, the second of two of one name") << false << "Orvane Labs" << 1 << int(vbYes);
        QTest::newRow("yes, the first of two of one name") << false << "Orvane Labs" << 0 << int(vbYes);
    }
    void deleteRecord() {
        QFETCH(bool, sample);
        QFETCH(QString, description);
        QFETCH(int, occurrence);
        QFETCH(int, answer);
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        if (sample)
            db::replaceNotes(sampleNotes());
        QList<int> same;
        // Collects, in list order, the ids of every record with this description.
        for (int listed : db::listedIds())
            if (db::note(listed).value(QStringLiteral("Description")).toString() == description)
                same.append(listed);
        // The occurrence asked for must exist in the data.
        QVERIFY(occurrence < same.size());
        const int id = same[occurrence];
        const int before = int(db::rows().size());
        Form1* form = user::openRecordsWindow();
        // The list position of the id is the combo entry to choose, since the combo lists records
        // in that order.
        const int entry = int(db::listedIds().indexOf(id));
        user::choose(form->ComboDescription, entry);
        QCOMPARE(form->shownId(), id);
        answers.setNextAnswer(answer);
        user::click(form->ImageAcctsEdit[1]);
        QCOMPARE(answers.shown().size(), 1);
        // The question names the description; the buttons are Yes/No and the icon is critical.
        QCOMPARE(answers.shown()[0].text,
                 QStringLiteral("Are you sure you want to Delete ") + description + QStringLiteral("?"));
        QCOMPARE(answers.shown()[0].buttons, int(vbYesNo));
        QCOMPARE(answers.shown()[0].icon, int(vbCritical));
        if (answer == vbNo) {
            QVERIFY(db::rows().contains(id));
            QCOMPARE(form->shownId(), id);
        } else {
            QVERIFY(!db::rows().contains(id));
            QCOMPARE(db::rows().size(), before - 1);
            // Of the records that share the name, only the one shown is removed.
            for (int other : same)
                QCOMPARE(db::rows().contains(other), other != id);
            // After a delete the list has one entry fewer and shows its first record, not a
            // neighbour.
            QCOMPARE(form->ComboDescription->count(), before - 1);
            QCOMPARE(form->ComboDescription->currentIndex(), 0);
            QCOMPARE(form->LabelButtom->text(), QStringLiteral("Record 1 / %1").arg(before - 1));
            QCOMPARE(form->shownId(), db::listedIds().value(0));
        }
        VERIFY_IN_STEP(form);
    }

    void deletingTheOnlyRecordLeavesAnEmptyWindow() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        // A single sample record, so Delete empties the table.
        db::replaceNotes(sampleNotes().mid(0, 1));
        Form1* form = user::openRecordsWindow();
        answers.setNextAnswer(vbYes);
        user::click(form->ImageAcctsEdit[1]);
        QVERIFY(db::rows().isEmpty());
        QCOMPARE(form->ComboDescription->count(), 0);
        QCOMPARE(form->ComboDescription->currentText(), QString());
        QCOMPARE(form->TextLink->text(), QString());
        QCOMPARE(form->TextNotes->toPlainText(), QString());
        // Every box and the label are blank, and shownId is 0, meaning no record.
        QCOMPARE(form->LabelButtom->text(), QString());
        QCOMPARE(form->shownId(), 0);
        // Typing now stores nothing anywhere.
        user::retype(form->TextNotes, QStringLiteral("orphan"));
        user::leaveTo(form->ComboDescription);
        // With no record shown, the typed note goes nowhere and no row is created.
        QVERIFY(db::rows().isEmpty());
    }

    void renameRecord_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("moves to the end") << "Zed's Place"
                                          << "Zed's Place";
        QTest::newRow("moves to the front") << "Abacus"
                                            << "Abacus";
        QTest::newRow("same name as another") << "Bank"
                                              << "Bank";
        // An empty answer leaves the description unchanged.
        QTest::newRow("emptied: nothing changes") << ""
                                                  << "Daily News";
    }
    void renameRecord() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        db::replaceNotes(sampleNotes());
        const int id = db::idOf(QStringLiteral("Daily News"));
        Form1* form = user::openRecordsWindow();
        user::choose(form->ComboDescription, QStringLiteral("Daily News"));
        answers.setNextModal(QStringLiteral("Form11"), [&](QWidget* w) {
            auto* dialog = qobject_cast<Form11*>(w);
            QCOMPARE(dialog->Label1->text(), QStringLiteral("Rename Description"));
            QCOMPARE(dialog->TextInput->text(), QStringLiteral("Daily News"));
            user::answerInput(typed)(w);
        });
        user::click(form->ImageAcctsEdit[2]);
        QCOMPARE(db::note(id).value(QStringLiteral("Description")).toString(), stored);
        QCOMPARE(form->shownId(), id);
        QCOMPARE(form->ComboDescription->currentText(), stored);
        // The record keeps its id and stays shown at its new sorted position; the sample still has
        // 12 records.
        QCOMPARE(form->LabelButtom->text(),
                 QStringLiteral("Record %1 / 12").arg(form->ComboDescription->currentIndex() + 1));
        VERIFY_IN_STEP(form);
    }

    void sameDescriptionTwice() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        // Two descriptions that differ only in case, with another record between them by id.
        const QList<int> ids = db::replaceNotes(
            {{QStringLiteral("Twin"), QStringLiteral("Notes"), {}, {}, {}, {}, QStringLiteral("older")},
             {QStringLiteral("Alpha"), QStringLiteral("Notes"), {}, {}, {}, {}, {}},
             {QStringLiteral("twin"), QStringLiteral("Notes"), {}, {}, {}, {}, QStringLiteral("younger")}});
        Form1* form = user::openRecordsWindow();
        // Sorted, Alpha comes first and Twin before twin, so entry 2 is the younger record.
        QCOMPARE(form->ComboDescription->itemText(1), QStringLiteral("Twin"));
        QCOMPARE(form->ComboDescription->itemText(2), QStringLiteral("twin"));
        user::choose(form->ComboDescription, 2);
        QCOMPARE(form->TextNotes->toPlainText(), QStringLiteral("younger"));
        user::retype(form->TextNotes, QStringLiteral("edited younger"));
        user::leaveTo(form->ComboDescription);
        // The edit lands in the record chosen by position, not in the other record with the same
        // text.
        QCOMPARE(noteOf(ids[2]), QStringLiteral("edited younger"));
        QCOMPARE(noteOf(ids[0]), QStringLiteral("older"));
        // Renaming the older one to the same text keeps both, in ID order.
        user::choose(form->ComboDescription, 1);
        answers.setNextModal(QStringLiteral("Form11"), user::answerInput(QStringLiteral("twin")));
        // Renaming the older record to "twin" makes the two texts identical.
        user::click(form->ImageAcctsEdit[2]);
        // Identical texts sort by id, so the older record stays current at entry 1.
        QCOMPARE(form->shownId(), ids[0]);
        QCOMPARE(form->ComboDescription->currentIndex(), 1);
        VERIFY_IN_STEP(form);
    }

    void recordWithoutADescriptionKeepsItsEntry() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        // One record has a null description and one an empty string; both must still get an entry.
        const QList<int> ids = db::replaceNotes(
            {{QStringLiteral("Named"), QStringLiteral("Notes"), {}, {}, {}, {}, QStringLiteral("n")},
             {QVariant(), QStringLiteral("Notes"), {}, {}, {}, {}, QStringLiteral("nameless")},
             {QString(), QStringLiteral("Links"), {}, {}, {}, {}, {}}});
        Form1* form = user::openRecordsWindow();
        QCOMPARE(form->ComboDescription->count(), 3);
        // The nameless records sort before "Named", and the first of them is shown on open.
        QCOMPARE(form->ComboDescription->itemText(0), QString());
        QCOMPARE(form->TextNotes->toPlainText(), QStringLiteral("nameless"));
        QCOMPARE(form->shownId(), ids[1]);
        user::retype(form->TextNotes, QStringLiteral("still nameless"));
        // Choosing another entry stores the pending note in the nameless record before Named is
        // shown.
        user::choose(form->ComboDescription, 2);
        QCOMPARE(noteOf(ids[1]), QStringLiteral("still nameless"));
        QCOMPARE(form->shownId(), ids[0]);
        VERIFY_IN_STEP(form);
    }

    void longNoteIsStoredWhole() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        const QList<int> ids = db::replaceNotes(sampleNotes());
        QString note;
        note.reserve(100000);
        // Lines are appended until the note reaches 100000 characters, then cut to exactly that
        // length.
        for (int i = 0; note.size() < 100000; ++i)
            note += QStringLiteral("line %1 of a long note, with an apostrophe's worth\n").arg(i);
        note.truncate(100000);
        Form1* form = user::openRecordsWindow();
        user::choose(form->ComboDescription, QStringLiteral("Groceries"));
        user::clickInto(form->TextNotes);
        QTest::keySequence(form->TextNotes, QKeySequence::SelectAll);
        // The note reaches the box in one paste after Select All, replacing the old note entirely.
        QGuiApplication::clipboard()->setText(note);
        QTest::keySequence(form->TextNotes, QKeySequence::Paste);
        user::leaveTo(form->ComboDescription);
        // Both the length and the content must survive the save.
        QCOMPARE(noteOf(ids[5]).size(), 100000);
        QCOMPARE(noteOf(ids[5]), note);
        user::pressCloseBox(form);
        // Reopening the window reads the note back from the table, not from the box.
        form = user::openRecordsWindow();
        user::choose(form->ComboDescription, QStringLiteral("Groceries"));
        QCOMPARE(form->TextNotes->toPlainText(), note);
    }

    // A note larger than the window can sensibly show is shown cut, with a message, read-only; the
    // stored note stays as it was after showing it, clicking into it and leaving the record.
    void overlongNoteIsShownCutAndKept() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        QList<Note> notes = sampleNotes();
        QString note;
        // 1000 characters over the limit, so cutting is visible in the length checks.
        const qsizetype length = Form1::NoteShownLimit + 1000;
        note.reserve(length + 100);
        for (int i = 0; note.size() < length; ++i)
            note += QStringLiteral("line %1 of a very long note\n").arg(i);
        note.truncate(length);
        // Records index 5 is Groceries, which ids[5] matches after replaceNotes.
        notes[5].note = note;
        const QList<int> ids = db::replaceNotes(notes);
        Form1* form = user::openRecordsWindow();
        // One OK answer, for the single message about the cut note.
        answers.setNextAnswer(vbOK);
        user::choose(form->ComboDescription, QStringLiteral("Groceries"));
        QCOMPARE(answers.shown().size(), 1);
        // The message states the limit, and the box holds exactly that many characters.
        QVERIFY(answers.shown()[0].text.contains(QString::number(Form1::NoteShownLimit)));
        QCOMPARE(form->TextNotes->toPlainText().size(), Form1::NoteShownLimit);
        QVERIFY(form->TextNotes->isReadOnly());
        // The keys fall on a read-only box, so leaving it must not replace the full stored note
        // with the shown part.
        user::clickInto(form->TextNotes);
        QTest::keyClicks(form->TextNotes, QStringLiteral("typed"));
        user::leaveTo(form->ComboDescription);
        QCOMPARE(noteOf(ids[5]), note);
        user::choose(form->ComboDescription, QStringLiteral("Holiday"));
        // Read-only applies only while the over-long note is shown; the next record can be edited
        // again.
        QVERIFY(!form->TextNotes->isReadOnly());
        user::pressCloseBox(form);
        QCOMPARE(noteOf(ids[5]), note);
        // Closing and leaving raise no further message: only the first showing did.
        QCOMPARE(answers.shown().size(), 1);
    }

    void passwordShowsWhileFocused() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        db::replaceNotes(sampleNotes());
        Form1* form = user::openRecordsWindow();
        user::choose(form->ComboDescription, QStringLiteral("Bank"));
        // "secret" is masked as six asterisks while the box lacks focus.
        QCOMPARE(form->TextPwd->displayText(), QStringLiteral("******"));
        user::click(form->TextPwd);
        // Clicking into the box shows the real text; leaving it masks it again.
        QCOMPARE(form->TextPwd->displayText(), QStringLiteral("secret"));
        user::leaveTo(form->TextUserID);
        QCOMPARE(form->TextPwd->displayText(), QStringLiteral("******"));
    }

    void copiesTakeWhatTheBoxesShow() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        db::replaceNotes(sampleNotes());
        Form1* form = user::openRecordsWindow();
        user::choose(form->ComboDescription, QStringLiteral("Bank"));
        user::click(form->ImageCopyPwd);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("secret"));
        user::retype(form->TextUserID, QStringLiteral("not saved yet"));
        // The copy takes what the box shows, even before that text is stored.
        user::click(form->ImageUsrID);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("not saved yet"));
    }

    // The password copy is marked secret for clipboard managers and cleared after the delay, also once
    // the window has closed; the user ID copy is plain and stays.
    void copiedPasswordIsSecretAndCleared() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        db::replaceNotes(sampleNotes());
        // The clear delay is shortened to 100 ms for the test; the scope guard puts the old value
        // back even when a check fails and returns early.
        Clipboard* service = Clipboard::instance();
        const auto delay = service->clearDelay();
        service->setClearDelay(std::chrono::milliseconds(100));
        const auto restore = qScopeGuard([&] { service->setClearDelay(delay); });
        QClipboard* clipboard = QGuiApplication::clipboard();
        Form1* form = user::openRecordsWindow();
        user::choose(form->ComboDescription, QStringLiteral("Bank"));

        user::click(form->ImageCopyPwd);
        QCOMPARE(clipboard->text(), QStringLiteral("secret"));
        // The password copy carries the secret-hint format, whose data is the bytes "secret".
        QCOMPARE(clipboard->mimeData()->data(Clipboard::SecretHintFormat), QByteArrayLiteral("secret"));
        // The window closes before the delay ends; the clear must still happen afterwards.
        user::pressCloseBox(form);
        // Polled, since the clear comes from the delay running out, not at once.
        QTRY_COMPARE(clipboard->text(), QString());

        form = user::openRecordsWindow();
        user::choose(form->ComboDescription, QStringLiteral("Bank"));
        user::click(form->ImageUsrID);
        QCOMPARE(clipboard->text(), QStringLiteral("me"));
        // The user ID copy has no secret hint.
        QVERIFY(!clipboard->mimeData()->hasFormat(Clipboard::SecretHintFormat));
        // 250 ms is well past the 100 ms delay, so an unwanted clear would have happened by now.
        QTest::qWait(250);
        QCOMPARE(clipboard->text(), QStringLiteral("me"));
    }

    void closingSavesAndClearsTheFilters() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        const QList<int> ids = db::replaceNotes(sampleNotes());
        Form1* form = user::openRecordsWindow();
        user::choose(form->ComboDescription, QStringLiteral("Bank"));
        user::click(form->CheckFilterCat);
        // Bank's category becomes the filter, and the first record it shows becomes current.
        QCOMPARE(form->FilterCat, QStringLiteral("Accounts"));
        user::retype(form->TextLink, QStringLiteral("https://closing.example"));
        // The filter shows the first account.
        const int shown = form->shownId();
        // With the filter on, Aardvark Forum is shown, not Bank, so the link edit belongs to it.
        QCOMPARE(shown, db::idOf(QStringLiteral("Aardvark Forum")));
        // A QPointer turns null when the form is deleted, so the checks below can tell whether it
        // still exists.
        const QPointer<Form1> closing = form;
        user::pressCloseBox(form);
        QVERIFY(!forms::isLoaded<Form1>());
        // Closing saved the pending link into the shown record, and Bank kept its own.
        QCOMPARE(db::note(shown).value(QStringLiteral("Link")).toString(),
                 QStringLiteral("https://closing.example"));
        QCOMPARE(db::note(ids[1]).value(QStringLiteral("Link")).toString(),
                 QStringLiteral("https://bank.example"));
        // Deletion waits for the event loop, so the form can still be read here.
        QVERIFY(closing); // deleted only once control is back in the event loop
        // Closing cleared the category filter and closed the form's connection.
        QCOMPARE(closing->FilterCat, QString());
        QCOMPARE(closing->cnAccounts.State(), int(data::Connection::adStateClosed));
    }
};

// QTEST_MAIN supplies main(); the class is declared in this .cpp, so its moc output has to be
// included here.
QTEST_MAIN(TestEditing)
#include "tst_editing.moc"
