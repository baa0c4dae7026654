/*
 * Tests the program's dialog layer: MsgBox, InputBox, the file dialogs and modal forms. In test
 * mode, each box takes the next answer from one shared queue, matched by kind, and is logged in
 * DialogAnswers::shown(). A missing or mismatched answer goes to the failure handler when one is
 * installed; otherwise it stops the run, and two child processes of this same executable check
 * that from outside, chosen by an environment variable. With test mode switched off, real Qt boxes
 * appear and a zero-delay timer plays the user. DialogAnswers state is global, so cleanup restores
 * it after every test.
 */
#include "windows/common/FileDialog.h"
#include "windows/common/Forms.h"
#include "windows/common/MsgBox.h"
#include "windows/common/ScopedDialogAnswers.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {
// Name of the environment variable that makes main run a child mode instead of the suite; its
// value, "fatal" or "guard", picks which.
const char* const ChildMode = "TST_DIALOGS_CHILD";
}

// A modal window as the input dialog is one: OK hides it.
class Dialog1 : public Form {
    Q_OBJECT

public:
    // The controls are built by hand with object names, and the queued modal action reaches them
    // through the public members. Clicking CmdOK only hides the window, so the tests can read its
    // text after showModal returns.
    Dialog1() {
        setWindowTitle(QStringLiteral("Input"));
        TextInput = new QLineEdit(this);
        TextInput->setObjectName(QStringLiteral("TextInput"));
        CmdOK = new QPushButton(QStringLiteral("OK"), this);
        CmdOK->setObjectName(QStringLiteral("CmdOK"));
        CmdOK->move(0, 30);
        connect(CmdOK, &QPushButton::clicked, this, &QWidget::hide);
    }
    QLineEdit* TextInput;
    QPushButton* CmdOK;
};

// Notes a widget's lost focus, as a window's LostFocus handler would see it.
class FocusWatch : public QObject {
public:
    explicit FocusWatch(QStringList* order) : order_(order) {}

protected:
    // Logs every FocusOut on the watched widget into the shared list, then passes the event on
    // unchanged so focus handling itself is not altered.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusOut)
            *order_ << QStringLiteral("lost focus");
        return QObject::eventFilter(watched, event);
    }

private:
    QStringList* order_;
};

// Tests that are meant to fail, run in a child process to prove the guard reports them.
class GuardVictim : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Shows a box with nothing queued inside a guard; the parent expects QtTest to report this
    // function as FAIL with the no-queued-answer message.
    void unansweredBox() {
        ScopedDialogAnswers answers;
        QCOMPARE(MsgBox(QStringLiteral("Sub Category already Exists")), int(vbOK));
    }
    // Queues an answer that no box takes, so leaving the scope must fail the function with the
    // count of unused answers.
    void unusedAnswer() {
        ScopedDialogAnswers answers;
        answers.setNextAnswer(vbYes);
    }
};

class TestDialogs : public QObject {
    Q_OBJECT

private:
    // Messages passed to the failure handler by the tests that install one; init empties it before
    // each test.
    QStringList failures;

    // Runs this test program again in a child mode; returns its exit code and output.
    static QPair<int, QString> runChild(const QString& mode) {
        // The same executable is started with no arguments, so in guard mode every GuardVictim
        // function runs.
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(ChildMode), mode);
        // The offscreen platform lets the child run without a display, and the merged channels put
        // QtTest's report and any fatal message into the one output the callers search.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {});
        // A box that waited for a user would never return, so after sixty seconds the child is
        // killed and -1 is returned with text naming the hang.
        if (!child.waitForFinished(60000)) {
            child.kill();
            child.waitForFinished();
            return {-1, QStringLiteral("child did not finish: it hung on a box")};
        }
        // A crashed child has no meaningful exit code, so it is mapped to -2; the fatal-mode
        // caller only needs any non-zero value.
        const int code = child.exitStatus() == QProcess::CrashExit ? -2 : child.exitCode();
        return {code, QString::fromLocal8Bit(child.readAll())};
    }

    // Plays the user of the next real box: when it is up, checks and answers it.
    static void answerRealBox(std::function<void(QWidget*)> act) {
        // A zero-delay timer fires only once an event loop runs, and here that is the box's own
        // modal loop, so activeModalWidget is then the box the code under test opened. A failed
        // QVERIFY fails the test but only leaves the lambda, so act never sees a null box.
        QTimer::singleShot(0, [act] {
            QWidget* box = QApplication::activeModalWidget();
            QVERIFY(box);
            act(box);
        });
    }

private Q_SLOTS:
    void init() { failures.clear(); }
    // Undoes every global setting a test may change: failure handler, test-mode override, queue
    // and record, then loaded forms. This keeps state from leaking into the next test.
    void cleanup() {
        DialogAnswers::setFailureHandler({});
        DialogAnswers::setTestMode(std::nullopt);
        DialogAnswers::reset();
        forms::dropAll();
    }

    // With no override set, boxes must take queued answers rather than wait for a user.
    void offscreenIsTestMode() { QVERIFY(DialogAnswers::testMode()); }

    void queuedAnswerIsReturnedAndRecorded_data() {
        // A row may pass the icon separately or inside the buttons argument, as the last row does
        // with icon 0; each answer is one of that box's buttons.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("answer");
        QTest::newRow("delete: yes") << "Are you sure you want to Delete Bank?" << int(vbYesNo)
                                     << int(vbCritical) << int(vbYes);
        QTest::newRow("delete: no") << "Are you sure you want to Delete Bank?" << int(vbYesNo)
                                    << int(vbCritical) << int(vbNo);
        QTest::newRow("ok only") << "Select a Sub Category" << int(vbOKOnly) << 0 << int(vbOK);
        QTest::newRow("ok/cancel: cancel")
            << "Compact now?" << int(vbOKCancel) << int(vbQuestion) << int(vbCancel);
        QTest::newRow("yes/no/cancel: cancel")
            << "Save?" << int(vbYesNoCancel) << int(vbExclamation) << int(vbCancel);
        QTest::newRow("icon given with the buttons")
            << "Done" << int(vbOKOnly + vbInformation) << 0 << int(vbOK);
    }
    void queuedAnswerIsReturnedAndRecorded() {
        QFETCH(QString, text);
        QFETCH(int, buttons);
        QFETCH(int, icon);
        QFETCH(int, answer);
        ScopedDialogAnswers answers;
        answers.setNextAnswer(answer);
        QCOMPARE(MsgBox(text, buttons, icon), answer);
        // unused() counts queued answers that no box took; 0 shows that the one answer was
        // consumed.
        QCOMPARE(answers.unused(), 0);
        const QList<DialogAnswers::Shown> shown = answers.shown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, DialogAnswers::Kind::MsgBox);
        // With no title given, the record carries the program's own title.
        QCOMPARE(shown[0].title, QStringLiteral("PelmoraExp"));
        QCOMPARE(shown[0].text, text);
        // The record splits the combined flags, whichever argument carried them: the low four bits
        // are the button set and the 0x70 bits are the icon.
        QCOMPARE(shown[0].buttons, (buttons | icon) & 0x0F);
        QCOMPARE(shown[0].icon, (buttons | icon) & 0x70);
        QCOMPARE(shown[0].result, answer);
    }

    // One queue serves every kind of box. Answers are taken first in, first out, and each must fit
    // the kind of box that comes next.
    void answersAreTakenInOrder() {
        ScopedDialogAnswers answers;
        answers.setNextAnswer(vbNo);
        answers.setNextInput(QStringLiteral("Home"));
        answers.setNextAnswer(vbOK);
        QCOMPARE(MsgBox(QStringLiteral("first"), vbYesNo), int(vbNo));
        QCOMPARE(InputBox(QStringLiteral("Please Enter New Title Name"), QStringLiteral("Rename Title"),
                          QStringLiteral("Old")),
                 QStringLiteral("Home"));
        QCOMPARE(MsgBox(QStringLiteral("third")), int(vbOK));
        const QList<DialogAnswers::Shown> shown = answers.shown();
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown[1].kind, DialogAnswers::Kind::InputBox);
        QCOMPARE(shown[1].text, QStringLiteral("Please Enter New Title Name"));
        QCOMPARE(shown[1].title, QStringLiteral("Rename Title"));
        QCOMPARE(shown[1].defaultText, QStringLiteral("Old"));
        QCOMPARE(shown[1].input, QStringLiteral("Home"));
        QCOMPARE(shown[2].text, QStringLiteral("third"));
    }

    void inputBox_data() {
        // An empty answer plays Cancel and comes back empty; an empty title is recorded as the
        // program's title.
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("shownTitle");
        QTest::newRow("typed") << "Information Set"
                               << "Passport"
                               << "Information Set";
        QTest::newRow("cancel is empty") << "Information Set"
                                         << ""
                                         << "Information Set";
        QTest::newRow("no title: the program's") << ""
                                                 << "x"
                                                 << "PelmoraExp";
    }
    void inputBox() {
        QFETCH(QString, title);
        QFETCH(QString, answer);
        QFETCH(QString, shownTitle);
        ScopedDialogAnswers answers;
        answers.setNextInput(answer);
        QCOMPARE(InputBox(QStringLiteral("Please Enter New Information Set Title"), title), answer);
        // value(0) yields a default record if nothing was shown, so the compare fails rather than
        // reading past the list.
        QCOMPARE(answers.shown().value(0).title, shownTitle);
    }

    // What a missing or wrong answer does, seen through the failure handler.
    void badAnswersFail_data() {
        // Every row shows the same Yes/No critical box. With a handler installed, the failure is
        // reported and the box returns vbNo instead of stopping the run. Messages are prefixes,
        // checked with startsWith.
        QTest::addColumn<QString>("queue");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing queued")
            << "" << int(vbNo) << "No queued answer for MsgBox \"Delete it?\" (buttons 4, icon 16";
        QTest::newRow("answer is not a button")
            << "ok" << int(vbNo) << "Queued answer 1 is not a button of MsgBox";
        QTest::newRow("input queued for a message box")
            << "input" << int(vbNo)
            << "The next queued answer is for a InputBox, but the program showed MsgBox";
        QTest::newRow("file name queued for a message box")
            << "file" << int(vbNo)
            << "The next queued answer is for a file dialog, but the program showed MsgBox";
    }
    void badAnswersFail() {
        QFETCH(QString, queue);
        QFETCH(int, result);
        QFETCH(QString, message);
        // Works on the global DialogAnswers state rather than a scoped guard; the handler collects
        // reports into failures, and cleanup undoes both.
        DialogAnswers::reset();
        DialogAnswers::setFailureHandler([this](const QString& m) { failures << m; });
        if (queue == QLatin1String("ok"))
            DialogAnswers::setNextAnswer(vbOK);
        else if (queue == QLatin1String("input"))
            DialogAnswers::setNextInput(QStringLiteral("x"));
        else if (queue == QLatin1String("file"))
            DialogAnswers::setNextFileName(QStringLiteral("/tmp/x.csv"));
        QCOMPARE(MsgBox(QStringLiteral("Delete it?"), vbYesNo, vbCritical), result);
        QCOMPARE(failures.size(), 1);
        QVERIFY2(failures[0].startsWith(message), qPrintable(failures[0]));
        // A box whose answer failed is still recorded in shown.
        QCOMPARE(DialogAnswers::shown().size(), 1);
    }

    // A file dialog takes the queued name (empty is Cancel); without one it fails and cancels.
    void fileDialog() {
        // The open call takes the queued name and records a FileName entry under the dialog title.
        // The save call that follows has nothing queued, so it reports one failure and returns an
        // empty name, as Cancel would.
        DialogAnswers::reset();
        DialogAnswers::setFailureHandler([this](const QString& m) { failures << m; });
        DialogAnswers::setNextFileName(QStringLiteral("/tmp/in.csv"));
        QCOMPARE(FileDialog::openFileName(nullptr, QStringLiteral("Import"), QStringLiteral("CSV (*.csv)")),
                 QStringLiteral("/tmp/in.csv"));
        QCOMPARE(DialogAnswers::shown().last().kind, DialogAnswers::Kind::FileName);
        QCOMPARE(DialogAnswers::shown().last().title, QStringLiteral("Import"));
        QCOMPARE(DialogAnswers::shown().last().input, QStringLiteral("/tmp/in.csv"));
        QCOMPARE(
            FileDialog::saveFileName(nullptr, QStringLiteral("Export"), QStringLiteral("/tmp/o.csv"), {}),
            QString());
        QCOMPARE(failures.size(), 1);
        QVERIFY2(failures[0].startsWith(QStringLiteral("No queued answer for file dialog \"Export\"")),
                 qPrintable(failures[0]));
    }

    void missingInputAnswerFailsAndCancels() {
        DialogAnswers::reset();
        DialogAnswers::setFailureHandler([this](const QString& m) { failures << m; });
        // A missing InputBox answer is reported once, and the box returns empty, the Cancel
        // result, not the default text.
        QCOMPARE(InputBox(QStringLiteral("Name?"), {}, QStringLiteral("default")), QString());
        QCOMPARE(failures.size(), 1);
        QVERIFY(failures[0].contains(QStringLiteral("InputBox \"Name?\"")));
    }

    void unansweredBoxStopsTheRunWithoutAGuard() {
        // Without a failure handler, an unanswered box must end the child. The message in the
        // output also rules out the hang case, whose output is runChild's own text.
        const auto [code, output] = runChild(QStringLiteral("fatal"));
        QVERIFY2(code != 0, qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("No queued answer for MsgBox \"Unanswered question\"")),
                 qPrintable(output));
    }

    void guardFailsTheTestFunction() {
        const auto [code, output] = runChild(QStringLiteral("guard"));
        QVERIFY2(code > 0, qPrintable(output)); // QtTest's count of failed functions
        // Each victim function must fail with its own message: one comes from the box, one from
        // the guard when its scope ends.
        QVERIFY2(output.contains(QStringLiteral("FAIL!  : GuardVictim::unansweredBox() No queued answer for "
                                                "MsgBox \"Sub Category already Exists\"")),
                 qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral(
                     "FAIL!  : GuardVictim::unusedAnswer() 1 queued answer(s) were not taken by any box")),
                 qPrintable(output));
    }

    // A real box leaves the focused text box first; a queued answer must too, so lost-focus saves
    // happen before the answer is acted on.
    void focusLeavesTheTextBoxWhileTheBoxIsUp() {
        // A window that is really shown and active is needed so the line edit truly holds focus
        // before the box appears.
        QWidget window;
        auto* text = new QLineEdit(&window);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        text->setFocus();
        QTRY_VERIFY(text->hasFocus());
        QStringList order;
        FocusWatch watch(&order);
        // The watcher is installed only after focus is set, so the only FocusOut it can log is the
        // one the box causes.
        text->installEventFilter(&watch);
        ScopedDialogAnswers answers;
        answers.setNextAnswer(vbYes);
        if (MsgBox(QStringLiteral("Delete?"), vbYesNo) == vbYes)
            order << QStringLiteral("answer used");
        // The reverse order would mean the box's answer was used while the text box still had
        // focus.
        QCOMPARE(order, QStringList({QStringLiteral("lost focus"), QStringLiteral("answer used")}));
    }

    void modalWindowPlayedByTheQueuedAction() {
        ScopedDialogAnswers answers;
        // The queued action is keyed by the window name and runs while the window is shown
        // modally. It fills the text and clicks OK, which hides the window.
        answers.setNextModal(QStringLiteral("Dialog1"), [](QWidget* w) {
            auto* dialog = qobject_cast<Dialog1*>(w);
            QVERIFY(dialog && dialog->isVisible());
            QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
            dialog->TextInput->setText(QStringLiteral("News"));
            dialog->CmdOK->click();
        });
        Dialog1* dialog = forms::get<Dialog1>();
        // showModal returns once the action has run and the window is hidden. The modality,
        // ApplicationModal during the action, is put back to NonModal afterwards.
        dialog->showModal();
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->TextInput->text(), QStringLiteral("News"));
        QCOMPARE(dialog->windowModality(), Qt::NonModal);
        // The record names the window and carries its window title.
        QCOMPARE(answers.shown().value(0).window, QStringLiteral("Dialog1"));
        QCOMPARE(answers.shown().value(0).title, QStringLiteral("Input"));
    }

    void modalWindowLeftOpenFails() {
        DialogAnswers::reset();
        DialogAnswers::setFailureHandler([this](const QString& m) { failures << m; });
        // This action leaves the window open, yet showModal must still return, hide the window and
        // report one failure instead of blocking.
        DialogAnswers::setNextModal(QStringLiteral("Dialog1"), [](QWidget*) {});
        Dialog1* dialog = forms::get<Dialog1>();
        dialog->showModal(); // must return, not wait for a user
        QVERIFY(!dialog->isVisible());
        QCOMPARE(failures.size(), 1);
        QVERIFY2(failures[0].contains(QStringLiteral("left modal window Dialog1")), qPrintable(failures[0]));
    }

    // Outside test mode the boxes are real; here a timer plays the user.
    void realMessageBox_data() {
        // press holds a QMessageBox standard button as int; result is the value MsgBox must map it
        // to.
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("press");
        QTest::addColumn<int>("result");
        QTest::newRow("yes/no: No") << int(vbYesNo | vbCritical) << int(QMessageBox::No) << int(vbNo);
        QTest::newRow("yes/no: Yes") << int(vbYesNo | vbCritical) << int(QMessageBox::Yes) << int(vbYes);
        QTest::newRow("ok/cancel: Cancel") << int(vbOKCancel) << int(QMessageBox::Cancel) << int(vbCancel);
        QTest::newRow("ok") << int(vbOKOnly) << int(QMessageBox::Ok) << int(vbOK);
        QTest::newRow("retry/cancel: Retry") << int(vbRetryCancel) << int(QMessageBox::Retry) << int(vbRetry);
    }
    void realMessageBox() {
        QFETCH(int, buttons);
        QFETCH(int, press);
        QFETCH(int, result);
        // Turns test mode off so a real QMessageBox appears; cleanup clears the override again.
        DialogAnswers::setTestMode(false);
        DialogAnswers::reset();
        QString title, text;
        int buttonCount = 0;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        answerRealBox([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            QVERIFY(box);
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttonCount = int(box->buttons().size());
            // Clicking the button ends the box's modal loop, and MsgBox returns the mapped result.
            box->button(QMessageBox::StandardButton(press))->click();
        });
        // The text contains markup characters and must reach the box unchanged.
        QCOMPARE(MsgBox(QStringLiteral("<b>Can't</b> open"), buttons), result);
        QCOMPARE(title, QStringLiteral("PelmoraExp"));
        QCOMPARE(text, QStringLiteral("<b>Can't</b> open"));
        // The box shows exactly as many buttons as msgBoxResults lists for these flags.
        QCOMPARE(buttonCount, int(msgBoxResults(buttons).size()));
        // Only the critical icon bits give a critical icon; the rows without icon bits show none.
        QCOMPARE(icon, (buttons & 0x70) == vbCritical ? QMessageBox::Critical : QMessageBox::NoIcon);
        QCOMPARE(DialogAnswers::shown().value(0).result, result);
    }

    // A box asked for while the active window has just hidden itself (a flyout running its item, the
    // window system not yet told) stands alone above the program's windows and takes the focus.
    void boxOverAHiddenWindow_data() {
        QTest::addColumn<bool>("input");
        QTest::newRow("message box") << false;
        QTest::newRow("input box") << true;
    }
    void boxOverAHiddenWindow() {
        QFETCH(bool, input);
        DialogAnswers::setTestMode(false);
        DialogAnswers::reset();
        // Shown, activated and then hidden, this window stays the application's active window
        // while invisible, which is the state the box must cope with.
        QWidget hidden;
        hidden.setObjectName(QStringLiteral("Flyout"));
        hidden.show();
        QVERIFY(QTest::qWaitForWindowActive(&hidden));
        hidden.hide();
        // Hiding could move activation elsewhere, so the hidden window is made active again and
        // checked.
        QApplication::setActiveWindow(&hidden);
        QCOMPARE(QApplication::activeWindow(), &hidden);
        bool alone = false;
        bool onTop = false;
        bool visible = false;
        bool focused = false;
        bool plain = true;
        answerRealBox([&](QWidget* box) {
            // Any label showing the <b> text must be plain text, so the markup appears as written
            // rather than as bold.
            for (const QLabel* label : box->findChildren<QLabel*>())
                if (label->text().contains(QLatin1String("<b>")))
                    plain = plain && label->textFormat() == Qt::PlainText;
            alone = box->parentWidget() == nullptr;
            onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            visible = box->isVisible();
            // Waits, with qWaitFor's default timeout, until the box itself is the active window.
            focused = QTest::qWaitFor([box] { return QApplication::activeWindow() == box; });
            // A message box is closed with OK and an input box with reject, so the call below can
            // return.
            if (auto* message = qobject_cast<QMessageBox*>(box))
                message->button(QMessageBox::Ok)->click();
            else if (auto* dialog = qobject_cast<QDialog*>(box))
                dialog->reject();
        });
        if (input)
            InputBox(QStringLiteral("<b>Title</b>"), QString(), QStringLiteral("Old"));
        else
            MsgBox(QStringLiteral("Enter or Paste a Link in the Link Box"));
        QVERIFY(visible);
        QVERIFY(alone);
        QVERIFY(onTop);
        QVERIFY(focused);
        QVERIFY(plain);
        // The record names no owner window, since the box was given no parent.
        QCOMPARE(DialogAnswers::shown().value(0).owner, QString());
    }

    void realInputBox_data() {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("result");
        QTest::newRow("OK") << true << "Typed";
        QTest::newRow("Cancel") << false << "";
    }
    void realInputBox() {
        QFETCH(bool, accept);
        QFETCH(QString, result);
        DialogAnswers::setTestMode(false);
        DialogAnswers::reset();
        QString title, defaultText, accessible;
        answerRealBox([&](QWidget* w) {
            auto* dialog = qobject_cast<QInputDialog*>(w);
            QVERIFY(dialog);
            title = dialog->windowTitle();
            // The input dialog's own line edit holds the default text and carries the prompt as
            // its accessible name.
            auto* edit = dialog->findChild<QLineEdit*>();
            defaultText = edit->text();
            accessible = edit->accessibleName();
            // Text is typed before either outcome, so the Cancel row proves that a rejected box
            // returns empty rather than what was typed.
            edit->setText(QStringLiteral("Typed"));
            if (accept)
                dialog->accept();
            else
                dialog->reject();
        });
        QCOMPARE(InputBox(QStringLiteral("Please Enter New Title Name"), QString(), QStringLiteral("Old")),
                 result);
        QCOMPARE(title, QStringLiteral("PelmoraExp"));
        QCOMPARE(defaultText, QStringLiteral("Old"));
        QCOMPARE(accessible, QStringLiteral("Please Enter New Title Name"));
    }
};

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // runChild sets this variable; when it is unset, the normal suite runs.
    const QByteArray child = qgetenv(ChildMode);
    if (child == "fatal") {
        // With no failure handler and no queued answer, this box must stop the process.
        MsgBox(QStringLiteral("Unanswered question"), vbYesNo, vbQuestion);
        return 0; // not reached: the box stops the run
    }
    if (child == "guard") {
        GuardVictim victim;
        // The exit code is QtTest's count of failed functions, which the parent requires to be
        // above 0.
        return QTest::qExec(&victim, argc, argv);
    }
    TestDialogs tests;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tests, argc, argv);
}

#include "tst_dialogs.moc"
