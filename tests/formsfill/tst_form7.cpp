// The Forms Fill window on a real database: sets, choosing, editing, New, Delete, Rename, search, copy.
#include "FormsFillTest.h"
#include "app/DatabaseWatch.h"
#include "platform/Twips.h"
#include "support/DatabaseFiles.h"
#include "support/RawDatabase.h"
#include "support/ReadOnlyFolder.h"
#include "windows/common/Clipboard.h"

#include <QAccessible>
#include <QMimeData>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

// Every test starts with a ProgramFolder, adds its sets through db before opening the window with
// user::openFormsFill, and then checks both the widgets and the rows read back through db. The
// label and value boxes are indexed 2 to 17 and show rows 1 to 16, so box i holds row i - 1. Many
// tests leave a box by clicking into another, because that is the moment the window writes.
class TestForm7 : public QObject {
    Q_OBJECT

private:
    // Three sets: "Bank" (id b), "Home" (id h), "Work" (id w), each with a label and a value in row 1.
    struct Three {
        // The IDs that db::addSet returned for the three sets, so a test can check which stored
        // row a write reached.
        int bank, home, work;
    };
    // Adds the sets in the order Work, Bank, Home, which differs from the title order Bank, Home,
    // Work. A test that sees Bank first therefore shows that the window lists by title and not by
    // the order of adding.
    static Three addThree() {
        Three t;
        t.work = db::addSet(QStringLiteral("Work"), {{1, QStringLiteral("Company")}},
                            {{1, QStringLiteral("Acme")}});
        t.bank =
            db::addSet(QStringLiteral("Bank"), {{1, QStringLiteral("IBAN")}}, {{1, QStringLiteral("NO93")}});
        t.home =
            db::addSet(QStringLiteral("Home"), {{1, QStringLiteral("City")}}, {{1, QStringLiteral("Oslo")}});
        return t;
    }

private slots:
    // Runs once, before any test slot.
    void initTestCase() { quietPlatformWarnings(); }

    // With no set stored, the window keeps the labels it was designed with and a hint in the title
    // box. Box 10 reads Home Phone while box 11 is blank.
    void emptyTableKeepsTheDesignTexts() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        Form7* form = user::openFormsFill();
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), QStringLiteral("Forms Fill & Info"));
        QCOMPARE(form->ComboTitle->currentText(), QStringLiteral("Click New to Add New Set"));
        QCOMPARE(form->TextLabelFieldF[2]->text(), QStringLiteral("First Name"));
        QCOMPARE(form->TextLabelFieldF[7]->text(), QStringLiteral("State/Provice"));
        QCOMPARE(form->TextLabelFieldF[10]->text(), QStringLiteral("Home Phone"));
        QCOMPARE(form->TextLabelFieldF[11]->text(), QString());
        // Delete, Rename, the search and Find Next do nothing: no box may come up.
        user::click(form->ImageRecEdit[1]);
        user::click(form->ImageRename);
        form->TextSearch->setText(QStringLiteral("a"));
        user::click(form->ImageMoveNext);
        // A value typed without a set goes nowhere.
        user::typeInto(form->TextFieldF[2], QStringLiteral("lost"));
        user::clickInto(form->TextFieldF[3]);
        QVERIFY(db::rows().isEmpty());
        QVERIFY(answers.shown().isEmpty());
    }

    // Bank is shown first although it was added second. Its row 1 label and value appear in box 2,
    // and its ID in TextID.
    void loadShowsTheFirstSetByTitle() {
        ProgramFolder folder;
        const Three t = addThree();
        Form7* form = user::openFormsFill();
        QVERIFY(form);
        QCOMPARE(form->ComboTitle->currentText(), QStringLiteral("Bank"));
        QCOMPARE(form->TextID->text(), QString::number(t.bank));
        QCOMPARE(form->TextLabelFieldF[2]->text(), QStringLiteral("IBAN"));
        QCOMPARE(form->TextFieldF[2]->toPlainText(), QStringLiteral("NO93"));
        // The design labels of the other rows make way for the set's (empty) ones.
        QCOMPARE(form->TextLabelFieldF[3]->text(), QString());
        VERIFY_IN_STEP(form);
    }

    // Sixteen labels L1..L16 and values V1..V16 make each box's expected text its own row number:
    // box 2 must read L1 and box 17 must read L16. Each label and copy button must also sit at the
    // height of its value box.
    void rowsFollowTheColumnPositions() {
        ProgramFolder folder;
        QMap<int, QString> labels, values;
        for (int r = 1; r <= 16; ++r) {
            labels.insert(r, QStringLiteral("L%1").arg(r));
            values.insert(r, QStringLiteral("V%1").arg(r));
        }
        const int id = db::addSet(QStringLiteral("All"), labels, values);
        Form7* form = user::openFormsFill();
        QVERIFY(form);
        for (int i = 2; i <= 17; ++i) {
            QCOMPARE(form->TextLabelFieldF[i]->text(), QStringLiteral("L%1").arg(i - 1));
            QCOMPARE(form->TextFieldF[i]->toPlainText(), QStringLiteral("V%1").arg(i - 1));
            QCOMPARE(form->TextLabelFieldF[i]->y(), form->TextFieldF[i]->y());
            QCOMPARE(form->CommandCopyToClipB[i]->y(), form->TextFieldF[i]->y());
        }
        // Pairs 8 and 9 are the oddly spelled columns.
        user::retype(form->TextLabelFieldF[9], QStringLiteral("Eighth"));
        user::retype(form->TextLabelFieldF[10], QStringLiteral("Ninth"));
        user::clickInto(form->TextFieldF[2]);
        // The columns are read by name over a fresh connection, so a label saved under the wrong
        // column fails here. LabelFiel8 and LabelFiel9 must hold the texts of boxes 9 and 10.
        data::Connection cn;
        cn.Open(Module1::connectionString());
        data::Recordset rs;
        rs.Open(QStringLiteral("Select * from FrmFill"), cn);
        rs.MoveFirst();
        QCOMPARE(rs.Fields(QStringLiteral("LabelFiel8")).Value().toString(), QStringLiteral("Eighth"));
        QCOMPARE(rs.Fields(QStringLiteral("LabelFiel9")).Value().toString(), QStringLiteral("Ninth"));
        // Row 16's value is read back as well, to show the label writes left the last value column
        // as it was.
        QCOMPARE(db::value(id, 16).toString(), QStringLiteral("V16"));
    }

    // Leaving one value box stores the set's values: box 4 (row 3) gets new3, and box 9 (row 8),
    // emptied, is stored as null rather than as an empty string. Row 16, untouched, keeps old16.
    void leavingAValueBoxWritesAllSixteen() {
        ProgramFolder folder;
        QMap<int, QString> values;
        for (int r = 1; r <= 16; ++r)
            values.insert(r, QStringLiteral("old%1").arg(r));
        const int id = db::addSet(QStringLiteral("Me"), {}, values);
        Form7* form = user::openFormsFill();
        QVERIFY(form);
        user::retype(form->TextFieldF[4], QStringLiteral("new3"));
        user::retype(form->TextFieldF[9], QString());
        // Clicking into the last label box ends the edit of box 9 and so triggers the write.
        user::clickInto(form->TextLabelFieldF[17]);
        QCOMPARE(db::value(id, 3).toString(), QStringLiteral("new3"));
        QVERIFY(db::value(id, 8).isNull());
        QCOMPARE(db::value(id, 16).toString(), QStringLiteral("old16"));
    }

    // Another writer changed or deleted the set shown while the user typed into it: the window follows
    // the file, the user's typing is stored, nothing of the other writer's is lost, and it is said once.
    void anotherWriterChangedTheSetShown_data() {
        QTest::addColumn<QString>("theirs"); // SQL of the other writer; %1 is the set's ID
        QTest::addColumn<QString>("said");   // the start of the one message
        // With the UPDATE, the other writer changes row 1, the very value the user is typing into.
        // With the DELETE, the whole set goes.
        QTest::newRow("the box typed into") << "UPDATE FrmFill SET Field1 = 'theirs' WHERE ID = %1"
                                            << "This set was changed elsewhere";
        QTest::newRow("the set deleted") << "DELETE FROM FrmFill WHERE ID = %1"
                                         << "The set \"Home\" was deleted elsewhere";
    }
    void anotherWriterChangedTheSetShown() {
        QFETCH(QString, theirs);
        QFETCH(QString, said);
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        answers.setNextAnswer(vbOK);
        // OK answers the one message the test expects.
        const int id = db::addSet(QStringLiteral("Home"), {{1, QStringLiteral("Name")}},
                                  {{1, QStringLiteral("old1")}, {2, QStringLiteral("old2")}});
        Form7* form = user::openFormsFill();
        QVERIFY(form);
        const QString path = Module1::appFile(Module1::DatabaseFile);
        // A DatabaseWatch on the file is held for the rest of the test while the other writer
        // changes it.
        DatabaseWatch watch(path);
        user::append(form->TextFieldF[2], QStringLiteral(" mine"));
        // rawExec writes straight to the file, not through the window. The test requires an empty
        // return from it before waiting for the window to react.
        QCOMPARE(rawExec(path, Module1::DbPassword, theirs.arg(id)), QString());

        // The window reacts after the change and not within rawExec, so the test polls for up to
        // five seconds until one message has come.
        QTRY_COMPARE_WITH_TIMEOUT(answers.shown().size(), 1, 5000);
        QVERIFY2(answers.shown()[0].text.startsWith(said), qPrintable(answers.shown()[0].text));
        // The user's appended text is stored in row 1 and row 2 keeps old2. The same ID stays
        // shown and the box keeps its focus, so typing can go on.
        QCOMPARE(db::value(id, 1).toString(), QStringLiteral("old1 mine"));
        QCOMPARE(db::value(id, 2).toString(), QStringLiteral("old2"));
        QCOMPARE(form->sets.shownId(), id);
        QCOMPARE(form->TextFieldF[2]->toPlainText(), QStringLiteral("old1 mine"));
        QVERIFY(form->TextFieldF[2]->hasFocus());
        // The other writer's version must survive as a separate row whose title starts with Home
        // (changed elsewhere. Column 3 is row 1's value, so after the UPDATE that row must hold
        // theirs, while after the DELETE no such row may exist.
        QStringList kept;
        for (const QVariantList& row : db::rows())
            if (row.value(1).toString().startsWith(QLatin1String("Home (changed elsewhere")))
                kept.append(row.value(3).toString());
        QCOMPARE(kept, theirs.startsWith(QLatin1String("UPDATE")) ? QStringList{QStringLiteral("theirs")}
                                                                  : QStringList());
        VERIFY_IN_STEP(form);
        // Waiting another 300 ms checks that no second message arrives late.
        QTest::qWait(300);
        QCOMPARE(answers.shown().size(), 1);
    }

    // Every way the set shown can change, followed by an edit typed into the boxes: the edit lands in
    // the set whose title is shown and selected, and the typing before the change in the set left.
    void everyChangeThenAnEditLandsInTheSetShown_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("shownAfter");
        // shownAfter is the title the window must show after each path. Bank is shown at the
        // start, so the rows ending on Bank check that the shown set did not drift.
        QTest::newRow("choose a title") << QStringLiteral("choose") << QStringLiteral("Work");
        QTest::newRow("type a title and Enter") << QStringLiteral("typed") << QStringLiteral("Home");
        QTest::newRow("New") << QStringLiteral("new") << QStringLiteral("Cabin");
        QTest::newRow("Delete") << QStringLiteral("delete") << QStringLiteral("Home");
        QTest::newRow("Rename") << QStringLiteral("rename") << QStringLiteral("Zulu");
        QTest::newRow("search") << QStringLiteral("search") << QStringLiteral("Work");
        QTest::newRow("search without a match") << QStringLiteral("nomatch") << QStringLiteral("Bank");
        QTest::newRow("Find Next") << QStringLiteral("next") << QStringLiteral("Work");
        QTest::newRow("Find Next goes round") << QStringLiteral("wrap") << QStringLiteral("Bank");
        QTest::newRow("Refresh") << QStringLiteral("refresh") << QStringLiteral("Bank");
    }
    void everyChangeThenAnEditLandsInTheSetShown() {
        QFETCH(QString, path);
        QFETCH(QString, shownAfter);
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        const Three t = addThree();
        const QMap<int, QVariantList> before = db::rows();
        Form7* form = user::openFormsFill();
        QVERIFY(form);
        // Typed into the first set, not yet left.
        user::retype(form->TextFieldF[3], QStringLiteral("typed in Bank"));

        // Each branch reaches the change by another way. Only New, Delete and Rename need a
        // prepared answer for the box they raise.
        if (path == QLatin1String("choose")) {
            user::choose(form->ComboTitle, QStringLiteral("Work"));
        } else if (path == QLatin1String("typed")) {
            // The lower-case ho must still pick Home, and Enter is what chooses it.
            user::clickInto(form->ComboTitle);
            QTest::keySequence(form->ComboTitle, QKeySequence::SelectAll);
            QTest::keyClicks(form->ComboTitle, QStringLiteral("ho"));
            QTest::keyClick(form->ComboTitle, Qt::Key_Return);
        } else if (path == QLatin1String("new")) {
            answers.setNextInput(QStringLiteral("Cabin"));
            user::click(form->ImageRecEdit[0]);
        } else if (path == QLatin1String("delete")) {
            answers.setNextAnswer(vbYes);
            // Delete removes Bank, the set shown, so Home, now first by title, is expected.
            user::click(form->ImageRecEdit[1]);
        } else if (path == QLatin1String("rename")) {
            answers.setNextInput(QStringLiteral("Zulu"));
            // Rename changes the title of the set shown, so the same set stays shown under Zulu.
            user::click(form->ImageRename);
        } else if (path == QLatin1String("search")) {
            form->TextSearch->show();
            // The search text or is found only in Work, since neither Bank nor Home contains it.
            // In the nomatch branch, xyz matches nothing and Bank stays.
            user::typeInto(form->TextSearch, QStringLiteral("or"));
        } else if (path == QLatin1String("nomatch")) {
            form->TextSearch->show();
            user::typeInto(form->TextSearch, QStringLiteral("xyz"));
        } else if (path == QLatin1String("next")) {
            // The search shows Home; typed into it, the box still has the focus when Find Next is clicked.
            form->TextSearch->setText(QStringLiteral("o"));
            // The search text o skips Bank, which has none, and shows Home. Find Next then moves
            // on to Work, the next title with an o.
            QCOMPARE(form->ComboTitle->currentText(), QStringLiteral("Home"));
            user::append(form->TextFieldF[3], QStringLiteral("!"));
            form->ImageMoveNext->show();
            user::click(form->ImageMoveNext);
        } else if (path == QLatin1String("wrap")) {
            // Only Bank contains an, so the search keeps Bank shown and the ! is added after typed
            // in Bank. Find Next finds no other match and comes round to Bank again.
            form->TextSearch->setText(QStringLiteral("an"));
            user::append(form->TextFieldF[3], QStringLiteral("!"));
            form->ImageMoveNext->show();
            user::click(form->ImageMoveNext);
        } else if (path == QLatin1String("refresh")) {
            // ImageRecEdit[2] is Refresh, which must keep Bank shown.
            user::click(form->ImageRecEdit[2]);
        }
        QCOMPARE(form->ComboTitle->currentText(), shownAfter);
        VERIFY_IN_STEP(form);

        // Every set as it must be stored now: what was typed before the change is in Bank (unless Bank
        // went), and no other set took anything.
        QMap<int, QVariantList> expected = before;
        // The value of row r is column 2r + 1 of a stored row, so row 2 is column 5 and row 4 is
        // column 9.
        const auto setValue = [&expected](int id, int row, const QString& text) {
            expected[id][2 * row + 1] = text;
        };
        // Deleting drops Bank together with what was typed into it. Every other path must have
        // saved that typing first.
        if (path == QLatin1String("delete")) {
            expected.remove(t.bank);
        } else {
            setValue(t.bank, 2,
                     path == QLatin1String("wrap") ? QStringLiteral("typed in Bank!")
                                                   : QStringLiteral("typed in Bank"));
            // On the next path, Home's empty row 2 received only the !.
            if (path == QLatin1String("next"))
                setValue(t.home, 2, QStringLiteral("!"));
            // Column 1 is the title, so a rename changes Bank's column 1 on top of the typing.
            if (path == QLatin1String("rename"))
                expected[t.bank][1] = QStringLiteral("Zulu");
        }
        // The new set is read back by its ID. Its sixteen labels and sixteen values, columns 2 to
        // 33, must all be null.
        if (path == QLatin1String("new")) {
            const int cabin = db::idOf(QStringLiteral("Cabin"));
            QVERIFY(cabin != 0);
            expected.insert(cabin, db::set(cabin));
            for (int c = 2; c <= 33; ++c)
                QVERIFY2(expected[cabin].value(c).isNull(), qPrintable(QString::number(c)));
        }
        // Comparing the whole map means no set outside expected may have changed, and no extra set
        // may exist.
        QCOMPARE(db::rows(), expected);

        // In the second phase, an edit of box 5 (row 4), left by clicking box 6, must reach the
        // set whose title is shown. That set's ID must also be the one form->sets reports.
        user::retype(form->TextFieldF[5], QStringLiteral("edit"));
        user::clickInto(form->TextFieldF[6]);
        const int shown = db::idOf(shownAfter);
        QCOMPARE(form->sets.shownId(), shown);
        setValue(shown, 4, QStringLiteral("edit"));
        QCOMPARE(db::rows(), expected);
        VERIFY_IN_STEP(form);
    }

    // Typing into the title box chooses no set and changes no data: leaving it, whatever it holds, the
    // set shown stays shown and named; only Enter on a title or a pick from the list chooses.
    void typingATitleChangesNoData_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enter");
        // Only the first row presses Enter, and on a title that matches nothing. The other rows
        // leave by clicking, even with a whole title or a title in other letters, and must still
        // choose nothing.
        QTest::newRow("no title like it, Enter") << QStringLiteral("Nothing like it") << true;
        QTest::newRow("no title like it, left") << QStringLiteral("Nothing like it") << false;
        QTest::newRow("the start of a title, left") << QStringLiteral("Wo") << false;
        QTest::newRow("a whole title, left") << QStringLiteral("Work") << false;
        QTest::newRow("a whole title in other letters, left") << QStringLiteral("home") << false;
    }
    void typingATitleChangesNoData() {
        QFETCH(QString, typed);
        QFETCH(bool, enter);
        ProgramFolder folder;
        const Three t = addThree();
        Form7* form = user::openFormsFill();
        QVERIFY(form);
        const auto before = db::rows();
        user::clickInto(form->ComboTitle);
        QTest::keySequence(form->ComboTitle, QKeySequence::SelectAll);
        QTest::keyClicks(form->ComboTitle, typed);
        if (enter)
            QTest::keyClick(form->ComboTitle, Qt::Key_Return);
        // Leaving the title box by clicking value box 2 must not rename Bank to the typed text.
        user::clickInto(form->TextFieldF[2]);
        QCOMPARE(db::rows(), before);
        // form->sets.titles must still equal the stored titles, so the typing neither renamed nor
        // added a set.
        QCOMPARE(form->sets.titles(), db::titles());
        QCOMPARE(form->sets.shownId(), t.bank);
        QCOMPARE(form->TextFieldF[2]->toPlainText(), QStringLiteral("NO93"));
        QCOMPARE(form->ComboTitle->currentText(), QStringLiteral("Bank"));
        VERIFY_IN_STEP(form);
        // A later edit reaches Bank alone, which shows the typed title did not redirect the
        // writes.
        user::retype(form->TextFieldF[2], QStringLiteral("NO94"));
        user::clickInto(form->TextFieldF[3]);
        QCOMPARE(db::value(t.bank, 1).toString(), QStringLiteral("NO94"));
        QCOMPARE(db::value(t.work, 1).toString(), QStringLiteral("Acme"));
        QCOMPARE(db::value(t.home, 1).toString(), QStringLiteral("Oslo"));
    }

    void newSet_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("added");
        // An empty answer stands for Cancel and adds nothing. 250 characters is still accepted,
        // while 251 is refused in newWithATitleOver250CharactersSaysSo.
        QTest::newRow("Cancel") << QString() << false;
        QTest::newRow("a title") << QStringLiteral("Passport") << true;
        QTest::newRow("apostrophes") << QStringLiteral("O'Brien's Set") << true;
        QTest::newRow("250 characters") << QString(250, QLatin1Char('t')) << true;
    }
    void newSet() {
        QFETCH(QString, answer);
        QFETCH(bool, added);
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        addThree();
        Form7* form = user::openFormsFill();
        QVERIFY(form);
        answers.setNextInput(answer);
        user::click(form->ImageRecEdit[0]);
        // The input box comes up exactly once with no suggested text, whatever the answer.
        QCOMPARE(answers.shown().size(), 1);
        QCOMPARE(answers.shown().first().text, QStringLiteral("Please Enter New Information Set Title"));
        QCOMPARE(answers.shown().first().title, QStringLiteral("Information Set"));
        QCOMPARE(answers.shown().first().defaultText, QString());
        // Three sets were there before, so four rows means exactly one was added.
        QCOMPARE(db::rows().size(), added ? 4 : 3);
        if (added) {
            QCOMPARE(form->ComboTitle->currentText(), answer);
            for (int i = 2; i <= 17; ++i) {
                QVERIFY(form->TextLabelFieldF[i]->text().isEmpty());
                QVERIFY(form->TextFieldF[i]->toPlainText().isEmpty());
            }
            // After New, the focus is on the first label box so the user can type at once. Leaving
            // it stores the label as row 1 of the new set.
            QVERIFY(form->TextLabelFieldF[2]->hasFocus());
            QTest::keyClicks(form->TextLabelFieldF[2], QStringLiteral("Given name"));
            user::clickInto(form->TextFieldF[2]);
            QCOMPARE(db::label(db::idOf(answer), 1).toString(), QStringLiteral("Given name"));
        } else {
            QCOMPARE(form->ComboTitle->currentText(), QStringLiteral("Bank"));
        }
        VERIFY_IN_STEP(form);
    }

    void deleteSet_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("left");
        const QStringList all = {QStringLiteral("Bank"), QStringLiteral("Home"), QStringLiteral("Work")};
        // vbNo keeps all three sets. vbYes on the first and on the last title checks the list at
        // both ends.
        QTest::newRow("No") << QStringLiteral("Home") << int(vbNo) << all;
        QTest::newRow("the first") << QStringLiteral("Bank") << int(vbYes)
                                   << QStringList{QStringLiteral("Home"), QStringLiteral("Work")};
        QTest::newRow("the last") << QStringLiteral("Work") << int(vbYes)
                                  << QStringList{QStringLiteral("Bank"), QStringLiteral("Home")};
    }
    void deleteSet() {
        QFETCH(QString, chosen);
        QFETCH(int, answer);
        QFETCH(QStringList, left);
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        addThree();
        Form7* form = user::openFormsFill();
        QVERIFY(form);
        user::choose(form->ComboTitle, chosen);
        answers.setNextAnswer(answer);
        user::click(form->ImageRecEdit[1]);
        // The question names the chosen title and must use Yes/No buttons with the critical icon.
        QCOMPARE(answers.shown().last().text,
                 QStringLiteral("Are you sure you want to Delete ") + chosen + QStringLiteral("?"));
        QCOMPARE(answers.shown().last().buttons, int(vbYesNo));
        QCOMPARE(answers.shown().last().icon, int(vbCritical));
        QCOMPARE(db::titles(), left);
        // After a delete, the first remaining title is shown. After No, the chosen one stays.
        QCOMPARE(form->ComboTitle->currentText(), answer == vbNo ? chosen : left.first());
        VERIFY_IN_STEP(form);
    }

    // Deleting the last set leaves an empty title list and empty boxes, not the design labels that
    // emptyTableKeepsTheDesignTexts sees on a table that was empty from the start.
    void deleteTheOnlySetClearsEverything() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        db::addSet(QStringLiteral("Only"), {{1, QStringLiteral("L")}}, {{1, QStringLiteral("V")}});
        Form7* form = user::openFormsFill();
        QVERIFY(form);
        answers.setNextAnswer(vbYes);
        user::click(form->ImageRecEdit[1]);
        QVERIFY(db::rows().isEmpty());
        QCOMPARE(form->ComboTitle->count(), 0);
        QCOMPARE(form->ComboTitle->currentText(), QString());
        for (int i = 2; i <= 17; ++i) {
            QVERIFY(form->TextLabelFieldF[i]->text().isEmpty());
            QVERIFY(form->TextFieldF[i]->toPlainText().isEmpty());
        }
        // Nothing is left to write into.
        user::typeInto(form->TextFieldF[2], QStringLiteral("x"));
        user::clickInto(form->TextFieldF[3]);
        QVERIFY(db::rows().isEmpty());
    }

    void renameSet_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("message");
        QTest::newRow("Cancel") << QString()
                                << QStringList{QStringLiteral("Bank"), QStringLiteral("Home"),
                                               QStringLiteral("Work")}
                                << QString();
        // Attic sorts before Home and Zoe's after Work, so the list must be re-sorted after Bank
        // is renamed. 251 characters are refused with FieldTooSmall, and the titles stay.
        QTest::newRow("moves in the list")
            << QStringLiteral("Attic")
            << QStringList{QStringLiteral("Attic"), QStringLiteral("Home"), QStringLiteral("Work")}
            << QString();
        QTest::newRow("apostrophe") << QStringLiteral("Zoe's")
                                    << QStringList{QStringLiteral("Home"), QStringLiteral("Work"),
                                                   QStringLiteral("Zoe's")}
                                    << QString();
        QTest::newRow("over 250 characters")
            << QString(251, QLatin1Char('t'))
            << QStringList{QStringLiteral("Bank"), QStringLiteral("Home"), QStringLiteral("Work")}
            << data::ErrorText::FieldTooSmall;
    }
    void renameSet() {
        QFETCH(QString, answer);
        QFETCH(QStringList, titles);
        QFETCH(QString, message);
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        const Three t = addThree();
        Form7* form = user::openFormsFill();
        QVERIFY(form);
        answers.setNextInput(answer);
        // Only the refused rename raises a second box, which needs an OK answer.
        if (!message.isEmpty())
            answers.setNextAnswer(vbOK);
        user::click(form->ImageRename);
        QCOMPARE(answers.shown().first().text, QStringLiteral("Please Enter New Title Name"));
        QCOMPARE(answers.shown().first().title, QStringLiteral("Rename Title"));
        // The input box offers the current title, Bank, as its default.
        QCOMPARE(answers.shown().first().defaultText, QStringLiteral("Bank"));
        if (!message.isEmpty())
            QCOMPARE(answers.shown().last().text, message);
        QCOMPARE(db::titles(), titles);
        // In every row Bank's ID stays shown, whether it was renamed or not.
        QCOMPARE(form->sets.shownId(), t.bank);
        VERIFY_IN_STEP(form);
    }

    // The same 251-character limit holds for New: the error box comes up with no icon, and no
    // fourth row appears.
    void newWithATitleOver250CharactersSaysSo() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        addThree();
        Form7* form = user::openFormsFill();
        QVERIFY(form);
        answers.setNextInput(QString(251, QLatin1Char('t')));
        answers.setNextAnswer(vbOK);
        user::click(form->ImageRecEdit[0]);
        QCOMPARE(answers.shown().last().text, data::ErrorText::FieldTooSmall);
        QCOMPARE(answers.shown().last().icon, 0);
        QCOMPARE(db::rows().size(), 3);
        VERIFY_IN_STEP(form);
    }

    // Label box 2 gets 16 characters and box 3 gets 51. After leaving, row 1's label is stored
    // while row 2's stays null, and a single FieldTooSmall message reports the one that failed.
    void labelOver50CharactersIsNamedAndTheRestStored() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        const int id = db::addSet(QStringLiteral("Me"));
        Form7* form = user::openFormsFill();
        QVERIFY(form);
        user::retype(form->TextLabelFieldF[2], QStringLiteral("Driver's Lic No."));
        user::retype(form->TextLabelFieldF[3], QString(51, QLatin1Char('x')));
        answers.setNextAnswer(vbOK);
        user::clickInto(form->TextFieldF[2]);
        // Said once the change of focus is over.
        QTRY_COMPARE(answers.shown().size(), 1);
        QCOMPARE(answers.shown().first().text, data::ErrorText::FieldTooSmall);
        QCOMPARE(db::label(id, 1).toString(), QStringLiteral("Driver's Lic No."));
        QVERIFY(db::label(id, 2).isNull());
        // The box keeps what was typed.
        QCOMPARE(form->TextLabelFieldF[3]->text(), QString(51, QLatin1Char('x')));
    }

    void valueOf100000CharactersIsStoredWhole() {
        ProgramFolder folder;
        const int id = db::addSet(QStringLiteral("Me"));
        Form7* form = user::openFormsFill();
        QVERIFY(form);
        QString huge;
        for (int i = 0; huge.size() < 100000; ++i)
            huge += QStringLiteral("line %1 it's\n").arg(i);
        huge.truncate(100000);
        user::clickInto(form->TextFieldF[2]);
        form->TextFieldF[2]->setPlainText(huge); // a paste
        user::clickInto(form->TextFieldF[3]);
        QCOMPARE(db::value(id, 1).toString(), huge);
        // Choosing index 0, the only set, makes the window show the set again, and box 2 must
        // still hold all 100000 characters.
        user::choose(form->ComboTitle, 0);
        QCOMPARE(form->TextFieldF[2]->toPlainText(), huge);
    }

    // A value is copied as a secret (passport and social-security numbers): marked for clipboard
    // managers and cleared after the delay, unless the user copied something else meanwhile. The click
    // counts also when its press and release come together right after typing.
    void copyButtons_data() {
        QTest::addColumn<bool>("together");
        QTest::newRow("a click") << false;
        QTest::newRow("press and release together") << true;
    }
    void copyButtons() {
        QFETCH(bool, together);
        ProgramFolder folder;
        // Rows 1 and 3 have values. Row 2 is empty, so button 3 has nothing to copy.
        db::addSet(QStringLiteral("Me"), {},
                   {{1, QStringLiteral("Ann-Marie O'Neil")}, {3, QStringLiteral("+47 22")}});
        Clipboard* service = Clipboard::instance();
        const auto delay = service->clearDelay();
        // The clear delay is cut to 300 ms for the test. The scope guard puts the old delay back
        // even if a failed check leaves the test early.
        service->setClearDelay(std::chrono::milliseconds(300));
        const auto restore = qScopeGuard([&] { service->setClearDelay(delay); });
        Form7* form = user::openFormsFill();
        QVERIFY(form);
        const auto press = [together](QWidget* w) {
            if (together)
                user::pressAndReleaseTogether(w);
            else
                user::click(w);
        };
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->setText(QStringLiteral("before"));
        // Button 4 sits beside box 4, row 3, so +47 22 is copied and marked with the secret hint.
        // It must then be cleared to empty once the delay has run.
        press(form->CommandCopyToClipB[4]);
        QTRY_COMPARE(clipboard->text(), QStringLiteral("+47 22"));
        QCOMPARE(clipboard->mimeData()->data(Clipboard::SecretHintFormat), QByteArrayLiteral("secret"));
        QTRY_COMPARE(clipboard->text(), QString());

        clipboard->setText(QStringLiteral("kept"));
        press(form->CommandCopyToClipB[3]); // empty: the clipboard keeps its text
        // A short wait gives a late copy the time to happen before the clipboard is checked.
        QTest::qWait(50);
        QCOMPARE(clipboard->text(), QStringLiteral("kept"));

        // What the box shows is copied, saved or not, straight after the typing.
        user::append(form->TextFieldF[2], QStringLiteral(" Jr"));
        // Copying also saves the box: row 1 must hold the appended text in the database as well as
        // on the clipboard.
        press(form->CommandCopyToClipB[2]);
        QTRY_COMPARE(clipboard->text(), QStringLiteral("Ann-Marie O'Neil Jr"));
        QCOMPARE(db::value(db::idOf(QStringLiteral("Me")), 1).toString(),
                 QStringLiteral("Ann-Marie O'Neil Jr"));
        // Copied over by the user before the delay ends: that stays.
        clipboard->setText(QStringLiteral("the user's"));
        // Waiting until no clear is pending ensures the delay ran out before the check, so the
        // user's text outlived it.
        QTRY_VERIFY(!service->clearPending());
        QCOMPARE(clipboard->text(), QStringLiteral("the user's"));
    }

    // Hidden controls are shown first so the loop reaches them. The loop skips widgets that are
    // hidden or take no focus, the children of item views and scroll bars. Every other widget must
    // have a non-empty accessible name, and a failure names the widget, its class and its parent.
    void everyControlHasAnAccessibleName() {
        ProgramFolder folder;
        db::addSet(QStringLiteral("Me"), {{1, QStringLiteral("Passport No")}}, {});
        Form7* form = user::openFormsFill();
        QVERIFY(form);
        form->PictureMenu->show();
        form->PictureMsg->show();
        form->TextHelp->show();
        form->TextSearch->show();
        form->ImageMoveNext->show();
        form->ImageAttchToAcct->show();
        for (QWidget* w : form->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(form) || w->focusPolicy() == Qt::NoFocus)
                continue;
            if (qobject_cast<QAbstractItemView*>(w->parentWidget()) || w->inherits("QScrollBar"))
                continue;
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
            QVERIFY(a);
            QVERIFY2(!a->text(QAccessible::Name).isEmpty(),
                     qPrintable(w->objectName() + QLatin1Char(' ') +
                                QLatin1String(w->metaObject()->className()) + QLatin1Char(' ') +
                                w->parentWidget()->objectName()));
        }
        // Each clickable image with a tooltip must give that same text as its accessible name.
        for (ClickLabel* image : form->findChildren<ClickLabel*>())
            if (!image->toolTip().isEmpty())
                QCOMPARE(QAccessible::queryAccessibleInterface(image)->text(QAccessible::Name),
                         image->toolTip());
        // A value box takes its label's text as its accessible name.
        QCOMPARE(form->TextFieldF[2]->accessibleName(), QStringLiteral("Passport No"));
        QCOMPARE(form->CommandCopyToClipB[2]->accessibleName(), QStringLiteral("Copy to Clipboard"));
        QCOMPARE(form->CommandCopyToClipB[2]->toolTip(), QStringLiteral("Copy to Clipboard"));
        // The value box follows its label.
        user::retype(form->TextLabelFieldF[2], QStringLiteral("Visa No"));
        QCOMPARE(form->TextFieldF[2]->accessibleName(), QStringLiteral("Visa No"));
    }

    // With Module1::ReadOnlyMode on, New, Delete, Rename and the menu are disabled, Refresh stays
    // enabled, and every label and value box is read-only.
    void readOnlyModeLocksTheEditing() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        const int id =
            db::addSet(QStringLiteral("Me"), {{1, QStringLiteral("City")}}, {{1, QStringLiteral("Oslo")}});
        Module1::ReadOnlyMode = true;
        Form7* form = user::openFormsFill();
        QVERIFY(form);
        QVERIFY(!form->ImageRecEdit[0]->isEnabled());
        QVERIFY(!form->ImageRecEdit[1]->isEnabled());
        QVERIFY(form->ImageRecEdit[2]->isEnabled());
        QVERIFY(!form->ImageRename->isEnabled());
        QVERIFY(!form->ImageMenu->isEnabled());
        for (int i = 2; i <= 17; ++i) {
            QVERIFY(form->TextLabelFieldF[i]->isReadOnly());
            QVERIFY(form->TextFieldF[i]->isReadOnly());
        }
        user::click(form->TextLabelFieldF[2]);
        // A click on a label box must not open the label pick list.
        QVERIFY(!form->ComboPopLblList->isVisible());
        // Writes are refused even when a box gets text from code.
        form->TextFieldF[2]->setPlainText(QStringLiteral("changed"));
        user::clickInto(form->TextFieldF[3]);
        QCOMPARE(db::value(id, 1).toString(), QStringLiteral("Oslo"));
        // Copying still works and copies what the box shows, not what is stored. No message box
        // comes up through any of it.
        user::click(form->CommandCopyToClipB[2]);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("changed"));
        QVERIFY(answers.shown().isEmpty());
    }

    // The file's hash is taken before the folder is made read-only and compared after the window
    // is unloaded, so no write of any kind may reach the file.
    void readOnlyMediumSaysSoAndKeepsTheFile() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        db::addSet(QStringLiteral("Me"), {}, {{1, QStringLiteral("Oslo")}});
        const QString file = Module1::appFile(Module1::DatabaseFile);
        const QByteArray before = fileHash(file);
        ReadOnlyFolder readOnly(folder.dir.path());
        // Where a read-only folder cannot be made, the test is skipped rather than failed.
        if (!readOnly.ok())
            QSKIP("this system cannot make a read-only folder");
        Module1::AppPath = readOnly.path();
        Form7* form = user::openFormsFill();
        QVERIFY(form);
        // Leaving a box that was not changed writes nothing, so asks nothing.
        user::clickInto(form->TextFieldF[2]);
        user::clickInto(form->TextFieldF[3]);
        QVERIFY(answers.shown().isEmpty());
        // A real change, once left, fails with the ReadOnly error, and New fails the same way
        // after its title is given.
        user::retype(form->TextFieldF[2], QStringLiteral("Bergen"));
        answers.setNextAnswer(vbOK);
        user::clickInto(form->TextFieldF[3]);
        QTRY_COMPARE(answers.shown().size(), 1);
        QCOMPARE(answers.shown().last().text, data::ErrorText::ReadOnly);
        answers.setNextInput(QStringLiteral("Two"));
        answers.setNextAnswer(vbOK);
        user::click(form->ImageRecEdit[0]);
        QCOMPARE(answers.shown().last().text, data::ErrorText::ReadOnly);
        VERIFY_IN_STEP(form);
        // Unloading the window must not write either.
        forms::unload<Form7>();
        QCOMPARE(fileHash(file), before);
    }

    void searchBoxShownAndHiddenByThePointer() {
        ProgramFolder folder;
        addThree();
        Form7* form = user::openFormsFill();
        QVERIFY(form);
        // Positions are given in twips and converted with the platform's twips per pixel. At 15
        // twips per pixel, 2000 twips is pixel 133 and 2300 twips is pixel 153.
        const double tpp = platform::twips::perPixel();
        QVERIFY(!form->TextSearch->isVisible());
        // At 2000 twips along the toolbar the search box stays hidden. At 2300 twips it appears
        // with Find Next, and moving down onto the form at 1200 twips hides both.
        QTest::mouseMove(form->picToolBar, QPoint(int(2000 / tpp), 10));
        QTRY_VERIFY(!form->TextSearch->isVisible());
        QTest::mouseMove(form->picToolBar, QPoint(int(2300 / tpp), 10));
        QTRY_VERIFY(form->TextSearch->isVisible());
        QVERIFY(form->ImageMoveNext->isVisible());
        QTest::mouseMove(form, QPoint(2, int(1200 / tpp)));
        QTRY_VERIFY(!form->TextSearch->isVisible());
        QVERIFY(!form->ImageMoveNext->isVisible());
    }

    // An apostrophe in the search text must match like any other letter: 'b finds O'Brien
    // regardless of case. An empty search falls back to the first title, Ann.
    void searchWithApostropheAndEmptyText() {
        ProgramFolder folder;
        db::addSet(QStringLiteral("Ann"));
        db::addSet(QStringLiteral("O'Brien"));
        Form7* form = user::openFormsFill();
        QVERIFY(form);
        form->TextSearch->show();
        user::typeInto(form->TextSearch, QStringLiteral("'b"));
        QCOMPARE(form->ComboTitle->currentText(), QStringLiteral("O'Brien"));
        user::retype(form->TextSearch, QString());
        QCOMPARE(form->ComboTitle->currentText(), QStringLiteral("Ann"));
        VERIFY_IN_STEP(form);
    }

    void placement() {
        // Its outer frame 100 twips from the right edge of the screen, vertically centred (to the pixel).
        ProgramFolder folder;
        Form7* form = user::openFormsFill();
        QVERIFY(form);
        const double tpp = platform::twips::perPixel();
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect frame = form->frameGeometry();
        // The right gap is converted to twips and may be off by up to one pixel's worth. At 15
        // twips per pixel, a gap of 7 pixels is 105 twips and passes, while 8 pixels is 120 twips
        // and fails.
        QVERIFY(qAbs((screen.right() - frame.right()) * tpp - 100) <= tpp);
        QVERIFY(qAbs(frame.center().y() - screen.center().y()) <= 1);
    }

    // The window closed (and deleted) by events that run in the middle of a step, as a click on the
    // launcher or Exit can: the step stops without touching it.
    void closedDuringAStepStopsCleanly_data() {
        QTest::addColumn<QString>("step");
        QTest::newRow("New") << QStringLiteral("new");
        QTest::newRow("Delete") << QStringLiteral("delete");
        QTest::newRow("Rename") << QStringLiteral("rename");
        QTest::newRow("Refresh") << QStringLiteral("refresh");
        QTest::newRow("New in the labels list") << QStringLiteral("labels new");
    }
    // A QPointer tracks the window, so its deletion can be checked after the step without touching
    // a dangling pointer.
    void closedDuringAStepStopsCleanly() {
        QFETCH(QString, step);
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        addThree();
        const QPointer<Form7> form = user::openFormsFill();
        QVERIFY(form);
        // On the labels path, the label menu is opened and a label typed, so ImageLblsListEdit[0]
        // has something to add.
        if (step == QLatin1String("labels new")) {
            user::click(form->ImageMenu);
            user::typeInto(form->ComboLblList->edit(), QStringLiteral("Visa No"));
        }
        // Runs at the first chance events get: inside the step.
        bool dropped = false;
        // dropped shows whether the timer fired before the click returned, that is during the step
        // and not after it.
        QTimer::singleShot(0, [&dropped] {
            forms::dropAll();
            dropped = true;
        });
        if (step == QLatin1String("new")) {
            answers.setNextInput(QStringLiteral("Cabin"));
            user::click(form->ImageRecEdit[0]);
        } else if (step == QLatin1String("delete")) {
            answers.setNextAnswer(vbYes);
            user::click(form->ImageRecEdit[1]);
        } else if (step == QLatin1String("rename")) {
            answers.setNextInput(QStringLiteral("Zulu"));
            user::click(form->ImageRename);
        } else if (step == QLatin1String("refresh")) {
            user::click(form->ImageRecEdit[2]);
        } else {
            user::click(form->ImageLblsListEdit[0]);
        }
        QVERIFY2(dropped, "the window was not closed in the middle of the step");
        // A handler holds its window, so the deletion comes once the step has returned.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Once the deferred deletions run, the QPointer must be null and the form no longer
        // counted as loaded.
        QVERIFY(!form);
        QVERIFY(!forms::isLoaded<Form7>());
        // What the step had written before stays written.
        if (step == QLatin1String("new"))
            QVERIFY(db::idOf(QStringLiteral("Cabin")) != 0);
        if (step == QLatin1String("delete"))
            QCOMPARE(db::titles(), (QStringList{QStringLiteral("Home"), QStringLiteral("Work")}));
        if (step == QLatin1String("rename"))
            QVERIFY(db::idOf(QStringLiteral("Zulu")) != 0);
        if (step == QLatin1String("labels new"))
            QVERIFY(db::labelTexts().contains(QStringLiteral("Visa No")));
        // And the program goes on: the window opens again.
        QVERIFY(user::openFormsFill());
    }

    // The test sets FormFillLinked just before unloading to check that the unload clears it. The
    // connection cnF must be closed, and the + appended to box 2 without leaving it must still be
    // stored with Bank.
    void closingClosesTheConnection() {
        ProgramFolder folder;
        addThree();
        Form7* form = user::openFormsFill();
        QVERIFY(form);
        Module1::FormFillLinked = true;
        user::append(form->TextFieldF[2], QStringLiteral("+"));
        QVERIFY(forms::unload<Form7>());
        QVERIFY(!Module1::FormFillLinked);
        QCOMPARE(form->cnF.State(), int(data::Connection::adStateClosed));
        // What the focused box held went with the set shown.
        QCOMPARE(db::value(db::idOf(QStringLiteral("Bank")), 1).toString(), QStringLiteral("NO93+"));
    }
};

// QTEST_MAIN supplies main(), which creates the application object the widgets and clipboard need
// and runs each private slot as a test.
QTEST_MAIN(TestForm7)
#include "tst_form7.moc"
