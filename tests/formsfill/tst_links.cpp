// Sets linked to the record the records window shows: link mode, the set made for a record, linking.
#include "FormsFillTest.h"
#include "windows/common/ClickLabel.h"
#include "windows/records/Form1.h"

#include <QAccessible>

namespace {

// Plays the records window: the record it shows.
struct Records {
    std::optional<LinkedRecord> shown;
    Records() {
        // The source is a lambda that reads shown each time Form7 asks, so a test can change the
        // record after the window is open and the next link click sees the new one.
        Form7::setRecordSource([this] { return shown; });
    }
    // Clears the source so that no later caller reaches into this object once it is gone.
    ~Records() { Form7::setRecordSource({}); }
    Q_DISABLE_COPY_MOVE(Records)
};

// A record whose description box shows its stored description.
LinkedRecord record(int id, const QString& description) {
    // The same text goes into both description fields, so the stored description and the box's
    // text agree; only linkNamesTheRecordsStoredDescription, which uses the real records window,
    // makes them differ.
    return LinkedRecord{id, description, description};
}

} // namespace

class TestLinks : public QObject {
    Q_OBJECT

private slots:
    // Installs a message handler that drops the offscreen platform's "This plugin does not
    // support" warnings and passes every other message on.
    void initTestCase() { quietPlatformWarnings(); }

    // Record 7 has no set of its own. "Other" belongs to record 3 and "Unlinked" to none, so
    // opening in link mode makes exactly one new set, titled "Bank" and tied to 7, and lists only
    // that set.
    void viewLinkMakesASetForARecordWithout() {
        ProgramFolder folder;
        Records records;
        records.shown = record(7, QStringLiteral("Bank"));
        // The fourth argument ties the set to a record id, which is how the later tests decide
        // which sets a record lists.
        db::addSet(QStringLiteral("Other"), {}, {}, 3);
        db::addSet(QStringLiteral("Unlinked"));
        Form7* form = Form7::openLinked();
        QVERIFY(form);
        QVERIFY(Module1::FormFillLinked);
        QVERIFY(form->isVisible());
        QCOMPARE(db::titles(7), QStringList{QStringLiteral("Bank")});
        // Two sets existed before, so three rows prove that exactly one set was made.
        QCOMPARE(db::rows().size(), 3);
        QCOMPARE(form->ComboTitle->currentText(), QStringLiteral("Bank"));
        QCOMPARE(form->ComboTitle->count(), 1);
        // The made set starts blank: every field from 2 to 17 has an empty label and an empty
        // text.
        for (int i = 2; i <= 17; ++i) {
            QVERIFY(form->TextLabelFieldF[i]->text().isEmpty());
            QVERIFY(form->TextFieldF[i]->toPlainText().isEmpty());
        }
        // New is disabled while the window is in link mode, and enabled again after Refresh or
        // when the launcher opens the window.
        QVERIFY(!form->ImageRecEdit[0]->isEnabled());
        QVERIFY(form->ImageAttchToAcct->isVisible());
        VERIFY_IN_STEP(form);
        // The first edit lands in the new linked set.
        form->activateWindow();
        // Typing needs the window to be active. The edit is only saved when focus moves on to
        // field 3, and field 2 is stored in column 1 of the set's row.
        QVERIFY(QTest::qWaitForWindowActive(form));
        user::typeInto(form->TextFieldF[2], QStringLiteral("NO93"));
        user::clickInto(form->TextFieldF[3]);
        QCOMPARE(db::value(db::idOf(QStringLiteral("Bank")), 1).toString(), QStringLiteral("NO93"));

        // Again on the same record: the set made the first time is shown, none is added.
        QVERIFY(Form7::openLinked());
        // Opening again reuses the window that is already shown, so it is looked up again rather
        // than taken from the return value.
        form = forms::find<Form7>();
        QCOMPARE(db::rows().size(), 3);
        QCOMPARE(form->ComboTitle->currentText(), QStringLiteral("Bank"));
        QCOMPARE(form->TextFieldF[2]->toPlainText(), QStringLiteral("NO93"));
    }

    // Record 4 owns "Second" and "First"; "Alpha" belongs to record 5 and is left out. The list is
    // sorted by title, and the first set, "First", is the one shown.
    void viewLinkListsTheRecordsSets() {
        ProgramFolder folder;
        Records records;
        records.shown = record(4, QStringLiteral("Mail"));
        const int second = db::addSet(QStringLiteral("Second"), {}, {{1, QStringLiteral("two")}}, 4);
        db::addSet(QStringLiteral("Alpha"), {}, {}, 5);
        const int first = db::addSet(QStringLiteral("First"), {}, {{1, QStringLiteral("one")}}, 4);
        Form7* form = Form7::openLinked();
        QVERIFY(form);
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        QCOMPARE(form->sets.titles(), (QStringList{QStringLiteral("First"), QStringLiteral("Second")}));
        QCOMPARE(form->TextFieldF[2]->toPlainText(), QStringLiteral("one"));
        VERIFY_IN_STEP(form);
        user::choose(form->ComboTitle, QStringLiteral("Second"));
        QCOMPARE(form->TextFieldF[2]->toPlainText(), QStringLiteral("two"));
        // Field 3 maps to column 2. The edit must land only in the chosen set, so column 2 of
        // "First" stays null.
        user::retype(form->TextFieldF[3], QStringLiteral("edit"));
        user::clickInto(form->TextFieldF[4]);
        QCOMPARE(db::value(second, 2).toString(), QStringLiteral("edit"));
        QVERIFY(db::value(first, 2).isNull());
    }

    void refreshThenLinkCurrentSetToAnotherRecord() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        Records records;
        records.shown = record(4, QStringLiteral("Mail"));
        db::addSet(QStringLiteral("Mine"), {}, {}, 4);
        const int passport = db::addSet(QStringLiteral("Passport"), {}, {}, 2);
        Form7* form = Form7::openLinked();
        QVERIFY(form);
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        // ImageRecEdit[2] is Refresh. It leaves link mode, lists every set and enables New, while
        // the link button stays visible.
        user::click(form->ImageRecEdit[2]);
        QVERIFY(!Module1::FormFillLinked);
        QVERIFY(form->ImageRecEdit[0]->isEnabled());
        QVERIFY(form->ImageAttchToAcct->isVisible());
        QCOMPARE(form->sets.titles(), (QStringList{QStringLiteral("Mine"), QStringLiteral("Passport")}));
        VERIFY_IN_STEP(form);
        user::choose(form->ComboTitle, QStringLiteral("Passport"));
        form->TextSearch->show();
        // The shown record changes after the window opened. Linking reads the record at click
        // time, so "Passport" is tied to id 9 and not to 4.
        records.shown = record(9, QStringLiteral("Kestrel Mail"));
        user::click(form->ImageAttchToAcct);
        // Column 34 of a set's row holds the id of the record it is linked to.
        QCOMPARE(db::set(passport).value(34).toInt(), 9);
        QVERIFY(form->PictureMsg->isVisible());
        // The message panel covers the whole window and hides both the search box and the help
        // text.
        QCOMPARE(form->PictureMsg->geometry(), form->rect());
        QVERIFY(!form->TextSearch->isVisible());
        QVERIFY(!form->TextHelp->isVisible());
        QCOMPARE(form->LabelMsg->text(), QStringLiteral("Passport Attached to Kestrel Mail"));
        // Label2 opens the help text from the message panel.
        user::click(form->Label2);
        QVERIFY(form->TextHelp->isVisible());
        const QStringList lines = form->TextHelp->toPlainText().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 10); // nine lines, each ended by a line break
        QCOMPARE(lines.first(), QStringLiteral("When you Click \"View/Link\" from Pelmora,"));
        QCOMPARE(lines.at(8), QStringLiteral("- in Form Fill, Click \"Link Current Set\"."));
        user::click(form->CommandMsgClose);
        QVERIFY(!form->PictureMsg->isVisible());
        // Puts the panel back with the help hidden, to check that ImageHelp opens the help as
        // well.
        form->PictureMsg->show();
        form->TextHelp->hide();
        user::click(form->ImageHelp);
        QVERIFY(form->TextHelp->isVisible());
        // No dialog box was shown at any step of linking, closing or help.
        QVERIFY(answers.shown().isEmpty());
    }

    void nothingWithoutARecord() {
        ProgramFolder folder;
        Records records;
        db::addSet(QStringLiteral("Mine"));
        // No record shown: the window shows every set and makes none.
        Form7* form = Form7::openLinked();
        QVERIFY(form);
        // With no record, the window makes no set: the one existing row stays the only one.
        QCOMPARE(db::rows().size(), 1);
        QCOMPARE(form->sets.titles(), QStringList{QStringLiteral("Mine")});
        // The link click does nothing without a record: no message panel, and column 34 of "Mine"
        // stays null.
        user::click(form->ImageAttchToAcct);
        QVERIFY(!form->PictureMsg->isVisible());
        QVERIFY(db::set(db::idOf(QStringLiteral("Mine"))).value(34).isNull());
    }

    void readOnlyModeListsWithoutMaking() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        Records records;
        records.shown = record(7, QStringLiteral("Bank"));
        db::addSet(QStringLiteral("Zed"), {}, {}, 7);
        db::addSet(QStringLiteral("Apple"));
        Module1::ReadOnlyMode = true;
        Form7* form = Form7::openLinked();
        QVERIFY(form);
        // In read-only mode no set is made for record 7. Every set is listed, sorted, including
        // "Apple", which is tied to no record.
        QCOMPARE(db::rows().size(), 2);
        QCOMPARE(form->sets.titles(), (QStringList{QStringLiteral("Apple"), QStringLiteral("Zed")}));
        VERIFY_IN_STEP(form);
        // The link click answers with the non-writable disk box, dismissed with OK, and links
        // nothing.
        answers.setNextAnswer(vbOK);
        user::click(form->ImageAttchToAcct);
        QCOMPARE(answers.shown().last().text, Module1::NonWritableDisk);
        QVERIFY(!form->PictureMsg->isVisible());
        QVERIFY(db::set(db::idOf(QStringLiteral("Apple"))).value(34).isNull());
    }

    // The message names the set and the record as they stand, whatever they hold.
    void linkMessageShowsTheTextsAsTheyStand_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("description");
        QTest::newRow("plain") << QStringLiteral("Passport") << QStringLiteral("Kestrel Mail");
        QTest::newRow("markup") << QStringLiteral("<b>Bold</b> Bank") << QStringLiteral("<i>Mail</i> & more");
        QTest::newRow("a picture") << QStringLiteral("<img src=\"/usr/share/pixmaps/debian-logo.png\">")
                                   << QStringLiteral("<a href=\"x\">link</a>");
    }
    void linkMessageShowsTheTextsAsTheyStand() {
        QFETCH(QString, title);
        QFETCH(QString, description);
        ProgramFolder folder;
        Records records;
        records.shown = record(9, description);
        db::addSet(title);
        // Opened the ordinary way rather than in link mode, so the link button is hidden and has
        // to be shown by hand before it can be clicked.
        Form7* form = user::openFormsFill();
        QVERIFY(form);
        form->ImageAttchToAcct->show();
        user::click(form->ImageAttchToAcct);
        QVERIFY(form->PictureMsg->isVisible());
        // The expected message is the plain concatenation of title, " Attached to " and
        // description, markup characters included.
        const QString message = title + QStringLiteral(" Attached to ") + description;
        QCOMPARE(form->LabelMsg->text(), message);
        // What is read out is what is shown: the text itself, not what markup would make of it.
        QCOMPARE(QAccessible::queryAccessibleInterface(form->LabelMsg)->text(QAccessible::Name), message);
        // Every label whose text holds a '<' must be set to plain text, so none renders markup. A
        // failure names the offending label.
        for (QLabel* label : form->findChildren<QLabel*>())
            if (label->text().contains(QLatin1Char('<')))
                QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->objectName()));
        // The title list and the title box show the title as it stands too.
        QCOMPARE(form->ComboTitle->itemText(0), title);
        QCOMPARE(form->ComboTitle->currentText(), title);
    }

    // Link Current Set names the record by its stored description, not by what was typed into the
    // records window's description box without choosing.
    void linkNamesTheRecordsStoredDescription() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        // This test uses the real records window instead of a Records source, so the stored
        // description and the typed box text can differ.
        Form1* records = Form1::showAtRightEdge();
        QVERIFY(records);
        QVERIFY(QTest::qWaitForWindowActive(records));
        user::choose(records->ComboDescription, QStringLiteral("Gmail"));
        const int gmail = records->shownId();
        QVERIFY(gmail != 0);
        const int alpha = db::addSet(QStringLiteral("alpha"));
        // ImageAttach on the records window opens the fill window linked to Gmail. Refresh then
        // lists every set, including "alpha", which has no record.
        user::click(records->ImageAttach);
        Form7* form = forms::find<Form7>();
        QVERIFY(form && form->isVisible());
        user::click(form->ImageRecEdit[2]); // Refresh: every set
        user::choose(form->ComboTitle, QStringLiteral("alpha"));

        // Typed into the records window's description box, nothing chosen.
        records->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(records));
        user::clickInto(records->ComboDescription);
        // Select all, then typing, replaces the box text without choosing an entry, so the shown
        // id is still Gmail's.
        QTest::keySequence(records->ComboDescription, QKeySequence::SelectAll);
        QTest::keyClicks(records->ComboDescription, QStringLiteral("Typed XYZ"));
        QCOMPARE(records->shownId(), gmail);
        user::click(form->ImageAttchToAcct);
        // The set is linked to Gmail's id, and the message uses the stored "Gmail", not "Typed
        // XYZ".
        QCOMPARE(db::set(alpha).value(34).toInt(), gmail);
        QCOMPARE(form->LabelMsg->text(), QStringLiteral("alpha Attached to Gmail"));
    }

    void unloadLeavesLinkMode() {
        ProgramFolder folder;
        Records records;
        records.shown = record(7, QStringLiteral("Bank"));
        QVERIFY(Form7::openLinked());
        QVERIFY(Module1::FormFillLinked);
        // Unloading must succeed, and it clears FormFillLinked, so the next window is not in link
        // mode.
        QVERIFY(forms::unload<Form7>());
        QVERIFY(!Module1::FormFillLinked);
        // Opened by the launcher afterwards: every set, New enabled, no linking button.
        Form7* form = Form7::showWindow();
        QVERIFY(form);
        QVERIFY(form->ImageRecEdit[0]->isEnabled());
        // Outside link mode there is no link button and the set list is tied to no record.
        QVERIFY(!form->ImageAttchToAcct->isVisible());
        QVERIFY(!form->sets.linkedTo());
    }
};

QTEST_MAIN(TestLinks)
#include "tst_links.moc"
