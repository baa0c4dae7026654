// The input dialog on its own: its limit, Enter as OK, the type question and the close box.
#include "RecordsTest.h"
#include "windows/common/MsgBox.h"

#include <QAccessible>

// Qt runs cleanup after each test function, and cleanup calls forms::dropAll, so each test starts
// from a dialog that forms::get loads fresh.
class TestForm11 : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { quietPlatformWarnings(); }
    void cleanup() { forms::dropAll(); }

    void looksAsTheCallerSetsIt() {
        Form11* dialog = forms::get<Form11>();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Input"));
        // The limit of 25 is what the "description cut at 25" row relies on.
        QCOMPARE(dialog->TextInput->maxLength(), 25);
        QVERIFY(dialog->OptionLink->isHidden() && dialog->OptionShortcut->isHidden());
        QCOMPARE(dialog->OptionLink->text(), QStringLiteral("Links"));
        QCOMPARE(dialog->OptionShortcut->text(), QStringLiteral("Shortcuts"));
        QVERIFY(!dialog->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(!dialog->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!dialog->CmdOK->icon().isNull());
        // The text box is read out by the value's name, whatever the caller calls it.
        dialog->Label4->setText(QStringLiteral("Sub Category"));
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(dialog->TextInput);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Sub Category"));
        QCOMPARE(QAccessible::queryAccessibleInterface(dialog->CmdOK)->text(QAccessible::Name),
                 QStringLiteral("OK"));
    }

    void enterConfirms_data() {
        QTest::addColumn<bool>("withType");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<QString>("result");
        QTest::newRow("description") << false << "Bank"
                                     << "" << false << "Bank";
        // Thirty digits typed into a box limited to 25 characters leave only the first 25.
        QTest::newRow("description cut at 25") << false << "123456789012345678901234567890"
                                               << "" << false << "1234567890123456789012345";
        // With the two type options visible and neither chosen, Enter asks the type question
        // instead of closing the dialog.
        QTest::newRow("subcategory without a type") << true << "News"
                                                    << "" << true << "News";
        QTest::newRow("subcategory with a type") << true << "News"
                                                 << "Links" << false << "News";
        // Empty text closes the dialog on Enter without the question, even though no type is
        // chosen.
        QTest::newRow("subcategory, empty text") << true << ""
                                                 << "" << false << "";
    }
    void enterConfirms() {
        QFETCH(bool, withType);
        QFETCH(QString, typed);
        QFETCH(QString, choice);
        QFETCH(bool, asks);
        QFETCH(QString, result);
        // Scripts the modal windows and message boxes shown during this test and records what was
        // shown.
        ScopedDialogAnswers answers;
        Form11* dialog = forms::get<Form11>();
        dialog->OptionLink->setVisible(withType);
        dialog->OptionShortcut->setVisible(withType);
        bool stayedOpen = false;
        // The handler runs while showModal below blocks, so the keys reach the dialog while it is
        // modal.
        answers.setNextModal(QStringLiteral("Form11"), [&](QWidget*) {
            QTest::keyClicks(dialog->TextInput, typed);
            if (choice == QLatin1String("Links"))
                dialog->OptionLink->click();
            // The answer is queued before Enter because the message box it answers opens modally
            // inside that key press.
            if (asks)
                answers.setNextAnswer(vbOK);
            QTest::keyClick(dialog->TextInput, Qt::Key_Return);
            // If the dialog is still visible here, Enter was refused; choosing Shortcuts then lets
            // the OK click close it.
            stayedOpen = dialog->isVisible();
            if (stayedOpen) {
                dialog->OptionShortcut->click();
                QTest::mouseClick(dialog->CmdOK, Qt::LeftButton);
            }
        });
        dialog->showModal();
        QCOMPARE(stayedOpen, asks);
        // The dialog itself is the first entry shown and the question is the second, so a question
        // gives two entries and none gives one.
        QCOMPARE(answers.shown().size(), asks ? 2 : 1);
        if (asks) {
            QCOMPARE(answers.shown()[1].text, QStringLiteral("Please Check Sub Category Type"));
            QCOMPARE(answers.shown()[1].buttons, int(vbOKOnly));
            QCOMPARE(answers.shown()[1].icon, 0);
        }
        // OK hides the dialog but keeps it loaded, so the caller can still read TextInput
        // afterwards.
        QVERIFY(forms::isLoaded<Form11>());
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->TextInput->text(), result);
    }

    void closeBoxUnloadsIt() {
        ScopedDialogAnswers answers;
        QPointer<Form11> dialog = forms::get<Form11>();
        answers.setNextModal(QStringLiteral("Form11"), [](QWidget* w) {
            QTest::keyClicks(qobject_cast<Form11*>(w)->TextInput, QStringLiteral("abandoned"));
            user::pressCloseBox(w);
        });
        dialog->showModal();
        QVERIFY(!forms::isLoaded<Form11>());
        // Asked for again, it comes back empty: the caller reads a cancel.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(dialog.isNull());
        QCOMPARE(forms::get<Form11>()->TextInput->text(), QString());
    }
};

QTEST_MAIN(TestForm11)
#include "tst_form11.moc"
