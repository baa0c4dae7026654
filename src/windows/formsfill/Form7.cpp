#include "windows/formsfill/Form7.h"

#include "app/Module1.h"
#include "data/DbError.h"
#include "platform/DoEvents.h"
#include "platform/Twips.h"
#include "windows/common/Clipboard.h"
#include "windows/common/Forms.h"
#include "windows/common/FramePin.h"
#include "windows/common/Guarded.h"
#include "windows/common/MsgBox.h"
#include "windows/common/ScreenPlacement.h"
#include "windows/common/TypingPlace.h"
#include "windows/formsfill/Form7Helpers.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QFrame>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTimer>

using data::DbError;
using form7::skipping;
using form7::stillOpen;
using form7::yieldEvents;
using platform::doEvents;

namespace {

// The title box shows the title of the set shown (entry) again, its entry selected.
void settleTitleBox(QComboBox* box, int entry) {
    if (entry < 0)
        return;
    if (box->currentIndex() != entry)
        box->setCurrentIndex(entry);
    const QString title = box->itemText(entry);
    if (box->currentText() != title)
        box->setEditText(title);
}

} // namespace

// ---- Opening and placement

QRect Form7::rightEdgeFrame(const QMargins& frame) {
    const double tpp = platform::twips::perPixel();
    return placement::outerFrame(placement::screenAreaAtPointer(), tpp, tpp,
                                 QSizeF(ClientWidth, ClientHeight), frame,
                                 placement::Rule{100, placement::Vertical::Centred});
}

Form7* Form7::showWindow() {
    const QPointer<Form7> form = forms::get<Form7>();
    if (!form || forms::find<Form7>() != form)
        return nullptr;
    form->show();
    return form;
}

bool form7::stillOpen(const QPointer<Form7>& form) {
    return form && forms::find<Form7>() == form;
}

bool form7::yieldEvents(Form7* form) {
    const QPointer<Form7> kept(form);
    doEvents();
    return stillOpen(kept);
}

// ---- Load and closing

void Form7::loadSteps() {
    // The events let run here may close this window (the launcher, Exit); then it stops untouched.
    const QPointer<Form7> self(this);
    paintRamps();
    if (cnF.State() == data::Connection::adStateOpen)
        cnF.Close();
    cnF.Open(Module1::connectionString(), QString(), QString(), -1);
    prsFLoad();
    if (!stillOpen(self) || !yieldEvents(this))
        return;
    pLoadLblsList();
    if (!yieldEvents(this))
        return;
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    FramePin::placeOnce(this, [](const QMargins& frame) { return rightEdgeFrame(frame); });
    show();
    if (!yieldEvents(this))
        return;
    if (Module1::ReadOnlyMode)
        lockForReadOnly();
}

void Form7::lockForReadOnly() {
    ImageRecEdit[0]->setEnabled(false);
    ImageRecEdit[1]->setEnabled(false);
    ImageRename->setEnabled(false);
    ImageMenu->setEnabled(false);
    for (int i = InfoSets::FirstIndex; i <= InfoSets::LastIndex; ++i) {
        TextLabelFieldF[i]->setReadOnly(true);
        TextFieldF[i]->setReadOnly(true);
    }
}

void Form7::Form_Load() {
    try {
        loadSteps();
    } catch (const DbError& e) {
        // A window that could not get its sets (or make the set a record asked for) does not open.
        const QPointer<Form7> self(this);
        MsgBox(e.description());
        if (!self)
            return;
        sets.close();
        forms::drop(self);
    }
}

void Form7::Form_QueryUnload(bool& cancel, UnloadMode mode) {
    Q_UNUSED(cancel);
    Q_UNUSED(mode);
    // What was typed into the box that still has the focus belongs to the set shown.
    saveShownEdits();
    sets.close();
    rsFLbls.reset();
    if (cnF.State() == data::Connection::adStateOpen)
        cnF.Close();
}

void Form7::Form_Unload(bool& cancel) {
    Q_UNUSED(cancel);
    Module1::FormFillLinked = false;
}

// ---- The sets and the set shown

void Form7::prsFLoad() {
    std::optional<LinkedRecord> record;
    if (Module1::FormFillLinked && !Module1::ReadOnlyMode) {
        record = currentRecord();
        // Without a record to show the sets of, the window shows them all.
        if (!record)
            Module1::FormFillLinked = false;
    }
    sets.open(cnF, record ? std::optional<int>(record->id) : std::nullopt);
    if (record && !hasSets()) {
        if (yieldEvents(this))
            newSet();
        return;
    }
    if (!hasSets()) {
        // No set: the title box keeps its text and the label boxes what they show.
        const QString text = ComboTitle->currentText();
        ComboTitle->clear();
        ComboTitle->setEditText(text);
        return;
    }
    pFillTitleList();
    pShowLbls();
    pShowFlds();
    (void)yieldEvents(this);
}

void Form7::reloadFromFile() {
    if (!isVisible() || !sets.isOpen() || cnF.State() != data::Connection::adStateOpen)
        return;
    const QPointer<Form7> self(this);
    const TypingPlace typing = TypingPlace::take();
    saveShownEdits();
    try {
        sets.reopen(cnF);
    } catch (const DbError& e) {
        MsgBox(e.description());
        return;
    }
    if (!stillOpen(self))
        return;
    pFillTitleList();
    pShowLbls();
    pShowFlds();
    typing.restore();
}

void Form7::pFillTitleList() {
    ComboTitle->clear();
    ComboTitle->addItems(sets.titles());
    const int entry = sets.shownEntry();
    ComboTitle->setCurrentIndex(entry);
    if (entry < 0)
        ComboTitle->setEditText(QString());
}

void Form7::pShowLbls() {
    TextID->setText(sets.shownId() > 0 ? QString::number(sets.shownId()) : QString());
    for (int i = InfoSets::FirstIndex; i <= InfoSets::LastIndex; ++i) {
        QLineEdit* box = TextLabelFieldF[i];
        box->clear();
        const QVariant v = sets.shownValue(InfoSets::labelColumn(i));
        if (!v.isNull())
            box->setText(v.toString());
        box->setCursorPosition(0);
    }
}

void Form7::pShowFlds() {
    for (int i = InfoSets::FirstIndex; i <= InfoSets::LastIndex; ++i) {
        QPlainTextEdit* box = TextFieldF[i];
        box->clear();
        const QVariant v = sets.shownValue(InfoSets::valueColumn(i));
        if (!v.isNull())
            box->setPlainText(v.toString());
    }
}

void Form7::pClearFlds() {
    for (int i = InfoSets::FirstIndex; i <= InfoSets::LastIndex; ++i) {
        TextLabelFieldF[i]->clear();
        TextFieldF[i]->clear();
    }
}

void Form7::PSaveFlds() {
    if (Module1::ReadOnlyMode || saving_)
        return;
    // The box that shows an error takes the focus away again; that must not save a second time.
    const QScopedValueRollback<bool> busy(saving_, true);
    QList<QPair<int, QVariant>> values;
    for (int i = InfoSets::FirstIndex; i <= InfoSets::LastIndex; ++i) {
        const QString text = TextFieldF[i]->toPlainText();
        values.append({InfoSets::valueColumn(i), text.isEmpty() ? QVariant() : QVariant(text)});
    }
    reportSave(lastValuesError_, sets.write(values));
}

void Form7::PSaveLbls() {
    if (Module1::ReadOnlyMode || saving_)
        return;
    const QScopedValueRollback<bool> busy(saving_, true);
    QList<QPair<int, QVariant>> labels;
    for (int i = InfoSets::FirstIndex; i <= InfoSets::LastIndex; ++i) {
        const QString text = TextLabelFieldF[i]->text();
        labels.append({InfoSets::labelColumn(i), text.isEmpty() ? QVariant() : QVariant(text)});
    }
    reportSave(lastLabelsError_, sets.write(labels));
}

void Form7::reportSave(QString& lastSaid, const InfoSets::Saved& saved) {
    QStringList said;
    if (!saved.keptAs.isEmpty()) {
        // The other writer's version has its entry at once, so the list and the sets stay in step.
        pFillTitleList();
        said.append(QStringLiteral("This set was changed elsewhere while it was shown here. Your version is "
                                   "kept, and the other version is kept as the set \"%1\".")
                        .arg(saved.keptAs));
    }
    if (saved.restored)
        said.append(
            QStringLiteral("The set \"%1\" was deleted elsewhere while it was shown here. It is kept, "
                           "with your changes.")
                .arg(sets.titles().value(sets.shownEntry())));
    const QString& error = saved.error;
    // A file now under another password locks the program, which says so itself. Each leaving of a box
    // tries again; the same refusal for the same set is said once.
    const QString errorSaid = error.isEmpty() || error == data::ErrorText::ReplacedWithOtherKey
                                  ? QString()
                                  : QString::number(sets.shownId()) + QLatin1Char(':') + error;
    if (errorSaid != lastSaid) {
        lastSaid = errorSaid;
        if (!errorSaid.isEmpty())
            said.append(error);
    }
    // Said once the change of focus that saved is over: no events may run inside it, or the click or
    // key that follows would be handled there, out of its order, and lost.
    for (const QString& text : std::as_const(said))
        QTimer::singleShot(0, QCoreApplication::instance(), handlers::guarded([text] { MsgBox(text); }));
}

void Form7::saveShownEdits() {
    if (sets.shownId() == 0)
        return;
    PSaveLbls();
    PSaveFlds();
}

void Form7::ComboTitle_Click(int index) {
    if (!isVisible())
        return;
    ComboPopLblList->hide();
    try {
        if (!hasSets())
            return;
        saveShownEdits();
        sets.select(index);
        pShowLbls();
        pShowFlds();
    } catch (const DbError& e) {
        const QPointer<Form7> self(this);
        MsgBox(e.description());
        if (!stillOpen(self))
            return;
    }
    // Whatever happened, the title entry selected is the set shown.
    ComboTitle->setCurrentIndex(sets.shownEntry());
}

void Form7::hideSearch() {
    TextSearch->hide();
    ImageMoveNext->hide();
}

bool Form7::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // A window being hidden or dropped moves the focus away without the user leaving a box.
    if (testAttribute(Qt::WA_WState_Hidden) || !isVisible())
        return Form::eventFilter(watched, event);
    if (watched == ComboTitle) {
        // Leaving the title box chooses no set: Qt's box would take a title typed there in full for a
        // choice, so what was typed gives way to the title of the set shown first (the box's own list
        // taking the focus is part of choosing).
        if (type == QEvent::FocusOut && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
            settleTitleBox(ComboTitle, sets.shownEntry());
        return Form::eventFilter(watched, event);
    }
    if (watched == ComboPopLblList) {
        // Leaving the pop-up stores the label it wrote; opening its own list is no leaving.
        if (type == QEvent::FocusOut && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason &&
            ComboPopLblList->isVisible() && hasSets())
            PSaveLbls();
        return Form::eventFilter(watched, event);
    }
    if (type != QEvent::FocusOut && type != QEvent::FocusIn && type != QEvent::MouseButtonRelease)
        return Form::eventFilter(watched, event);
    for (int i = InfoSets::FirstIndex; i <= InfoSets::LastIndex; ++i) {
        if (watched == TextFieldF[i]) {
            if (type == QEvent::FocusIn) {
                ComboPopLblList->hide();
            } else if (type == QEvent::FocusOut) {
                if (hasSets() || PictureMenu->isVisible())
                    PSaveFlds();
                else
                    hideSearch();
            }
            break;
        }
        if (watched == TextLabelFieldF[i]) {
            if (type == QEvent::FocusOut) {
                if (hasSets() || PictureMenu->isVisible())
                    PSaveLbls();
                else
                    hideSearch();
            } else if (type == QEvent::MouseButtonRelease &&
                       static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                TextLabelFieldF_Click(i);
            }
            break;
        }
    }
    return Form::eventFilter(watched, event);
}

void Form7::CommandCopyToClipB_Click(int index) {
    const QString text = TextFieldF[index]->toPlainText();
    if (text.isEmpty())
        return;
    // Passport and social-security numbers: kept out of clipboard histories and cleared after a while.
    Clipboard::instance()->copySecret(text);
}

// ---- New, Delete, Refresh, Rename

void Form7::newSet() {
    ComboPopLblList->hide();
    QString title;
    std::optional<int> link;
    if (Module1::FormFillLinked) {
        const std::optional<LinkedRecord> record = currentRecord();
        if (!record)
            return;
        title = record->boxText;
        link = record->id;
    } else {
        const QPointer<Form7> self(this);
        title = InputBox(QStringLiteral("Please Enter New Information Set Title"),
                         QStringLiteral("Information Set"), QString());
        if (!stillOpen(self) || title.isEmpty())
            return;
        // The answer came back with the focus; what the boxes held is stored with the set they showed.
        saveShownEdits();
    }
    sets.add(title, link);
    if (!yieldEvents(this))
        return;
    pFillTitleList();
    ComboTitle->setEditText(title);
    pClearFlds();
    TextID->setText(QString::number(sets.shownId()));
    if (isVisible())
        TextLabelFieldF[InfoSets::FirstIndex]->setFocus();
}

void Form7::deleteSet() {
    ComboPopLblList->hide();
    if (!hasSets() || sets.shownId() == 0)
        return;
    // The question names the set that goes, whatever was typed into the title box.
    const QString title = sets.shownValue(InfoSets::TitleColumn).toString();
    const QPointer<Form7> self(this);
    if (MsgBox(QStringLiteral("Are you sure you want to Delete ") + title + QStringLiteral("?"), vbYesNo,
               vbCritical) == vbNo ||
        !stillOpen(self))
        return;
    sets.removeShown();
    if (!yieldEvents(this))
        return;
    platform::Sleep(100);
    if (!hasSets()) {
        ComboTitle->clear();
        ComboTitle->setEditText(QString());
        pClearFlds();
        TextID->clear();
    } else {
        pFillTitleList();
        pShowLbls();
        pShowFlds();
    }
    (void)yieldEvents(this);
}

void Form7::ImageRecEdit_Click(int index) {
    try {
        switch (index) {
        case 0:
            newSet();
            break;
        case 1:
            deleteSet();
            break;
        case 2:
            ComboPopLblList->hide();
            saveShownEdits();
            if (!Module1::ReadOnlyMode)
                ImageRecEdit[0]->setEnabled(true);
            Module1::FormFillLinked = false;
            loadSteps();
            break;
        default:
            break;
        }
    } catch (const DbError& e) {
        const QPointer<Form7> self(this);
        MsgBox(e.description());
        if (stillOpen(self))
            skipping([this] { prsFLoad(); });
    }
}

void Form7::ImageRename_Click() {
    if (!hasSets())
        return;
    const QPointer<Form7> self(this);
    const QString title = InputBox(QStringLiteral("Please Enter New Title Name"),
                                   QStringLiteral("Rename Title"), ComboTitle->currentText());
    if (!stillOpen(self) || title.isEmpty())
        return;
    try {
        saveShownEdits();
        sets.rename(title);
        if (!yieldEvents(this))
            return;
        pFillTitleList();
        ComboTitle->setEditText(title);
    } catch (const DbError& e) {
        MsgBox(e.description());
        if (stillOpen(self))
            pFillTitleList();
    }
}

// ---- Search

void Form7::showFound(int entry) {
    if (entry < 0)
        return;
    ComboTitle->setCurrentIndex(entry);
    ComboTitle->setEditText(sets.titles().value(entry));
    pShowLbls();
    pShowFlds();
}

void Form7::TextSearch_Change() {
    if (!hasSets())
        return;
    try {
        saveShownEdits();
        showFound(sets.find(TextSearch->text(), false));
    } catch (const DbError&) {
        // A search shows nothing when it fails.
    }
}

void Form7::ImageMoveNext_Click() {
    if (!hasSets() || TextSearch->text().isEmpty())
        return;
    try {
        // An image takes no focus, so the box being edited has not been left yet.
        saveShownEdits();
        showFound(sets.find(TextSearch->text(), true));
    } catch (const DbError&) {
    }
}

void Form7::picToolBar_MouseMove(double x, double y) {
    Q_UNUSED(y);
    if (x < ShowSearchFrom || !hasSets())
        return;
    TextSearch->show();
    ImageMoveNext->show();
}

void Form7::Form_MouseMove(double x, double y) {
    Q_UNUSED(x);
    if (y < HideSearchBelow)
        return;
    hideSearch();
}

void Form7::mouseMoveEvent(QMouseEvent* event) {
    const double tpp = platform::twips::perPixel();
    Form_MouseMove(event->position().x() * tpp, event->position().y() * tpp);
    Form::mouseMoveEvent(event);
}
