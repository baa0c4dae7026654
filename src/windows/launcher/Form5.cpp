#include "windows/launcher/Form5.h"

#include "app/Module1.h"
#include "data/DbError.h"
#include "platform/DoEvents.h"
#include "windows/common/Forms.h"
#include "windows/common/MsgBox.h"
#include "windows/launcher/FlyoutSource.h"
#include "windows/launcher/Form6.h"

#include <QPointer>
#include <QTimer>

using platform::doEvents;

Form5::Form5() : FlyoutForm(QStringLiteral("ShapeForm5"), 570, 45), ShapeForm5(ShapeForm) {}

void Form5::Form_Load() {
    Module1::Flyout1Loaded = true;
    FlyoutForm::Form_Load();
}

void Form5::Form_Unload(bool& cancel) {
    Q_UNUSED(cancel);
    Module1::SelCategory.clear();
    Module1::SelSubCatCateg.clear();
    Module1::Flyout1Loaded = false;
    doEvents();
}

void Form5::Label7_Click(int index) {
    try {
        // A subcategory opens by its arrow only.
        if (listsSubCategories())
            return;
        // The window outlives this handler, and its close timer rests while the item runs (Go may
        // wait for the browser): the handler unloads the window itself once the item has run.
        const Hold hold(this);
        Timer1->stop();
        hide();
        hideLauncher();
        doEvents();
        if (FlyoutSource* records = FlyoutSource::loaded())
            records->selectEntry(index);
        doEvents();
        if (FlyoutSource* records = FlyoutSource::loaded())
            records->runEntry();
        doEvents();
        // Closed by the launcher meanwhile, the flyout has nothing left to do.
        if (hold.gone())
            return;
        pause(500);
        Module1::SelCategory.clear();
        Module1::SelSubCatCateg.clear();
        doEvents();
        // The records window stays loaded: a login it started goes on there.
        forms::unload<Form5>();
        doEvents();
    } catch (const data::DbError& e) {
        MsgBox(e.description());
    } catch (const std::exception& e) {
        MsgBox(QString::fromLocal8Bit(e.what()));
    }
}

void Form5::Label7_MouseMove(int index) {
    if (listsSubCategories())
        return;
    FlyoutForm::Label7_MouseMove(index);
}

void Form5::PictureSubCatArrow_Click(int index) {
    // A click that comes right after a move over the list is taken as part of that move.
    if (now() <= Module1::FlyoutMoveTime + 200)
        return;
    openSecondLevel(index);
}

void Form5::openByKey(int index) {
    if (listsSubCategories())
        openSecondLevel(index, true);
}

void Form5::closeByKey(int key) {
    // Esc closes the open level: the second if it shows, else this one, back to the launcher.
    if (key != Qt::Key_Escape)
        return;
    if (Form6* second = forms::find<Form6>()) {
        second->closeByKey(key);
        return;
    }
    // The key's handler runs on in this window after the unload.
    const Hold hold(this);
    const QPointer<QWidget> owner = launcher();
    forms::unload<Form5>();
    doEvents();
    if (owner && owner->isVisible())
        owner->activateWindow();
}

void Form5::openSecondLevel(int index, bool byKey) {
    if (index < 0 || index >= itemCount())
        return;
    const Hold hold(this);
    if (ClickLabel* arrow = PictureSubCatArrow[index])
        arrow->hide();
    doEvents();
    markOpenSubCategory(index);
    // The subcategory named in full, also when its item shows only its first 25 characters.
    const QString subCategory = itemDescription(index);
    doEvents();
    forms::unload<Form6>();
    FlyoutSource::unload();
    doEvents();
    if (hold.gone())
        return;
    pause(100);

    const QPointer<Form6> second = forms::get<Form6>();
    if (byKey)
        second->openedFromKeyboard();
    second->placeLeftOf(this, launcherHeightTwips());
    Module1::SelCategory.clear();
    Module1::SelSubCategory = subCategory;
    // A step that fails is passed over.
    try {
        FlyoutSource::load();
    } catch (const std::exception&) {
    }
    doEvents();
    if (second && forms::find<Form6>() == second) {
        second->placeFilled();
        second->show();
    }
}

void Form5::PictureArrowUp_DblClick() {
    jumpTo(true);
}

void Form5::PictureArrowDown_DblClick() {
    jumpTo(false);
}

void Form5::Timer1_Timer() {
    // While the second level shows, it watches the pointer for both.
    if (Module1::Flyout2Loaded)
        return;
    if (pointerLeftOfIt()) {
        hideLauncher();
        forms::unload<Form5>();
        doEvents();
    }
}
