#include "data/DbError.h"
#include "platform/DoEvents.h"
#include "platform/Twips.h"
#include "windows/common/MsgBox.h"
#include "windows/records/Form1.h"
#include "windows/records/Form1Helpers.h"
#include "windows/records/RecordsList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>

using data::DbError;
using namespace form1;
using platform::doEvents;

// ---- Search

void Form1::picToolBar_MouseMove(double x, double y) {
    Q_UNUSED(y);
    if (!hasRecords() || x < SearchLeft)
        return;
    TextSearch->show();
    ImageMoveNext->show();
}

void Form1::Form_MouseMove(double x, double y) {
    Q_UNUSED(x);
    if (y < HideSearchBelow)
        return;
    TextSearch->hide();
    ImageMoveNext->hide();
}

void Form1::mouseMoveEvent(QMouseEvent* event) {
    const double tpp = platform::twips::perPixel();
    Form_MouseMove(event->position().x() * tpp, event->position().y() * tpp);
    Form::mouseMoveEvent(event);
}

int Form1::findAndShow(int from, bool wrap) {
    const int entry = records_->find(TextSearch->text(), from, wrap);
    if (entry >= 0)
        selectDescription(entry);
    return entry;
}

void Form1::TextSearch_Change() {
    if (!hasRecords())
        return;
    const QString text = TextSearch->text();
    // A record that holds the longer text holds the text typed before it: while the user types on, the
    // first match cannot lie before the last one, and there is none if there was none.
    const bool typedOn = lastSearchGeneration_ == records_->generation() &&
                         text.size() > lastSearch_.size() && text.startsWith(lastSearch_);
    lastSearch_ = text;
    lastSearchGeneration_ = records_->generation();
    if (typedOn && lastMatch_ < 0)
        return;
    lastMatch_ = findAndShow(typedOn ? lastMatch_ : 0, false);
}

void Form1::ImageMoveNext_Click() {
    if (!hasRecords() || TextSearch->text().isEmpty())
        return;
    // From the record after the one shown to the end, then from the top: the record shown is found
    // again when it is the only match.
    findAndShow(records_->shownEntry() + 1, true);
}

// ---- Filters

void Form1::setFilterCatValue(bool ticked) {
    if (CheckFilterCat->isChecked() == ticked)
        return;
    CheckFilterCat->setChecked(ticked);
    CheckFilterCat_Click();
}

void Form1::setFilterSubCatValue(bool ticked) {
    if (CheckFilterSubCat->isChecked() == ticked)
        return;
    CheckFilterSubCat->setChecked(ticked);
    CheckFilterSubCat_Click();
}

void Form1::CheckFilterCat_Click() {
    if (isVisible())
        activateWindow();
    try {
        if (CheckFilterCat->isChecked()) {
            // The category of the record shown now, before the other filter reloads the records.
            const QString category = ComboCategory->currentText();
            if (!hasRecords() || category.isEmpty())
                return;
            if (CheckFilterSubCat->isChecked()) {
                setFilterSubCatValue(false);
                doEvents();
            }
            FilterCat = category;
        } else {
            // Unticking always switches a filter off, also when no record passes it; with no filter
            // in force there is nothing to reload.
            if (FilterCat.isEmpty())
                return;
            FilterCat.clear();
        }
        prsAccountsLoad();
    } catch (const DbError& e) {
        MsgBox(e.description());
    }
}

void Form1::CheckFilterSubCat_Click() {
    if (isVisible())
        activateWindow();
    try {
        if (CheckFilterSubCat->isChecked()) {
            const QString subCategory = ComboSubCategory->currentText();
            if (!hasRecords() || subCategory.isEmpty())
                return;
            if (CheckFilterCat->isChecked()) {
                setFilterCatValue(false);
                doEvents();
            }
            FilterSubCat = subCategory;
        } else {
            // Unticking always switches a filter off, also when no record passes it; with no filter
            // in force there is nothing to reload.
            if (FilterSubCat.isEmpty())
                return;
            FilterSubCat.clear();
        }
        prsAccountsLoad();
    } catch (const DbError& e) {
        MsgBox(e.description());
    }
}
