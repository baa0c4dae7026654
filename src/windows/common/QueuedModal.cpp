/*
 * Plays a modal dialog against the queued dialog answers instead of running it: the window is
 * recorded as shown and then shown, the next answer's action acts on it, and a window it leaves
 * visible is hidden and flagged through leftOpen.
 */
#include "windows/common/QueuedModal.h"

#include "windows/common/DialogAnswers.h"

#include <QWidget>

namespace queuedmodal {

bool play(QWidget* window, const QString& text, bool& leftOpen) {
    leftOpen = false;
    if (DialogAnswers::unused() == 0 && !DialogAnswers::testMode())
        return false;
    DialogAnswers::Shown shown;
    shown.kind = DialogAnswers::Kind::Modal;
    shown.title = window->windowTitle();
    shown.text = text;
    shown.window = window->objectName();
    window->show();
    const std::optional<DialogAnswers::Answer> answer = DialogAnswers::take(shown);
    if (answer && answer->action)
        answer->action(window);
    // An answer that has no action also ends here, since nothing closed the window, but only a
    // taken answer is reported as a failure.
    if (window->isVisible()) {
        if (answer)
            DialogAnswers::fail(QStringLiteral("The queued action left ") + DialogAnswers::describe(shown) +
                                QStringLiteral(" open"));
        window->hide();
        leftOpen = true;
    }
    return true;
}

} // namespace queuedmodal
