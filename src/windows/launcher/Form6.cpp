#include "windows/launcher/Form6.h"

#include "app/Module1.h"
#include "data/DbError.h"
#include "platform/DoEvents.h"
#include "windows/common/Forms.h"
#include "windows/common/MsgBox.h"
#include "windows/launcher/FlyoutSource.h"
#include "windows/launcher/Form5.h"

#include <QPointer>
#include <QTimer>

using platform::doEvents;

Form6::Form6() : FlyoutForm(QStringLiteral("ShapeForm6"), 555, 60), ShapeForm6(ShapeForm) {}

void Form6::Form_Load() {
    Module1::Flyout2Loaded = true;
    FlyoutForm::Form_Load();
}

void Form6::Form_Unload(bool& cancel) {
    Q_UNUSED(cancel);
    Module1::SelCategory.clear();
    Module1::SelSubCategory.clear();
    Module1::Flyout2Loaded = false;
}

void Form6::Label7_Click(int index) {
    try {
        // As in the first level: the window outlives the handler, its close timer rests meanwhile.
        const Hold hold(this);
        Timer1->stop();
        hide();
        if (Form5* first = forms::find<Form5>())
            first->hide();
        hideLauncher();
        if (FlyoutSource* records = FlyoutSource::loaded())
            records->selectEntry(index);
        doEvents();
        if (FlyoutSource* records = FlyoutSource::loaded())
            records->runEntry();
        doEvents();
        if (hold.gone())
            return;
        pause(500);
        Module1::SelSubCategory.clear();
        doEvents();
        // The launcher went before the item ran; shown since, it was called back by the user.
        forms::unload<Form5>();
        forms::unload<Form6>();
        doEvents();
    } catch (const data::DbError& e) {
        MsgBox(e.description());
    } catch (const std::exception& e) {
        MsgBox(QString::fromLocal8Bit(e.what()));
    }
}

void Form6::Label7_MouseMove(int index) {
    // Back over the second level, every subcategory of the first shows its arrow again.
    if (Form5* first = forms::find<Form5>()) {
        first->showSubCatArrows();
        doEvents();
    }
    FlyoutForm::Label7_MouseMove(index);
}

void Form6::closeByKey(int key) {
    Q_UNUSED(key);
    // Back to the first level, where every subcategory shows its arrow again.
    const Hold hold(this);
    const QPointer<Form5> first = forms::find<Form5>();
    forms::unload<Form6>();
    doEvents();
    if (first) {
        first->showSubCatArrows();
        first->activateWindow();
        first->setFocus(Qt::ActiveWindowFocusReason);
    }
}

void Form6::Timer1_Timer() {
    if (pointerLeftOfIt()) {
        hideLauncher();
        forms::unload<Form5>();
        forms::unload<Form6>();
        doEvents();
    }
}
