// The labels of a set, the pop-up list over a label box and the editor of the shared labels list.
#include "FormsFillTest.h"

// Tests the FormsFill window (Form7) on the labels of a set. These are the label boxes, the pop-up
// list ComboPopLblList placed over a box, and the editor of the shared labels table opened from
// ImageMenu. Each test works in a ProgramFolder, seeds sets through db:: helpers, and drives the
// window with user:: clicks, choices and typing. It then checks both the widgets and what db::
// reads back from the file. Both lists must hold the table's texts sorted without regard to case,
// so after each editor action the expected list is rebuilt from the table. ScopedDialogAnswers
// supplies the answers to message boxes and records each one shown.
class TestLabels : public QObject {
    Q_OBJECT

private:
    static QStringList entries(QComboBox* combo) {
        QStringList out;
        for (int i = 0; i < combo->count(); ++i)
            out.append(combo->itemText(i));
        return out;
    }
    // SimpleCombo is not a QComboBox, but it offers the same count and itemText, so this overload
    // reads ComboLblList the same way.
    static QStringList entries(SimpleCombo* combo) {
        QStringList out;
        for (int i = 0; i < combo->count(); ++i)
            out.append(combo->itemText(i));
        return out;
    }
    // A stable sort on case-folded text gives the order both lists must show; texts equal apart
    // from case keep their table order.
    static QStringList sorted(QStringList list) {
        std::stable_sort(list.begin(), list.end(), [](const QString& a, const QString& b) {
            return a.toCaseFolded() < b.toCaseFolded();
        });
        return list;
    }

private slots:
    void initTestCase() { quietPlatformWarnings(); }

    void bothListsHoldTheSharedLabelsInOrder() {
        ProgramFolder folder;
        Form7* form = user::openFormsFill();
        QVERIFY(form);
        const QStringList expected = sorted(db::labelTexts());
        // A fresh program folder's labels table holds 18 texts, the base count the editor tests
        // start from.
        QCOMPARE(expected.size(), 18);
        QCOMPARE(entries(form->ComboPopLblList), expected);
        QCOMPARE(entries(form->ComboLblList), expected);
        QVERIFY(entries(form->ComboLblList).contains(QStringLiteral("Driver's Lic No.")));
    }

    // The pop-up opens over the box with the label selected; what is typed replaces it, the label box
    // follows letter by letter, and exactly what was typed is stored (no entry completes it).
    void popUpOverALabelBox_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("the start of an entry") << QStringLiteral("Co");
        QTest::newRow("the start of a longer entry") << QStringLiteral("Email");
        QTest::newRow("no entry like it") << QStringLiteral("surname");
        QTest::newRow("an entry as it stands") << QStringLiteral("City");
        QTest::newRow("an entry in other letters") << QStringLiteral("city");
        QTest::newRow("markup") << QStringLiteral("<b>Visa</b>");
    }
    void popUpOverALabelBox() {
        QFETCH(QString, typed);
        ProgramFolder folder;
        // Label column 2 is seeded, and it belongs to box TextLabelFieldF[3]; box n stores label
        // column n - 1, as the db::label checks show.
        const int id = db::addSet(QStringLiteral("Me"), {{2, QStringLiteral("Last Name")}});
        Form7* form = user::openFormsFill();
        QVERIFY(form);
        QLineEdit* label = form->TextLabelFieldF[3];
        user::click(label);
        QVERIFY(form->ComboPopLblList->isVisible());
        QCOMPARE(form->ComboPopLblList->geometry().topLeft(), label->geometry().topLeft());
        // The pop-up keeps the box's top-left corner but is wider, so it covers the box.
        QVERIFY(form->ComboPopLblList->width() > label->width());
        QCOMPARE(form->pLblIndex, 3);
        QVERIFY(form->ComboPopLblList->hasFocus());
        QCOMPARE(form->ComboPopLblList->currentText(), QStringLiteral("Last Name"));
        QCOMPARE(form->ComboPopLblList->lineEdit()->selectedText(), QStringLiteral("Last Name"));

        // Types one character at a time and checks after each that the text is exactly what was
        // typed so far. Neither the pop-up nor the box may complete it to a list entry, so "Co"
        // stays "Co".
        for (int n = 1; n <= typed.size(); ++n) {
            QTest::keyClicks(form->ComboPopLblList, typed.mid(n - 1, 1));
            QCOMPARE(form->ComboPopLblList->currentText(), typed.left(n));
            QCOMPARE(label->text(), typed.left(n));
        }
        // Leaving the pop-up for a value box stores the label and hides the pop-up.
        user::clickInto(form->TextFieldF[5]);
        QVERIFY(!form->ComboPopLblList->isVisible());
        QCOMPARE(label->text(), typed);
        QCOMPARE(db::label(id, 2).toString(), typed);
    }

    // With the pop-up open over one box, a click on another moves it there with that box's text (or the
    // text it held) selected, so what is typed next replaces it.
    void popUpMovedToAnotherBoxReplaces_data() {
        // Together presses and releases in one step rather than as a normal click; both must move
        // the pop-up.
        QTest::addColumn<bool>("together");
        QTest::addColumn<QString>("held");
        QTest::newRow("a click on an empty box") << false << QString();
        QTest::newRow("press and release together on an empty box") << true << QString();
        QTest::newRow("a click on a box with a label") << false << QStringLiteral("Work Phone");
        QTest::newRow("press and release together on a box with a label")
            << true << QStringLiteral("Work Phone");
    }
    void popUpMovedToAnotherBoxReplaces() {
        QFETCH(bool, together);
        QFETCH(QString, held);
        ProgramFolder folder;
        QMap<int, QString> labels;
        // When held is given, it is stored in label column 3, the column of box 4.
        if (!held.isEmpty())
            labels.insert(3, held);
        const int id = db::addSet(QStringLiteral("Me"), labels);
        Form7* form = user::openFormsFill();
        QVERIFY(form);
        user::click(form->TextLabelFieldF[3]);
        // The pop-up stays open over box 3 after City is chosen.
        user::choose(form->ComboPopLblList, QStringLiteral("City"));
        QVERIFY(form->ComboPopLblList->isVisible());
        QCOMPARE(form->TextLabelFieldF[3]->text(), QStringLiteral("City"));

        if (together)
            user::pressAndReleaseTogether(form->TextLabelFieldF[4]);
        else
            user::click(form->TextLabelFieldF[4]);
        // QTRY_COMPARE waits, because the move to box 4 may complete only after pending events
        // run.
        QTRY_COMPARE(form->pLblIndex, 4);
        QVERIFY(form->ComboPopLblList->hasFocus());
        QCOMPARE(form->ComboPopLblList->geometry().topLeft(), form->TextLabelFieldF[4]->geometry().topLeft());
        // An empty box 4 leaves City, the pop-up's last text, selected; a box with a label has
        // that label selected. In both cases typing replaces it.
        QCOMPARE(form->ComboPopLblList->lineEdit()->selectedText(),
                 held.isEmpty() ? QStringLiteral("City") : held);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Zi"));
        QCOMPARE(form->TextLabelFieldF[4]->text(), QStringLiteral("Zi"));
        user::clickInto(form->TextFieldF[2]);
        QCOMPARE(db::label(id, 2).toString(), QStringLiteral("City"));
        QCOMPARE(db::label(id, 3).toString(), QStringLiteral("Zi"));
        // Box 3 keeps City, so what was typed after the move went only to box 4.
        QCOMPARE(form->TextLabelFieldF[3]->text(), QStringLiteral("City"));
    }

    void pickedLabelIsStoredAtOnce() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        const int id = db::addSet(QStringLiteral("Me"));
        const int other = db::addSet(QStringLiteral("You"));
        Form7* form = user::openFormsFill();
        QVERIFY(form);
        user::click(form->TextLabelFieldF[4]);
        user::choose(form->ComboPopLblList, QStringLiteral("Passport No"));
        QCOMPARE(form->TextLabelFieldF[4]->text(), QStringLiteral("Passport No"));
        // The label is read from the file before the pop-up is left, so choosing from the list
        // stores it without waiting for focus to move.
        QCOMPARE(db::label(id, 3).toString(), QStringLiteral("Passport No"));
        // Straight to another set: the label stays with the first one.
        user::choose(form->ComboTitle, QStringLiteral("You"));
        // Switching sets through ComboTitle stores nothing in the new set, and its box 4 shows
        // empty.
        QVERIFY(db::label(other, 3).isNull());
        QCOMPARE(db::label(id, 3).toString(), QStringLiteral("Passport No"));
        QVERIFY(form->TextLabelFieldF[4]->text().isEmpty());
    }

    void emptiedLabelsTableOpensNothing() {
        ProgramFolder folder;
        db::clearLabels();
        db::addSet(QStringLiteral("Me"));
        Form7* form = user::openFormsFill();
        QVERIFY(form);
        // With the labels table emptied, both lists are empty and a click on a label box does not
        // show the pop-up.
        QCOMPARE(form->ComboPopLblList->count(), 0);
        QCOMPARE(form->ComboLblList->count(), 0);
        user::click(form->TextLabelFieldF[2]);
        QVERIFY(!form->ComboPopLblList->isVisible());
        // The box itself still takes a label.
        QTest::keyClicks(form->TextLabelFieldF[2], QStringLiteral("Own"));
        user::clickInto(form->TextFieldF[2]);
        // Box 2 stores label column 1.
        QCOMPARE(db::label(db::idOf(QStringLiteral("Me")), 1).toString(), QStringLiteral("Own"));
    }

    void editorNewAndDelete_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("rowsAfter");
        // Action new clicks ImageLblsListEdit[0]; delete and delete-no pick the text and click
        // ImageLblsListEdit[1]. The message is the expected OK-box text, and rowsAfter is the
        // table count from 18. City already exists but is added again (19), while 51 characters is
        // refused with FieldTooSmall.
        QTest::newRow("New without text")
            << QStringLiteral("new") << QString() << QStringLiteral("Enter Value and Click New") << 18;
        QTest::newRow("New") << QStringLiteral("new") << QStringLiteral("Visa No") << QString() << 19;
        QTest::newRow("New twice the same")
            << QStringLiteral("new") << QStringLiteral("City") << QString() << 19;
        QTest::newRow("New with apostrophe")
            << QStringLiteral("new") << QStringLiteral("Mother's Name") << QString() << 19;
        QTest::newRow("New over 50 characters")
            << QStringLiteral("new") << QString(51, QLatin1Char('n')) << data::ErrorText::FieldTooSmall << 18;
        QTest::newRow("Delete without a choice")
            << QStringLiteral("delete") << QString() << QStringLiteral("Select Item and Click Delete") << 18;
        QTest::newRow("Delete answered No")
            << QStringLiteral("delete-no") << QStringLiteral("City") << QString() << 18;
        QTest::newRow("Delete") << QStringLiteral("delete") << QStringLiteral("Driver's Lic No.") << QString()
                                << 17;
    }
    void editorNewAndDelete() {
        QFETCH(QString, action);
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(int, rowsAfter);
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        Form7* form = user::openFormsFill();
        QVERIFY(form);
        user::click(form->ImageMenu);
        QVERIFY(form->PictureMenu->isVisible());
        // The editor panel fills the whole window.
        QCOMPARE(form->PictureMenu->geometry(), form->rect());
        if (!message.isEmpty())
            answers.setNextAnswer(vbOK);
        if (action == QLatin1String("new")) {
            user::typeInto(form->ComboLblList->edit(), text);
            user::click(form->ImageLblsListEdit[0]);
        } else {
            if (!text.isEmpty()) {
                const int row = entries(form->ComboLblList).indexOf(text);
                QVERIFY(row >= 0);
                QListWidget* list = form->ComboLblList->list();
                // Clicks the row in the list's viewport, as a user would, so the choice goes
                // through the widget rather than setCurrentIndex.
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                  list->visualItemRect(list->item(row)).center());
                QCOMPARE(form->ComboLblList->text(), text);
                answers.setNextAnswer(action == QLatin1String("delete-no") ? vbNo : vbYes);
            }
            user::click(form->ImageLblsListEdit[1]);
            if (!text.isEmpty()) {
                // The delete question names the text, offers Yes and No, and has no icon.
                QCOMPARE(answers.shown().last().text,
                         QStringLiteral("Delete ") + text + QStringLiteral(" from the List?"));
                QCOMPARE(answers.shown().last().buttons, int(vbYesNo));
                QCOMPARE(answers.shown().last().icon, 0);
            }
        }
        if (!message.isEmpty()) {
            QCOMPARE(answers.shown().last().text, message);
            QCOMPARE(answers.shown().last().icon, 0);
        }
        QCOMPARE(db::labelTexts().size(), rowsAfter);
        const QStringList expected = sorted(db::labelTexts());
        QCOMPARE(entries(form->ComboLblList), expected);
        QCOMPARE(entries(form->ComboPopLblList), expected);
        // The panel stays open after any action and closes only on CmdRemCancel.
        QVERIFY(form->PictureMenu->isVisible());
        user::click(form->CmdRemCancel);
        QVERIFY(!form->PictureMenu->isVisible());
    }

    // Removing City from the shared list leaves label column 5 of an existing set holding City.
    void deletingAListTextLeavesTheSets() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        const int id = db::addSet(QStringLiteral("Me"), {{5, QStringLiteral("City")}});
        Form7* form = user::openFormsFill();
        QVERIFY(form);
        user::click(form->ImageMenu);
        form->ComboLblList->setCurrentIndex(entries(form->ComboLblList).indexOf(QStringLiteral("City")));
        answers.setNextAnswer(vbYes);
        user::click(form->ImageLblsListEdit[1]);
        QVERIFY(!db::labelTexts().contains(QStringLiteral("City")));
        QCOMPARE(db::label(id, 5).toString(), QStringLiteral("City"));
    }

    void emptyingTheWholeListEmptiesBothLists() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        Form7* form = user::openFormsFill();
        QVERIFY(form);
        user::click(form->ImageMenu);
        // Bounded: a list that does not shrink must fail the test, not hang it.
        for (int n = 0; form->ComboLblList->count() > 0 && n < 18; ++n) {
            form->ComboLblList->setCurrentIndex(0);
            answers.setNextAnswer(vbYes);
            user::click(form->ImageLblsListEdit[1]);
        }
        QVERIFY(db::labelTexts().isEmpty());
        QCOMPARE(form->ComboPopLblList->count(), 0);
        // Delete again: nothing is chosen, and nothing stale can be chosen.
        answers.setNextAnswer(vbOK);
        user::click(form->ImageLblsListEdit[1]);
        // With the list empty nothing can be chosen, so Delete shows the choose-first message
        // instead of a question about a stale text.
        QCOMPARE(answers.shown().last().text, QStringLiteral("Select Item and Click Delete"));
        user::click(form->CmdRemCancel);
        user::click(form->TextLabelFieldF[2]);
        // The emptied list also keeps the pop-up from opening over a label box.
        QVERIFY(!form->ComboPopLblList->isVisible());
    }
};

QTEST_MAIN(TestLabels)
#include "tst_labels.moc"
