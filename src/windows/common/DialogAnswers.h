// What message boxes, input boxes and modal windows show, and the answers tests give them.
#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

// Tests queue one answer per box, in the order the boxes come; a box takes the next answer instead
// of waiting for a user, and every box is recorded. Use ScopedDialogAnswers in a test function so
// nothing leaks into the next test.
//
// Test mode is on when the program runs on the offscreen or minimal platform (nobody could answer a
// real box there), or when set explicitly. In test mode a box with no queued answer, or with the
// wrong kind of answer, or with an answer that is not one of its buttons, is a failure: the failure
// handler gets a message naming the box and its text. The default handler calls qFatal, so the test
// run stops with that message instead of hanging on an unseen modal box; ScopedDialogAnswers
// reports it as a QtTest failure of the current test function instead. The box then backs out
// (Cancel, No or OK; empty input; the modal window hidden) so the code under test can go on.
class DialogAnswers {
public:
    enum class Kind { MsgBox, InputBox, Modal, FileName };

    struct Shown {
        Kind kind = Kind::MsgBox;
        QString title;
        QString text; // message or prompt
        int buttons = 0;
        int icon = 0;
        QString defaultText;
        QString window; // objectName of a modal window
        int result = 0; // MsgBox answer
        QString input;  // InputBox answer; the file chosen in a file dialog
        QString owner;  // objectName of the window a box stands over; empty when it stands alone
    };

    struct Answer {
        Kind kind = Kind::MsgBox;
        int result = 0;
        QString input;
        QString window; // a modal answer for this window only
        std::function<void(QWidget*)> action;
    };

    static void setNextAnswer(int vbResult);
    static void setNextInput(const QString& text);    // empty is Cancel
    static void setNextFileName(const QString& path); // for a file dialog; empty is Cancel
    // The action plays the user of the modal window, e.g. fills a box and clicks OK; the window must
    // be hidden or unloaded when it returns.
    static void setNextModal(const QString& window, std::function<void(QWidget*)> action);

    static QList<Shown> shown();
    static int unused();
    // Clears the queue and the record.
    static void reset();

    static bool testMode();
    static void setTestMode(std::optional<bool> on); // nullopt: decide by the platform

    using FailureHandler = std::function<void(const QString& message)>;
    static void setFailureHandler(FailureHandler handler); // empty: qFatal

    // For the boxes: records what is shown and hands out the next answer if there is one of the
    // right kind (a mismatch is reported as a failure).
    static std::optional<Answer> take(const Shown& shown);
    // Writes the answer given into the last record.
    static void recordResult(int result, const QString& input = {});
    static void fail(const QString& message);
    static QString describe(const Shown& shown);
};
