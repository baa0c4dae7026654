/*
 * Shows open and save file dialogs that tests can answer. ask describes the dialog as a FileName
 * box, with the caption as title, the filter as text and the suggested name as default. When
 * answers are queued or test mode is on, it takes the queued path (empty if none) instead of
 * opening a dialog. Otherwise it records the box and shows the real Qt dialog. Either way the path
 * returned is written into the record as its input.
 */
#include "windows/common/FileDialog.h"

#include "windows/common/DialogAnswers.h"

#include <QFileDialog>

namespace FileDialog {
namespace {

QString ask(QWidget* parent, const QString& caption, const QString& suggested, const QString& filter,
            bool save) {
    DialogAnswers::Shown shown;
    shown.kind = DialogAnswers::Kind::FileName;
    shown.title = caption;
    shown.text = filter;
    shown.defaultText = suggested;
    // In test mode with no queued path, take reports a failure and the result is empty, which is
    // Cancel.
    if (DialogAnswers::unused() > 0 || DialogAnswers::testMode()) {
        const std::optional<DialogAnswers::Answer> answer = DialogAnswers::take(shown);
        const QString result = answer ? answer->input : QString();
        DialogAnswers::recordResult(0, result);
        return result;
    }
    // Called only to record the box: with an empty queue outside test mode, take returns nothing
    // and reports no failure.
    DialogAnswers::take(shown);
    const QString result = save ? QFileDialog::getSaveFileName(parent, caption, suggested, filter)
                                : QFileDialog::getOpenFileName(parent, caption, suggested, filter);
    DialogAnswers::recordResult(0, result);
    return result;
}

} // namespace

QString openFileName(QWidget* parent, const QString& caption, const QString& filter) {
    return ask(parent, caption, {}, filter, false);
}

QString saveFileName(QWidget* parent, const QString& caption, const QString& suggested,
                     const QString& filter) {
    return ask(parent, caption, suggested, filter, true);
}

} // namespace FileDialog
