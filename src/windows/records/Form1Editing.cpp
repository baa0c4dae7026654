#include "app/Module1.h"
#include "data/DbError.h"
#include "platform/DoEvents.h"
#include "platform/Twips.h"
#include "windows/common/Clipboard.h"
#include "windows/common/Forms.h"
#include "windows/common/Guarded.h"
#include "windows/common/MsgBox.h"
#include "windows/formsfill/Form7.h"
#include "windows/records/Form1.h"
#include "windows/records/Form11.h"
#include "windows/records/Form1Helpers.h"
#include "windows/records/RecordsList.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QTimer>

using data::DbError;
using namespace form1;
using platform::doEvents;

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        if (watched == ComboDescription) {
            // Leaving the description box is no choice of a record: what was typed there without
            // choosing an entry gives way to the name of the record shown (the list's own popup
            // taking the focus is part of choosing).
            if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
                settleDescriptionBox();
            return Form::eventFilter(watched, event);
        }
        if (watched == TextPwd)
            TextPwd->setEchoMode(QLineEdit::Password);
        PSaveAcctFlds(true);
    } else if (watched == TextPwd && event->type() == QEvent::MouseButtonRelease) {
        TextPwd->setEchoMode(QLineEdit::Normal);
    }
    return Form::eventFilter(watched, event);
}

// ---- The fields of the record shown

void Form1::pShowAcctFlds() {
    try {
        // Each box is emptied first, so a failing column leaves it empty rather than showing the last record.
        records_->makeShownCurrent();
        const auto column = [this](const QString& name) {
            const data::Field f = rsAccounts()->Fields(name);
            return f.ActualSize() > 0 ? f.Value().toString() : QString();
        };
        setComboText(ComboCategory, {});
        setComboText(ComboCategory, column(QStringLiteral("Category")));
        setComboText(ComboSubCategory, {});
        setComboText(ComboSubCategory, column(QStringLiteral("SubCategory")));
        TextLink->clear();
        TextLink->setText(column(QStringLiteral("Link")));
        TextUserID->clear();
        TextUserID->setText(column(QStringLiteral("UserID")));
        TextPwd->clear();
        TextPwd->setText(column(QStringLiteral("Pwd")));
        TextNotes->clear();
        TextNotes->setReadOnly(Module1::ReadOnlyMode);
        noteCut_ = false;
        QString note = column(QStringLiteral("Note"));
        if (note.size() > NoteShownLimit) {
            note.truncate(NoteShownLimit);
            noteCut_ = true;
            TextNotes->setReadOnly(true);
        }
        TextNotes->setPlainText(note);
        boxesEdited_ = false;
        if (noteCut_ && isVisible())
            MsgBox(
                QStringLiteral("This note is too long to be shown whole: its first %1 characters are shown, "
                               "and it cannot be changed here.")
                    .arg(NoteShownLimit),
                vbOKOnly, vbInformation);
    } catch (const DbError& e) {
        MsgBox(e.description());
    }
}

void Form1::PSaveAcctFlds(bool inFocusChange) {
    if (Module1::ReadOnlyMode || !isVisible() || saving_)
        return;
    // The box that shows the error takes the focus away again; that must not save a second time.
    const QScopedValueRollback<bool> busy(saving_, true);
    boxesEdited_ = false;
    // A box inside a focus change would let the input behind it run out of order: it comes next. So
    // does a refill of the list, which would move the entries of a record change under way.
    const auto tell = [this, inFocusChange](const QString& text, bool refill = false) {
        const auto show = [this, text, refill] {
            const QScopedValueRollback<bool> showing(saving_, true);
            if (refill)
                pPopulateDescripList();
            MsgBox(text);
        };
        if (inFocusChange || refill)
            QTimer::singleShot(0, this, handlers::guarded(show));
        else
            show();
    };
    const auto box = [](const QString& text) { return text.isEmpty() ? QVariant() : QVariant(text); };
    try {
        // A value the column cannot hold is reported, and the other three are still stored.
        QList<QPair<QString, QVariant>> values{{QStringLiteral("Link"), box(TextLink->text())},
                                               {QStringLiteral("UserID"), box(TextUserID->text())},
                                               {QStringLiteral("Pwd"), box(TextPwd->text())}};
        if (!noteCut_)
            values.append({QStringLiteral("Note"), box(TextNotes->toPlainText())});
        records_->writeShown(values);
        fileGoneSaid_ = false;
    } catch (const DbError& e) {
        // A file that is gone (a stick pulled out) is said once; the typing stays in its boxes, and
        // the save after the file is back stores it.
        const bool gone = e.kind() == DbError::Kind::MissingFile;
        // A file now under another password locks the program, which says so itself.
        if ((!gone || !fileGoneSaid_) && e.kind() != DbError::Kind::Replaced)
            tell(e.description());
        fileGoneSaid_ = gone;
    }
    // Said once for each record kept: the user's version was stored, the other writer's beside it.
    for (const QString& kept : records_->takeKeptVersions())
        tell(QStringLiteral("This record was changed elsewhere while it was shown here. Your version is "
                            "kept, and the other version is kept as the record \"%1\".")
                 .arg(kept),
             true);
    for (const QString& restored : records_->takeRestored())
        tell(QStringLiteral("The record \"%1\" was deleted elsewhere while it was shown here. It is kept, "
                            "with your changes.")
                 .arg(restored));
}

void Form1::pClearAcctFlds() {
    TextLink->clear();
    TextUserID->clear();
    TextPwd->clear();
    TextNotes->clear();
    TextNotes->setReadOnly(Module1::ReadOnlyMode);
    noteCut_ = false;
    boxesEdited_ = false;
}

// ---- Copies and the input dialog

void Form1::ImageUsrID_Click() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(TextUserID->text());
}

void Form1::ImageCopyPwd_Click() {
    // Marked secret for clipboard managers, and cleared again after a while.
    Clipboard::instance()->copySecret(TextPwd->text());
}

QString Form1::askInput(const QString& prompt, const QString& valueName, const QString& startText,
                        bool withType, int* type) {
    // Opening a dialog takes the focus from the text box, so its lost-focus save runs first.
    if (QWidget* focused = QApplication::focusWidget();
        focused == TextLink || focused == TextUserID || focused == TextPwd || focused == TextNotes) {
        QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QCoreApplication::sendEvent(focused, &out);
    }
    const QPointer<Form11> dialog = forms::get<Form11>();
    dialog->Label1->setText(prompt);
    dialog->Label4->setText(valueName);
    dialog->TextInput->setText(startText);
    dialog->OptionLink->setVisible(withType);
    dialog->OptionShortcut->setVisible(withType);
    dialog->showModal();
    QString text;
    // Closed by its close box, the dialog is gone: that is a cancel.
    if (dialog && forms::find<Form11>() == dialog) {
        text = dialog->TextInput->text();
        if (type)
            *type = dialog->OptionLink->isChecked() ? 0 : 1;
    }
    forms::unload<Form11>();
    // The focus comes back to this window, as it does when a dialog closes.
    if (isVisible())
        activateWindow();
    return text;
}

// ---- New, Delete, Rename

void Form1::ImageAcctsEdit_Click(int index) {
    CommandSubCatExit_Click();
    // The commands act on the record shown, which the description box names again first.
    settleDescriptionBox();
    try {
        switch (index) {
        case 0: { // New
            const QString description = askInput(QStringLiteral("Plese Enter Description"),
                                                 QStringLiteral("Description"), {}, false, nullptr);
            if (description.isEmpty())
                return;
            // A window that could not open its data has nowhere to add a record.
            if (!records_->isOpen())
                throw DbError(DbError::Kind::Usage, data::ErrorText::ObjectClosed);
            if (CheckFilterCat->isChecked()) {
                setFilterCatValue(false);
                doEvents();
            }
            // A new record has no subcategory, so it could never be seen under that filter either.
            if (CheckFilterSubCat->isChecked()) {
                setFilterSubCatValue(false);
                doEvents();
            }
            // After the reload showed the first record: the new one has no category yet.
            ImageIcon->clear();
            setFieldsEnabled(false);
            records_->addNew(description);
            doEvents();
            pClearAcctFlds();
            bAddingRec = true;
            CheckSubmit->setChecked(false);
            // Added while the window lists one category or subcategory (opened from a flyout), the
            // record took it, so it has its entry; it shows what it holds.
            QString category;
            QString subCategory;
            if (records_->makeShownCurrent()) {
                category = rsAccounts()->Fields(QStringLiteral("Category")).Value().toString();
                subCategory = rsAccounts()->Fields(QStringLiteral("SubCategory")).Value().toString();
            }
            setComboText(ComboCategory, category);
            ComboCategory->setFocus();
            setComboText(ComboSubCategory, subCategory);
            bAddingRec = false;
            if (!category.isEmpty())
                pSetFldsByCategory();
            if (records_->shownId() != 0) {
                settleDescriptionBox();
                showPosition();
            } else {
                // The category or subcategory the window was opened for leaves the new record out.
                showFirstOrNone();
            }
            doEvents();
            break;
        }
        case 1: { // Delete
            if (!hasRecords() || records_->shownId() == 0)
                return;
            // The record named in the question is the one deleted, whatever happens while it is open.
            const int id = records_->shownId();
            if (MsgBox(QStringLiteral("Are you sure you want to Delete ") + records_->shownDescription() +
                           QStringLiteral("?"),
                       vbYesNo, vbCritical) == vbNo)
                return;
            records_->remove(id);
            doEvents();
            platform::Sleep(100);
            showFirstOrNone();
            doEvents();
            break;
        }
        case 2: { // Rename
            if (!hasRecords() || records_->shownId() == 0)
                return;
            const int id = records_->shownId();
            const QString description =
                askInput(QStringLiteral("Rename Description"), QStringLiteral("Description"),
                         records_->shownDescription(), false, nullptr);
            if (description.isEmpty())
                return;
            records_->rename(id, description);
            doEvents();
            // Renamed, the record may no longer pass the filter that was in force when it was shown.
            if (records_->shownId() != 0) {
                settleDescriptionBox();
                showPosition();
            } else {
                showFirstOrNone();
            }
            break;
        }
        default:
            break;
        }
    } catch (const DbError& e) {
        forms::unload<Form11>();
        MsgBox(e.description());
    }
}

// ---- Forms Fill sets linked to the record shown

void Form1::ImageAttach_Click() {
    if (!hasRecords())
        return;
    // The boxes of the record shown are stored before the Forms Fill window takes the screen.
    PSaveAcctFlds();
    Form7* sets = Form7::openLinked();
    if (!sets)
        return;
    // This window goes 500 twips above the top of the Forms Fill window.
    move(x(), sets->y() - platform::twips::toPixels(500));
}
