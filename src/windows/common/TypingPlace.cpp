/*
 * Records the focused text box's text, cursor and selection so they can be put back after the box
 * is refilled. take reads them from a line, an editable list's line or a plain text box, and
 * restore reapplies them only while the box still exists and shows the very same text.
 */
#include "windows/common/TypingPlace.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>

namespace {

QLineEdit* lineOf(QWidget* w) {
    if (auto* line = qobject_cast<QLineEdit*>(w))
        return line;
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->lineEdit();
    return nullptr;
}

} // namespace

TypingPlace TypingPlace::take() {
    TypingPlace place;
    QWidget* w = QApplication::focusWidget();
    if (QLineEdit* line = lineOf(w)) {
        place.box_ = line;
        place.text_ = line->text();
        place.position_ = line->cursorPosition();
        // QLineEdit has no anchor, so the anchor is taken as the selection end away from the
        // cursor: with 2..5 selected and the cursor at 2, the anchor is 5.
        place.anchor_ =
            line->hasSelectedText()
                ? (line->selectionStart() == place.position_ ? line->selectionEnd() : line->selectionStart())
                : place.position_;
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
        place.box_ = plain;
        place.text_ = plain->toPlainText();
        place.position_ = plain->textCursor().position();
        place.anchor_ = plain->textCursor().anchor();
    }
    return place;
}

void TypingPlace::restore() const {
    if (!box_)
        return;
    if (auto* line = qobject_cast<QLineEdit*>(box_.data())) {
        if (line->text() != text_)
            return;
        // Starting at the anchor and moving by position minus anchor with marking on rebuilds the
        // selection with the cursor back on its own side.
        line->setCursorPosition(anchor_);
        if (anchor_ != position_)
            line->cursorForward(true, position_ - anchor_);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(box_.data())) {
        if (plain->toPlainText() != text_)
            return;
        QTextCursor cursor = plain->textCursor();
        cursor.setPosition(anchor_);
        cursor.setPosition(position_, QTextCursor::KeepAnchor);
        plain->setTextCursor(cursor);
    }
    // The focus is given back only inside the active window.
    if (!box_->hasFocus() && box_->window()->isActiveWindow())
        box_->setFocus(Qt::OtherFocusReason);
}
