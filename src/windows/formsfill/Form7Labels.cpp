/*
 * Keeps the names of a labels table in step with two combos and applies them to label boxes.
 * pLoadLblsList reopens rsFLbls and refills the panel's ComboLblList and the pop-up
 * ComboPopLblList in sorted order, so entry n is row n + 1 of the recordset, which delete relies
 * on. A click on a label box puts the pop-up over it and records the row in pLblIndex, and each
 * edit of the pop-up then lands in that box.
 */
#include "app/Module1.h"
#include "data/DbError.h"
#include "windows/common/MsgBox.h"
#include "windows/common/TwipsGeometry.h"
#include "windows/formsfill/Form7.h"
#include "windows/formsfill/Form7Helpers.h"

#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>

using data::DbError;
using data::Recordset;
using form7::skipping;
using form7::stillOpen;
using form7::yieldEvents;

namespace {

const QString LabelsSource = QStringLiteral("Select * from FrmFillFldsLbls");

} // namespace

void Form7::pLoadLblsList() {
    // A fresh recordset on every call replaces the previous one, so the lists show the table as it
    // now stands.
    rsFLbls = std::make_unique<Recordset>();
    rsFLbls->setCursorLocation(Recordset::adUseClient);
    rsFLbls->Open(LabelsSource, cnF, Recordset::adOpenKeyset, Recordset::adLockOptimistic,
                  Recordset::adCmdUnknown);
    QStringList names;
    if (rsFLbls->RecordCount() > 0) {
        rsFLbls->setSort(QStringLiteral("Description"));
        const data::Field description = rsFLbls->Fields(1);
        for (rsFLbls->MoveFirst(); !rsFLbls->Eof(); rsFLbls->MoveNext())
            names.append(description.Value().toString());
        rsFLbls->MoveFirst();
    }
    // An emptied table empties both lists too: an entry must stand for a row.
    ComboLblList->clear();
    for (const QString& name : names)
        ComboLblList->addItem(name);
    // Blocked so that clearing and refilling the pop-up raise no edit-text change that would reach
    // ComboPopLblList_Change.
    const QSignalBlocker quiet(ComboPopLblList);
    ComboPopLblList->clear();
    ComboPopLblList->addItems(names);
}

void Form7::TextLabelFieldF_Click(int index) {
    // No pop-up in read-only mode or when there are no names to offer.
    if (Module1::ReadOnlyMode || ComboPopLblList->count() == 0)
        return;
    pLblIndex = index;
    QLineEdit* label = TextLabelFieldF[index];
    const QRectF over = geometryTwips(label);
    // Placed over the label box at its left and top, 100 twips wider, keeping the combo's own
    // height.
    setGeometryTwips(ComboPopLblList, over.left(), over.top(), over.width() + 100,
                     heightTwips(ComboPopLblList));
    ComboPopLblList->setAccessibleName(label->accessibleName());
    ComboPopLblList->lineEdit()->setAccessibleName(label->accessibleName());
    ComboPopLblList->show();
    ComboPopLblList->raise();
    // Lets the move and show take effect before text and focus are set; the window may close
    // meanwhile.
    if (!yieldEvents(this))
        return;
    if (!label->text().isEmpty())
        ComboPopLblList->setEditText(label->text());
    ComboPopLblList->setFocus(Qt::MouseFocusReason);
    // With all the text selected, typing replaces the label rather than adding to it.
    ComboPopLblList->lineEdit()->selectAll();
}

void Form7::ComboPopLblList_Change() {
    // Ignores changes while pLblIndex names no row of boxes (it starts at 0) or while the pop-up
    // is hidden.
    if (pLblIndex < InfoSets::FirstIndex || pLblIndex > InfoSets::LastIndex || !ComboPopLblList->isVisible())
        return;
    TextLabelFieldF[pLblIndex]->setText(ComboPopLblList->currentText());
}

void Form7::ImageMenu_Click() {
    setGeometryTwips(PictureMenu, 0, 0, ClientWidth, ClientHeight);
    PictureMenu->show();
    PictureMenu->raise();
}

void Form7::CmdRemCancel_Click() {
    PictureMenu->hide();
}

void Form7::ImageLblsListEdit_Click(int index) {
    try {
        if (index == 0) {
            const QString text = ComboLblList->text();
            if (text.isEmpty()) {
                MsgBox(QStringLiteral("Enter Value and Click New"));
                return;
            }
            if (!rsFLbls)
                throw DbError(DbError::Kind::Usage, data::ErrorText::ObjectClosed);
            rsFLbls->AddNew();
            try {
                rsFLbls->Fields(1).setValue(text);
                rsFLbls->Update();
            } catch (const DbError&) {
                // Leaves add mode so no half-made row stays pending; the outer handler then
                // reports the error and reloads.
                rsFLbls->CancelUpdate();
                throw;
            }
            if (!yieldEvents(this))
                return;
            pLoadLblsList();
        } else if (index == 1) {
            const int entry = ComboLblList->currentIndex();
            if (entry < 0) {
                MsgBox(QStringLiteral("Select Item and Click Delete"));
                return;
            }
            if (!rsFLbls)
                throw DbError(DbError::Kind::Usage, data::ErrorText::ObjectClosed);
            // AbsolutePosition counts from 1, so entry 0 is the first row of the sorted recordset.
            rsFLbls->setAbsolutePosition(entry + 1);
            const QPointer<Form7> self(this);
            if (MsgBox(QStringLiteral("Delete ") + ComboLblList->itemText(entry) +
                           QStringLiteral(" from the List?"),
                       vbYesNo) == vbNo ||
                !stillOpen(self))
                return;
            ComboLblList->setText(QString());
            rsFLbls->Delete(Recordset::adAffectCurrent);
            rsFLbls->Update();
            pLoadLblsList();
        }
    } catch (const DbError& e) {
        // Whatever step failed, the message is shown and the lists are re-read from the table; a
        // failure of that reload is passed over.
        const QPointer<Form7> self(this);
        MsgBox(e.description());
        if (stillOpen(self))
            skipping([this] { pLoadLblsList(); });
    }
}
