/*
 * Loads and shows the records window's data through records_, which keeps the records, the
 * description box's entries and the record shown together. Form_Load opens cnAccounts, lets Forms
 * Fill ask for the record shown, then fills the subcategory list and the records. prsAccountsLoad
 * and reloadFromFile read the records with recordsFilter. selectDescription shows an entry through
 * ComboDescription_Click, which fills the fields and enables boxes by category. doEvents may
 * unload the window, so each step after it checks isGone or hold.gone and stops.
 */
#include "windows/records/Form1.h"

#include "app/Module1.h"
#include "data/DbError.h"
#include "platform/DoEvents.h"
#include "windows/common/Forms.h"
#include "windows/common/MsgBox.h"
#include "windows/common/TypingPlace.h"
#include "windows/formsfill/Form7.h"
#include "windows/launcher/FlyoutForm.h"
#include "windows/records/Form1Helpers.h"
#include "windows/records/RecordsList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

using data::DbError;
using data::Recordset;
using namespace form1;
using platform::doEvents;

// ---- Load and closing

void Form1::Form_Load() {
    // AppPath is fixed once at start; the window only reads it.
    paintRamps();
    forms::unload<Form7>();
    // Forms Fill links its sets to the record shown here.
    Form7::setRecordSource([]() -> std::optional<LinkedRecord> {
        // The window is looked up on each call rather than captured: once it is unloaded the
        // source gives nullopt, and a window loaded later is found instead.
        Form1* form = forms::find<Form1>();
        if (!form || form->shownId() == 0)
            return std::nullopt;
        // Named by its stored description; a set made for it takes the text its box shows.
        return LinkedRecord{form->shownId(), form->records()->shownDescription(),
                            form->ComboDescription->currentText()};
    });

    // Read-only mode disables the choices, Submit, the subcategory editor button and the edit
    // pictures, but only makes the text boxes read-only, so their text can still be selected and
    // copied.
    if (Module1::ReadOnlyMode) {
        for (QWidget* w : {static_cast<QWidget*>(ComboCategory), static_cast<QWidget*>(ComboSubCategory),
                           static_cast<QWidget*>(CheckSubmit), static_cast<QWidget*>(CommandEditSC)})
            w->setEnabled(false);
        for (int i = 0; i < 3; ++i)
            ImageAcctsEdit[i]->setEnabled(false);
        for (QLineEdit* t : {TextLink, TextUserID, TextPwd})
            t->setReadOnly(true);
        TextNotes->setReadOnly(true);
    }

    try {
        // A connection left open is closed first, so Open always starts from a closed one with the
        // current connection string.
        if (cnAccounts.State() == data::Connection::adStateOpen)
            cnAccounts.Close();
        cnAccounts.Open(Module1::connectionString(), QString(), QString(), -1);
    } catch (const DbError& e) {
        // Without its data the window is dropped, never left open and empty.
        MsgBox(e.description());
        forms::drop<Form1>();
        return;
    }
    // Events run during the load may unload the window (the launcher's next item): it then stops.
    pPopulateSubCategoryList();
    if (isGone())
        return;
    prsAccountsLoad();
    if (isGone())
        return;
    doEvents();
}

// The unload is never refused: cancel and mode are not looked at.
void Form1::Form_QueryUnload(bool& cancel, UnloadMode mode) {
    Q_UNUSED(cancel);
    Q_UNUSED(mode);
    // Stopped before events run: a fill due meanwhile would fill the page this unload abandons.
    Timer1->stop();
    // Typing is stored while cnAccounts is still open; closing it first would leave the save
    // nothing to write to.
    PSaveAcctFlds();
    doEvents();
    // With these cleared, the next recordsFilter takes only Module1's requested category and
    // subcategory.
    FilterCat.clear();
    FilterSubCat.clear();
    if (cnAccounts.State() == data::Connection::adStateOpen)
        cnAccounts.Close();
}

void Form1::Form_Unload(bool& cancel) {
    Q_UNUSED(cancel);
    if (Module1::FormFillLinked)
        forms::unload<Form7>();
    Module1::FormFillLinked = false;
}

void Form1::Form_Activate() {
    update();
}

// ---- The records and their list

void Form1::reloadFromFile() {
    if (!records_->isOpen() || cnAccounts.State() != data::Connection::adStateOpen)
        return;
    // Each step below may run events that unload the window; hold.gone() is checked after each,
    // and nothing touches the window once it is gone.
    const Hold hold(this);
    // Hidden, the window only feeds the flyouts: the records are read anew and each visible flyout
    // named Form5 or Form6 is laid out again from them.
    if (!isVisible()) {
        prsAccountsLoad(); // the flyout's items follow the list
        if (hold.gone())
            return;
        for (const char* name : {"Form5", "Form6"}) {
            if (auto* flyout = qobject_cast<FlyoutForm*>(forms::named(QLatin1String(name)));
                flyout && flyout->isVisible())
                flyout->placeFilled();
        }
        return;
    }
    // The cursor place is taken before saving and reloading, and the shown ID before the load
    // replaces the records, so both can be restored afterwards.
    const TypingPlace typing = TypingPlace::take();
    PSaveAcctFlds();
    if (hold.gone())
        return;
    const int id = shownId();
    try {
        records_->load(cnAccounts, recordsFilter());
    } catch (const DbError& e) {
        MsgBox(e.description());
        return;
    }
    if (hold.gone())
        return;
    const int entry = records_->entryOf(id);
    // A record the new load no longer holds (entryOf below zero) gives way to the first record, or
    // to an empty window.
    if (entry >= 0)
        selectDescription(entry);
    else
        showFirstOrNone();
    if (hold.gone())
        return;
    typing.restore();
}

// Each non-empty value overwrites the one before, so only one condition is ever returned: with
// FilterCat "Links" and SelSubCategory "Work" the filter is SubCategory= followed by
// quoted("Work").
QString Form1::recordsFilter() const {
    QString filter;
    if (!FilterCat.isEmpty())
        filter = QStringLiteral("Category=") + quoted(FilterCat);
    if (!Module1::SelCategory.isEmpty())
        filter = QStringLiteral("Category=") + quoted(Module1::SelCategory);
    if (!FilterSubCat.isEmpty())
        filter = QStringLiteral("SubCategory=") + quoted(FilterSubCat);
    if (!Module1::SelSubCategory.isEmpty())
        filter = QStringLiteral("SubCategory=") + quoted(Module1::SelSubCategory);
    return filter;
}

data::Recordset* Form1::rsAccounts() const {
    return records_->set();
}

int Form1::shownId() const {
    return records_->shownId();
}

bool Form1::hasRecords() const {
    return records_->hasRecords();
}

void Form1::prsAccountsLoad() {
    try {
        // Taken before the load, which replaces what shownId reports; an empty result then clears
        // the fields only if the window showed something.
        const bool showedSomething = records_->shownId() != 0 || ComboDescription->count() > 0;
        records_->load(cnAccounts, recordsFilter());
        doEvents();
        if (isGone())
            return;
        if (records_->count() == 0) {
            // What the list showed belongs to the records before; an empty set has no entries.
            if (showedSomething)
                showNoRecord();
            showFlyoutLogo();
            doEvents();
            return;
        }
        // A non-empty load always ends on the first entry, whatever was shown before.
        selectDescription(0);
    } catch (const DbError& e) {
        MsgBox(e.description());
    }
}

void Form1::pPopulateDescripList() {
    // The list is filled from the records themselves, so its entries and the rows are always the same.
    skipping([this] { records_->refill(); });
    if (records_->shownId() != 0) {
        settleDescriptionBox();
        showPosition();
    }
}

void Form1::pSetFldsByCategory() {
    // Every category-dependent box is disabled first and only the current category's are enabled
    // again; Notes enables none, and an unknown or empty category leaves them all off with the
    // icon unchanged.
    for (QWidget* w :
         {static_cast<QWidget*>(TextLink), static_cast<QWidget*>(TextUserID), static_cast<QWidget*>(TextPwd),
          static_cast<QWidget*>(CheckSubmit), static_cast<QWidget*>(ComboSubCategory)})
        w->setEnabled(false);
    const QString category = ComboCategory->currentText();
    if (category == Accounts) {
        // Accounts enables Submit only outside read-only mode; the text boxes are enabled either
        // way, being read-only there since Form_Load.
        CheckSubmit->setEnabled(!Module1::ReadOnlyMode);
        setComboText(ComboSubCategory, {});
        ImageIcon->setPixmap(ImageAccounts->pixmap());
        TextLink->setEnabled(true);
        TextUserID->setEnabled(true);
        TextPwd->setEnabled(true);
    } else if (category == Links) {
        ImageIcon->setPixmap(ImageLinks->pixmap());
        TextLink->setEnabled(true);
    } else if (category == Shortcuts) {
        pGetIcnFrm1();
        TextLink->setEnabled(true);
    } else if (category == Notes) {
        ImageIcon->setPixmap(ImageNotes->pixmap());
    }
}

// ---- The record shown

void Form1::showPosition() {
    const int entry = records_->shownEntry();
    // Entry 0 of 12 records reads "Record 1 / 12"; a negative entry clears the label.
    if (entry >= 0)
        LabelButtom->setText(QStringLiteral("Record ") + QString::number(entry + 1) + QStringLiteral(" / ") +
                             QString::number(records_->count()));
    else
        LabelButtom->clear();
}

void Form1::setFieldsEnabled(bool enabled) {
    for (QWidget* w :
         {static_cast<QWidget*>(TextLink), static_cast<QWidget*>(TextUserID), static_cast<QWidget*>(TextPwd),
          static_cast<QWidget*>(CheckSubmit), static_cast<QWidget*>(ComboSubCategory)})
        w->setEnabled(enabled);
}

void Form1::showNoRecord() {
    records_->showNone();
    setFieldsEnabled(false);
    ComboDescription->setCurrentIndex(-1);
    ComboDescription->setEditText(QString());
    LabelButtom->clear();
    ImageIcon->clear();
    pClearAcctFlds();
    setComboText(ComboCategory, {});
    setComboText(ComboSubCategory, {});
    CheckSubmit->setChecked(false);
}

void Form1::showFirstOrNone() {
    if (records_->count() > 0)
        selectDescription(0);
    else
        showNoRecord();
}

void Form1::selectDescription(int index) {
    ComboDescription->setCurrentIndex(index);
    ComboDescription_Click();
}

void Form1::settleDescriptionBox() {
    const int entry = records_->shownEntry();
    if (entry < 0)
        return;
    if (ComboDescription->currentIndex() != entry)
        ComboDescription->setCurrentIndex(entry);
    if (ComboDescription->currentText() != records_->entry(entry))
        ComboDescription->setEditText(records_->entry(entry));
}

void Form1::ComboDescription_Click() {
    // Fields are disabled and the subcategory editor closed before anything else, so a failed or
    // empty choice leaves the window with nothing editable.
    setFieldsEnabled(false);
    CommandSubCatExit_Click();
    ImageIcon->clear();
    try {
        const int entry = ComboDescription->currentIndex();
        if (!hasRecords() || entry < 0) {
            LabelButtom->clear();
            return;
        }
        // The list moves to the entry before the fields are read, so rsAccounts and pSubmit belong
        // to the chosen record.
        records_->show(entry);
        showPosition();
        CheckSubmit->setChecked(rsAccounts()->Fields(QStringLiteral("pSubmit")).Value().toBool());
        pShowAcctFlds();
        doEvents();
        if (isGone())
            return;
        const QString category = ComboCategory->currentText();
        if (category == Links || category == Shortcuts) {
            // The subcategory text is kept across the refill of its list for this category and put
            // back after it.
            const QString subCategory = ComboSubCategory->currentText();
            SubCatListCateg = category;
            pPopulateSubCategoryList();
            doEvents();
            if (isGone())
                return;
            setComboText(ComboSubCategory, subCategory);
        }
        pSetFldsByCategory();
    } catch (const DbError& e) {
        MsgBox(e.description());
    }
}

void Form1::ComboCategory_Click() {
    if (!isVisible())
        return;
    CommandSubCatExit_Click();
    try {
        const QString category = ComboCategory->currentText();
        if (!hasRecords() || category.isEmpty() ||
            !records_->writeShown({{QStringLiteral("Category"), category}}))
            return;
        doEvents();
        pSetFldsByCategory();
        if (category == Accounts || category == Notes) {
            // Accounts and Notes have no subcategory: the stored one is set to null.
            records_->writeShown({{QStringLiteral("SubCategory"), QVariant()}});
        }
        if (category == Links || category == Shortcuts) {
            if (isVisible() && !Module1::ReadOnlyMode) {
                ComboSubCategory->setEnabled(true);
                ComboSubCategory->setFocus();
            }
            const QString subCategory = ComboSubCategory->currentText();
            SubCatListCateg = category;
            pPopulateSubCategoryList();
            doEvents();
            setComboText(ComboSubCategory, subCategory);
        }
    } catch (const DbError& e) {
        MsgBox(e.description());
    }
}
