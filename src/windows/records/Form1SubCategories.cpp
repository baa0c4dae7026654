/*
 * Loads the subcategory table into two combo boxes of the records window and lets the user add and
 * delete subcategories in an edit mode. pPopulateSubCategoryList opens rsAccountsSubCategoryList
 * afresh, sorts and filters it, then reads its descriptions in row order into both boxes, so entry
 * i of ComboSubCategoryEdit is the row at absolute position i + 1. Selecting, adding and deleting
 * rely on that match. After an add or a delete the list is read again, and the subcategory the
 * record showed is put back into ComboSubCategory by its text.
 */
#include "app/Module1.h"
#include "data/DbError.h"
#include "platform/DoEvents.h"
#include "windows/common/MsgBox.h"
#include "windows/common/TwipsGeometry.h"
#include "windows/launcher/FlyoutForm.h"
#include "windows/records/Form1.h"
#include "windows/records/Form1Helpers.h"
#include "windows/records/RecordsList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

using data::DbError;
using data::Recordset;
using namespace form1;
using platform::doEvents;

void Form1::pPopulateSubCategoryList() {
    if (Module1::Flyout2Loaded)
        return;
    const QString mode = FlyoutForm::subCategoryMode();
    QStringList names;
    skipping([this] {
        // Assigning a new recordset releases the one before, together with its position and the
        // filter that add or delete left on it.
        rsAccountsSubCategoryList = std::make_unique<Recordset>();
        rsAccountsSubCategoryList->setCursorLocation(Recordset::adUseClient);
        rsAccountsSubCategoryList->Open(SubCategorySource, cnAccounts, Recordset::adOpenKeyset,
                                        Recordset::adLockOptimistic, Recordset::adCmdUnknown);
    });
    const bool open =
        rsAccountsSubCategoryList && rsAccountsSubCategoryList->State() == Recordset::adStateOpen;
    if (open && rsAccountsSubCategoryList->RecordCount() > 0) {
        skipping([this] { rsAccountsSubCategoryList->setSort(DescriptionColumn); });
        skipping([this] { rsAccountsSubCategoryList->setFilter(0); });
        // doEvents lets queued events run, and the window may close meanwhile; isGone stops the
        // work on it.
        doEvents();
        if (isGone())
            return;
        // The category kept by keepListCategory narrows the list; a flyout mode set below replaces
        // that filter.
        if (!SubCatListCateg.isEmpty())
            skipping([this] {
                rsAccountsSubCategoryList->setFilter(QStringLiteral("Categ=") + quoted(SubCatListCateg));
            });
        // The first flyout asked for the subcategories of its category lists those, whatever the
        // records window showed last.
        if (!mode.isEmpty())
            skipping([&] { rsAccountsSubCategoryList->setFilter(QStringLiteral("Categ=") + quoted(mode)); });
        // Rows are read in sort order, so names[i] lies at absolute position i + 1; moving back to
        // the first row afterwards leaves a current row rather than EOF.
        skipping([&] {
            const data::Field description = rsAccountsSubCategoryList->Fields(DescriptionColumn);
            rsAccountsSubCategoryList->MoveFirst();
            while (!rsAccountsSubCategoryList->Eof()) {
                names.append(description.Value().toString());
                rsAccountsSubCategoryList->MoveNext();
            }
            if (rsAccountsSubCategoryList->RecordCount() > 0)
                rsAccountsSubCategoryList->MoveFirst();
        });
    }
    // With the first flyout loaded and asking for a category, the names go to the flyout as well
    // as to the boxes.
    if (!mode.isEmpty() && Module1::Flyout1Loaded) {
        laySubCategoryItems(names, mode);
        // An empty list shows the flyout's logo; the lists keep their entries.
        if (names.isEmpty())
            return;
    }
    // An empty table empties the lists too: an entry must stand for a row.
    for (QComboBox* combo : {ComboSubCategory, ComboSubCategoryEdit}) {
        combo->clear();
        combo->addItems(names);
        // Index -1 selects no entry, so currentText stays empty until the user picks one.
        combo->setCurrentIndex(-1);
    }
}

// Writes the chosen subcategory into the record shown; writeShown returns false when no record is
// shown, and the box is disabled only after a write succeeded.
void Form1::ComboSubCategory_Click() {
    try {
        if (!hasRecords() || ComboSubCategory->count() == 0)
            return;
        const QString subCategory = ComboSubCategory->currentText();
        if (subCategory.isEmpty() || !records_->writeShown({{QStringLiteral("SubCategory"), subCategory}}))
            return;
        ComboSubCategory->setEnabled(false);
        doEvents();
    } catch (const DbError& e) {
        MsgBox(e.description());
    }
}

// The subcategory filter is switched off first because its checkbox is hidden in edit mode;
// doEvents lets the reload it starts finish.
void Form1::CommandEditSC_Click() {
    if (CheckFilterSubCat->isChecked()) {
        setFilterSubCatValue(false);
        doEvents();
    }
    CommandSubCatAdd->show();
    CommandSubCatDel->show();
    CheckFilterSubCat->hide();
    CommandEditSC->hide();
    // The edit box takes the display box's place and width but keeps its own height.
    const QRectF over = geometryTwips(ComboSubCategory);
    setGeometryTwips(ComboSubCategoryEdit, over.left(), over.top(), over.width(),
                     heightTwips(ComboSubCategoryEdit));
    ComboSubCategoryEdit->show();
    ComboSubCategoryEdit->raise();
    CommandSubCatExit->show();
    ComboSubCategoryEdit->setFocus();
}

// Leaves edit mode, showing again the filter checkbox and edit button that CommandEditSC_Click
// hid.
void Form1::CommandSubCatExit_Click() {
    for (QWidget* w : {static_cast<QWidget*>(CommandSubCatAdd), static_cast<QWidget*>(CommandSubCatDel),
                       static_cast<QWidget*>(ComboSubCategoryEdit), static_cast<QWidget*>(CommandSubCatExit)})
        w->hide();
    CheckFilterSubCat->show();
    CommandEditSC->show();
}

void Form1::ComboSubCategoryEdit_Click() {
    if (ComboSubCategoryEdit->count() == 0 || !rsAccountsSubCategoryList)
        return;
    // Keeps the current row on the entry picked: index 2 (the third entry) becomes absolute
    // position 3.
    skipping(
        [this] { rsAccountsSubCategoryList->setAbsolutePosition(ComboSubCategoryEdit->currentIndex() + 1); });
}

// Remembers which category the current filter names, so the next reading of the list keeps it;
// when the filter names both, Shortcuts wins because it is tested last.
void Form1::keepListCategory() {
    const QString filter = rsAccountsSubCategoryList ? rsAccountsSubCategoryList->Filter() : QString();
    if (filter.contains(Links))
        SubCatListCateg = Links;
    if (filter.contains(Shortcuts))
        SubCatListCateg = Shortcuts;
}

void Form1::CommandSubCatAdd_Click() {
    const QString shown = ComboSubCategory->currentText();
    int type = 0;
    const QString name =
        askInput(QStringLiteral("Plese Enter Sub Category"), QStringLiteral("Sub Category"), {}, true, &type);
    if (name.isEmpty())
        return;
    try {
        if (!rsAccountsSubCategoryList || rsAccountsSubCategoryList->State() != Recordset::adStateOpen)
            throw DbError(DbError::Kind::Usage, data::ErrorText::ObjectClosed);
        // Called before the filter below replaces the one that names the list's category.
        keepListCategory();
        // Input type 0 files the new subcategory under Links, any other under Shortcuts.
        const QString category = type == 0 ? Links : Shortcuts;
        rsAccountsSubCategoryList->setFilter(QStringLiteral("Description=") + quoted(name) +
                                             QStringLiteral(" and Categ=") + quoted(category));
        // No row with this description in this category, so it is added; otherwise the duplicate
        // is refused.
        if (rsAccountsSubCategoryList->RecordCount() == 0) {
            rsAccountsSubCategoryList->AddNew();
            rsAccountsSubCategoryList->Fields(DescriptionColumn).setValue(name);
            rsAccountsSubCategoryList->Fields(QStringLiteral("Categ")).setValue(category);
            rsAccountsSubCategoryList->Update();
            doEvents();
        } else {
            MsgBox(QStringLiteral("Sub Category already Exists"));
        }
        // Reading the list again reopens the recordset, dropping the lookup filter set above.
        pPopulateSubCategoryList();
        if (!shown.isEmpty())
            setComboText(ComboSubCategory, shown);
    } catch (const DbError& e) {
        MsgBox(e.description());
    }
}

void Form1::CommandSubCatDel_Click() {
    const QString shown = ComboSubCategory->currentText();
    if (ComboSubCategoryEdit->currentIndex() < 0) {
        MsgBox(QStringLiteral("Select a Sub Category"));
        return;
    }
    try {
        if (!rsAccountsSubCategoryList)
            throw DbError(DbError::Kind::Usage, data::ErrorText::ObjectClosed);
        // Moves to the row of the selected entry, index + 1, so the name asked about and the row
        // deleted are the ones the user picked.
        rsAccountsSubCategoryList->setAbsolutePosition(ComboSubCategoryEdit->currentIndex() + 1);
        const QString name = rsAccountsSubCategoryList->Fields(DescriptionColumn).Value().toString();
        if (MsgBox(QStringLiteral("Are you sure you want to Delete SubCategory: ") + name +
                       QStringLiteral("?"),
                   vbYesNo, vbCritical) == vbNo)
            return;
        rsAccountsSubCategoryList->Delete(Recordset::adAffectCurrent);
        doEvents();
        pPopulateSubCategoryList();
        if (!shown.isEmpty())
            setComboText(ComboSubCategory, shown);
    } catch (const DbError& e) {
        MsgBox(e.description());
    }
}
