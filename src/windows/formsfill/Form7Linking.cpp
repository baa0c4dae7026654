/*
 * Links the information set shown in the Forms Fill window to a record, which it gets from a
 * record source shared by the whole process, and shows help and a confirmation panel for it. A
 * caller installs that source with setRecordSource. currentRecord asks the source for a record and
 * yields nothing while no source is installed. openLinked sets Module1::FormFillLinked before
 * showing the window and clears it again when no window comes up. The link click returns early
 * when no set is shown, no record is given or the disk is read-only. Otherwise it saves the edits
 * on screen, writes the link and reports the result in PictureMsg.
 */
#include "app/Module1.h"
#include "data/DbError.h"
#include "windows/common/Forms.h"
#include "windows/common/MsgBox.h"
#include "windows/common/TwipsGeometry.h"
#include "windows/formsfill/Form7.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

using data::DbError;

namespace {

const QString AttachedTo = QStringLiteral(" Attached to ");

// Built on its first call; one source serves every Form7.
Form7::RecordSource& recordSource() {
    static Form7::RecordSource source;
    return source;
}

} // namespace

const QString Form7::HelpText = QStringLiteral("When you Click \"View/Link\" from Pelmora,\n"
                                               "if it does not find a Link to View, it\n"
                                               "automatically creates one.\n"
                                               "If you want to Link more than one Form\n"
                                               "Fill Set to one Pelmora Record:\n"
                                               "- Click \"Refresh\" in Form Fill to show all Sets.\n"
                                               "- Select a Set Title in Form Fill.\n"
                                               "- Select a Record in Pelmora.\n"
                                               "- in Form Fill, Click \"Link Current Set\".\n");

void Form7::setRecordSource(RecordSource source) {
    recordSource() = std::move(source);
}

std::optional<LinkedRecord> Form7::currentRecord() {
    if (!recordSource())
        return std::nullopt;
    // An installed source may still return no record, and ImageAttchToAcct_Click then does
    // nothing.
    return recordSource()();
}

Form7* Form7::openLinked() {
    // Any Form7 already loaded is unloaded first, so the window shown next is a new one opened
    // with the linked flag already set.
    forms::unload<Form7>();
    Module1::FormFillLinked = true;
    Form7* form = showWindow();
    if (!form) {
        Module1::FormFillLinked = false;
        return nullptr;
    }
    // Only in linked mode is ImageRecEdit[0] disabled and ImageAttchToAcct shown.
    form->ImageRecEdit[0]->setEnabled(false);
    form->ImageAttchToAcct->show();
    return form;
}

void Form7::ImageAttchToAcct_Click() {
    // There is nothing to link while no sets are loaded or no set is shown (ID 0).
    if (!hasSets() || sets.shownId() == 0)
        return;
    const std::optional<LinkedRecord> record = currentRecord();
    if (!record)
        return;
    // A link that cannot be written is said so, never reported as made.
    if (Module1::ReadOnlyMode) {
        MsgBox(Module1::NonWritableDisk);
        return;
    }
    try {
        // The edits are saved before the link is written. A DbError from either step shows its
        // description and skips the confirmation panel.
        saveShownEdits();
        sets.link(record->id);
    } catch (const DbError& e) {
        MsgBox(e.description());
        return;
    }
    hideSearch();
    PictureMsg->move(0, 0);
    PictureMsg->show();
    PictureMsg->raise();
    TextHelp->hide();
    // The panel covers the whole client area: it is placed at 0,0, raised over the other controls
    // and sized to ClientWidth by ClientHeight.
    resizeTwips(PictureMsg, ClientWidth, ClientHeight);
    // For example, a set titled "Tax" linked to a record described as "Smith" reads "Tax Attached
    // to Smith".
    LabelMsg->setText(sets.shownValue(InfoSets::TitleColumn).toString() + AttachedTo + record->description);
}

void Form7::CommandMsgClose_Click() {
    PictureMsg->hide();
}

void Form7::ImageHelp_Click() {
    TextHelp->show();
}
