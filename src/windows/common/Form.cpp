/*
 * Implements the window life cycle. unloadForm runs the QueryUnload and Unload steps under a flag
 * that blocks nested unloads, then forgets and discards the window. discard hides the window and
 * stops its timers. A registry-made window is deleted later, but only once holds_, counted by
 * Hold, is zero. showModal either plays the queued test action or runs a nested event loop until
 * the window hides or is destroyed. closeEvent sends the close box through the same unload steps.
 */
#include "windows/common/Form.h"

#include "windows/common/AccessibleControls.h"
#include "windows/common/DialogAnswers.h"
#include "windows/common/Forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTimer>

Form::Form(QWidget* parent) : QWidget(parent) {
    accessibility::install();
}

Form::~Form() {
    // A window deleted by its owner must not stay registered as loaded.
    forms::detail::forget(this);
}

bool Form::unloadForm(UnloadMode mode) {
    // An unload asked for after the window has already gone counts as done.
    if (gone_)
        return true;
    if (unloading_)
        return false; // asked again from inside its own steps
    {
        // The rollback resets unloading_ on every exit, including a cancel, so a later unload can
        // run.
        const QScopedValueRollback<bool> busy(unloading_, true);
        bool cancel = false;
        Form_QueryUnload(cancel, mode);
        if (cancel)
            return false;
        Form_Unload(cancel);
        if (cancel)
            return false;
    }
    forms::detail::forget(this);
    discard();
    return true;
}

void Form::discard() {
    gone_ = true;
    // A tick between now and the deletion would run code of a window that no longer exists.
    for (QTimer* timer : findChildren<QTimer*>())
        timer->stop();
    hide();
    // Only a window made by the registry is deleted here. A held one is deleted by the destructor
    // of its last Hold.
    if (managed_ && holds_ == 0)
        deleteLater();
}

Form::Hold::Hold(Form* form) : form_(form) {
    if (form)
        ++form->holds_;
}

Form::Hold::~Hold() {
    if (form_ && --form_->holds_ == 0 && form_->gone_ && form_->managed_)
        form_->deleteLater();
}

void Form::showModal() {
    const QPointer<Form> self(this);
    const Qt::WindowModality before = windowModality();
    if (!isVisible())
        setWindowModality(Qt::ApplicationModal);
    show();

    if (DialogAnswers::unused() > 0 || DialogAnswers::testMode()) {
        DialogAnswers::Shown shown;
        shown.kind = DialogAnswers::Kind::Modal;
        shown.title = windowTitle();
        shown.window = objectName();
        const std::optional<DialogAnswers::Answer> answer = DialogAnswers::take(shown);
        if (answer && answer->action)
            answer->action(this);
        // A queued action must leave the window hidden or unloaded. If none was queued, take has
        // already reported it. Either way the window is hidden so the caller's code goes on.
        if (self && self->isVisible() && !self->gone_) {
            if (answer)
                DialogAnswers::fail(QStringLiteral("The queued action left ") +
                                    DialogAnswers::describe(shown) + QStringLiteral(" open"));
            self->hide();
        }
    } else {
        const QPointer<QWidget> over = QApplication::activeWindow();
        QEventLoop loop;
        connect(this, &Form::hidden, &loop, &QEventLoop::quit);
        connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
        // The loop ends on the hidden signal, which only non-spontaneous hides emit, or on
        // destruction.
        loop.exec(QEventLoop::DialogExec);
        // The keys go back to the window it stood over, also where no window manager gives them back.
        if (over && over != self && over->isVisible())
            over->activateWindow();
    }
    if (self && !self->isVisible())
        self->setWindowModality(before);
}

bool Form::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::Polish:
        // A window not named by the registry gets its class name without the namespace, e.g.
        // "app::Main" becomes "Main".
        if (objectName().isEmpty()) {
            const QString name = QString::fromLatin1(metaObject()->className());
            setObjectName(name.mid(name.lastIndexOf(QLatin1Char(':')) + 1));
        }
        break;
    case QEvent::WindowActivate:
        Form_Activate();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void Form::closeEvent(QCloseEvent* event) {
    // A close while the unload steps run is refused, so they never run twice at once.
    if (unloading_) {
        event->ignore();
        return;
    }
    // A spontaneous close comes from the window system (the close box). A close() from code is not
    // spontaneous.
    if (unloadForm(event->spontaneous() ? vbFormControlMenu : vbFormCode))
        event->accept();
    else
        event->ignore();
}

void Form::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A spontaneous hide is a minimise; the window is still shown.
    if (!event->spontaneous())
        emit hidden();
}
