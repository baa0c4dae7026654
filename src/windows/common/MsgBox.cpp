#include "windows/common/MsgBox.h"

#include "windows/common/DialogAnswers.h"
#include "windows/common/WipeText.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

Q_LOGGING_CATEGORY(dialogLog, "pelmora.dialogs", QtWarningMsg)

namespace {

QMessageBox::StandardButton standardButton(int result) {
    switch (result) {
    case vbOK:
        return QMessageBox::Ok;
    case vbCancel:
        return QMessageBox::Cancel;
    case vbAbort:
        return QMessageBox::Abort;
    case vbRetry:
        return QMessageBox::Retry;
    case vbIgnore:
        return QMessageBox::Ignore;
    case vbYes:
        return QMessageBox::Yes;
    case vbNo:
        return QMessageBox::No;
    }
    return QMessageBox::NoButton;
}

QMessageBox::Icon messageIcon(int icon) {
    switch (icon & 0x70) {
    case vbCritical:
        return QMessageBox::Critical;
    case vbQuestion:
        return QMessageBox::Question;
    case vbExclamation:
        return QMessageBox::Warning;
    case vbInformation:
        return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

// The answer of a box nobody can answer: the one that changes least.
int backingOut(const QList<int>& results) {
    for (int r : {int(vbCancel), int(vbNo), int(vbAbort)})
        if (results.contains(r))
            return r;
    return vbOK;
}

// A real box takes the active window's focus away and gives it back, so a text box's lost-focus
// handling runs before the answer is used; a queued answer does the same.
QPointer<QWidget> focusLeaves() {
    QPointer<QWidget> widget = QApplication::focusWidget();
    if (widget) {
        QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QCoreApplication::sendEvent(widget, &out);
    }
    return widget;
}

// The window a box stands over: the active one while it shows. A box over a hidden window (a flyout
// that hid itself to run its item) might never be seen; it stands alone instead.
QWidget* boxOwner() {
    QWidget* active = QApplication::activeWindow();
    return active && active->isVisible() ? active : nullptr;
}

QString ownerName(const QWidget* owner) {
    return owner ? owner->objectName() : QString();
}

// Alone, a box stays above the program's topmost windows and takes the focus once it shows.
void standAlone(QDialog& box) {
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    QTimer::singleShot(0, &box, [&box] {
        box.raise();
        box.activateWindow();
    });
}

void focusReturns(const QPointer<QWidget>& widget) {
    if (widget && widget->hasFocus()) {
        QFocusEvent in(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
        QCoreApplication::sendEvent(widget, &in);
    }
}

} // namespace

QList<int> msgBoxResults(int buttons) {
    switch (buttons & 0x0F) {
    case vbOKCancel:
        return {vbOK, vbCancel};
    case vbAbortRetryIgnore:
        return {vbAbort, vbRetry, vbIgnore};
    case vbYesNoCancel:
        return {vbYes, vbNo, vbCancel};
    case vbYesNo:
        return {vbYes, vbNo};
    case vbRetryCancel:
        return {vbRetry, vbCancel};
    default:
        return {vbOK};
    }
}

int MsgBox(const QString& text, int buttons, int icon) {
    const int flags = buttons | icon;
    const QList<int> results = msgBoxResults(flags);

    DialogAnswers::Shown shown;
    shown.kind = DialogAnswers::Kind::MsgBox;
    shown.title = ProgramTitle;
    shown.text = text;
    shown.buttons = flags & 0x0F;
    shown.icon = flags & 0x70;
    QWidget* const owner = boxOwner();
    shown.owner = ownerName(owner);

    if (DialogAnswers::unused() > 0 || DialogAnswers::testMode()) {
        const QPointer<QWidget> focus = focusLeaves();
        const std::optional<DialogAnswers::Answer> answer = DialogAnswers::take(shown);
        int result = backingOut(results);
        if (answer) {
            if (results.contains(answer->result))
                result = answer->result;
            else
                DialogAnswers::fail(
                    QStringLiteral("Queued answer %1 is not a button of ").arg(answer->result) +
                    DialogAnswers::describe(shown));
        }
        DialogAnswers::recordResult(result);
        focusReturns(focus);
        return result;
    }

    QMessageBox box(messageIcon(flags), ProgramTitle, text, QMessageBox::NoButton, owner);
    box.setTextFormat(Qt::PlainText);
    // Read out as it shows: an alert named by its title whose description is what it says.
    box.setAccessibleName(ProgramTitle);
    box.setAccessibleDescription(text);
    if (!owner)
        standAlone(box);
    for (int r : results)
        box.addButton(standardButton(r));
    const int defaultIndex = (flags >> 8) & 0x3;
    if (defaultIndex < results.size())
        box.setDefaultButton(standardButton(results[defaultIndex]));
    if (results.contains(vbCancel))
        box.setEscapeButton(QMessageBox::Cancel);
    else if (results.size() == 1)
        box.setEscapeButton(QMessageBox::Ok);
    DialogAnswers::take(shown);
    QElapsedTimer shownFor;
    shownFor.start();
    // The text too: end-to-end runs read from the log what the user was told.
    qCDebug(dialogLog) << "message box over" << (owner ? owner->objectName() : QStringLiteral("nothing"))
                       << "saying" << text;
    if (dialogLog().isDebugEnabled())
        QTimer::singleShot(0, &box,
                           [&box] { qCDebug(dialogLog) << "message box visible:" << box.isVisible(); });
    const QPointer<QWidget> over(owner);
    box.exec();
    // The keys go back to the window the box stood over, also where no window manager gives it back.
    if (over && over->isVisible())
        over->activateWindow();
    int result = backingOut(results);
    for (int r : results)
        if (box.clickedButton() == box.button(standardButton(r)))
            result = r;
    qCDebug(dialogLog) << "message box answered" << result << "after" << shownFor.elapsed() << "ms";
    DialogAnswers::recordResult(result);
    return result;
}

namespace {

QString askText(const QString& prompt, const QString& title, const QString& defaultText, bool secret) {
    DialogAnswers::Shown shown;
    shown.kind = DialogAnswers::Kind::InputBox;
    shown.title = title.isEmpty() ? ProgramTitle : title;
    shown.text = prompt;
    shown.defaultText = defaultText;
    QWidget* const owner = boxOwner();
    shown.owner = ownerName(owner);

    if (DialogAnswers::unused() > 0 || DialogAnswers::testMode()) {
        const QPointer<QWidget> focus = focusLeaves();
        const std::optional<DialogAnswers::Answer> answer = DialogAnswers::take(shown);
        const QString result = answer ? answer->input : QString();
        DialogAnswers::recordResult(0, result);
        focusReturns(focus);
        return result;
    }

    QInputDialog dialog(owner);
    if (!owner)
        standAlone(dialog);
    dialog.setWindowTitle(shown.title);
    dialog.setLabelText(prompt);
    dialog.setAccessibleDescription(prompt);
    dialog.setTextValue(defaultText);
    dialog.setInputMode(QInputDialog::TextInput);
    if (secret)
        dialog.setTextEchoMode(QLineEdit::Password);
    auto* edit = dialog.findChild<QLineEdit*>();
    if (edit)
        edit->setAccessibleName(prompt);
    // The prompt may carry a stored text: never read as markup.
    for (QLabel* label : dialog.findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
    DialogAnswers::take(shown);
    const QPointer<QWidget> over(owner);
    const QString result = dialog.exec() == QDialog::Accepted ? dialog.textValue() : QString();
    if (over && over->isVisible())
        over->activateWindow();
    // A password is neither kept in the record nor left in the box.
    DialogAnswers::recordResult(0, secret ? QString() : result);
    if (secret && edit)
        wipeText(edit);
    return result;
}

} // namespace

QString InputBox(const QString& prompt, const QString& title, const QString& defaultText) {
    return askText(prompt, title, defaultText, false);
}

QString PasswordBox(const QString& prompt) {
    return askText(prompt, {}, {}, true);
}
