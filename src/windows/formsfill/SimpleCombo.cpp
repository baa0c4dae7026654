/*
 * Builds a combo box from a line edit over a list that is always visible, with the list taking the
 * rest of the widget's height. The selection lives in the list and the text in the edit. Picking a
 * row copies its text into the edit, and typing that no longer matches the selected row clears the
 * selection. Focus goes to the edit through the focus proxy, and clicked fires after a row is
 * picked with the mouse.
 */
#include "windows/formsfill/SimpleCombo.h"

#include <QLineEdit>
#include <QListWidget>
#include <QResizeEvent>

SimpleCombo::SimpleCombo(QWidget* parent)
    : QWidget(parent), edit_(new QLineEdit(this)), list_(new QListWidget(this)) {
    edit_->setObjectName(QStringLiteral("edit"));
    list_->setObjectName(QStringLiteral("list"));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    setFocusProxy(edit_);
    // The text is copied before clicked is emitted, so a handler that reads text() sees the picked
    // entry.
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        edit_->setText(item->text());
        emit clicked();
    });
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        // Acts only while the list has focus, as when moving with the arrow keys in it.
        // setCurrentIndex copies the text itself, and row -1 keeps the typed text.
        if (row >= 0 && list_->hasFocus())
            edit_->setText(list_->item(row)->text());
    });
    connect(edit_, &QLineEdit::textEdited, this, [this](const QString& text) {
        // textEdited comes only from typing, not from setText, so the setText in setCurrentIndex
        // cannot clear the selection it has just made.
        const int row = currentIndex();
        if (row >= 0 && list_->item(row)->text() != text)
            setCurrentIndex(-1);
    });
}

QString SimpleCombo::text() const {
    return edit_->text();
}

void SimpleCombo::setText(const QString& text) {
    edit_->setText(text);
}

int SimpleCombo::currentIndex() const {
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    // Reads the selection rather than currentRow, so a current row with nothing selected counts as
    // -1.
    return selected.isEmpty() ? -1 : list_->row(selected.first());
}

void SimpleCombo::setCurrentIndex(int index) {
    // Any index out of range, -1 included, clears the selection and leaves the edit text as it is.
    if (index < 0 || index >= list_->count()) {
        list_->clearSelection();
        list_->setCurrentRow(-1);
        return;
    }
    list_->setCurrentRow(index);
    edit_->setText(list_->item(index)->text());
}

int SimpleCombo::count() const {
    return list_->count();
}

QString SimpleCombo::itemText(int index) const {
    const QListWidgetItem* item = list_->item(index);
    return item ? item->text() : QString();
}

void SimpleCombo::addItem(const QString& text) {
    list_->addItem(text);
}

void SimpleCombo::clear() {
    list_->clear();
    edit_->clear();
}

void SimpleCombo::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int editHeight = edit_->sizeHint().height();
    edit_->setGeometry(0, 0, width(), editHeight);
    // For example, with the widget 200 px high and a 22 px edit, the list runs from 22 px and is
    // 178 px high. qMax keeps that height from going negative when the widget is shorter than the
    // edit.
    list_->setGeometry(0, editHeight, width(), qMax(0, height() - editHeight));
}
