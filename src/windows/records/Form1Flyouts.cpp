#include "app/Module1.h"
#include "data/DbError.h"
#include "platform/DoEvents.h"
#include "platform/Shell.h"
#include "platform/Twips.h"
#include "windows/common/Forms.h"
#include "windows/common/FramePin.h"
#include "windows/common/MsgBox.h"
#include "windows/common/TwipsGeometry.h"
#include "windows/launcher/FlyoutLayout.h"
#include "windows/launcher/Form5.h"
#include "windows/launcher/Form6.h"
#include "windows/records/Form1.h"
#include "windows/records/Form1Helpers.h"
#include "windows/records/RecordsList.h"

#include <QClipboard>
#include <QFileIconProvider>
#include <QFrame>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>

using namespace form1;
using platform::doEvents;
using platform::twips::toPixels;

namespace {

// The flyouts find the records window through this: it sits in a library above theirs.
const bool madeKnown = [] {
    FlyoutSource::setMaker({[]() -> FlyoutSource* { return forms::get<Form1>(); },
                            []() -> FlyoutSource* { return forms::find<Form1>(); },
                            [] { forms::unload<Form1>(); }});
    return true;
}();

QColor stripColour(const FlyoutForm* flyout) {
    return flyout->ShapePictureMenu->palette().color(QPalette::Window);
}

void setBackground(QWidget* w, const QColor& colour) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colour);
    w->setPalette(p);
}

// One provider for the program's run: it keeps the icons it made, so a thousand shortcuts to programs
// do not load the same picture a thousand times.
const QFileIconProvider& iconProvider() {
    static const QFileIconProvider provider;
    return provider;
}

FlyoutForm::Icon iconOf(const QString& category) {
    if (category == Accounts)
        return FlyoutForm::Icon::Accounts;
    if (category == Shortcuts)
        return FlyoutForm::Icon::Shortcuts;
    return FlyoutForm::Icon::Links;
}

} // namespace

// ---- Items of the flyouts

void Form1::layFlyoutItems() {
    Q_UNUSED(madeKnown);
    using Module1::SelCategory;
    using Module1::SelSubCatCateg;
    using Module1::SelSubCategory;
    const bool first = !SelCategory.isEmpty() && Module1::Flyout1Loaded;
    const bool second = !SelSubCategory.isEmpty() && Module1::Flyout2Loaded;
    FlyoutForm* flyout = nullptr;
    if (first)
        flyout = forms::find<Form5>();
    else if (second)
        flyout = forms::find<Form6>();
    if (!flyout)
        return;
    const QString category = first ? SelCategory : SelSubCatCateg;
    if (category != Accounts && category != Links && category != Shortcuts)
        return;
    // Drawn icons sit on the flyout's grey strip.
    for (QLabel* p : {Pic, Picture1})
        setBackground(p, stripColour(flyout));
    flyoutPictures_.clear();
    // The flyout asks for the items it shows, while this window is there to answer.
    const QPointer<Form1> self(this);
    FlyoutForm::Items items;
    items.count = records_->count();
    items.icon = iconOf(category);
    items.description = [self](int entry) { return self ? self->records_->entry(entry) : QString(); };
    if (category == Shortcuts)
        items.picture = [self](int entry) {
            return self ? self->pGetIcn1(self->records_->text(entry, QStringLiteral("Link"))) : QPixmap();
        };
    const int count = items.count;
    flyout->setItems(std::move(items));
    // The last item's place, whether or not it is in view.
    const double lastTop = flyoutlayout::itemTop(qMax(count - 1, 0));
    const double lastHeight = flyoutlayout::ItemHeight;
    if (first) {
        Frm5LastTop = lastTop;
        Frm5LastHeight = lastHeight;
        pSizeFrm5();
    } else {
        Frm6LastTop = lastTop;
        Frm6LastHeight = lastHeight;
        pSizeFrm6();
    }
}

void Form1::laySubCategoryItems(const QStringList& names, const QString& category) {
    Form5* flyout = forms::find<Form5>();
    if (!flyout)
        return;
    flyout->setListsSubCategories(true);
    if (names.isEmpty()) {
        flyout->showLogo();
        return;
    }
    FlyoutForm::Items items;
    items.count = int(names.size());
    items.icon = category == Links ? FlyoutForm::Icon::LinkCateg : FlyoutForm::Icon::SCCateg;
    items.description = [names](int i) { return names.value(i); };
    items.subCategoryArrows = true;
    flyout->setItems(std::move(items));
    Frm5LastTop = flyoutlayout::itemTop(int(names.size()) - 1);
    Frm5LastHeight = flyoutlayout::ItemHeight;
    pSizeFrm5();
}

void Form1::showFlyoutLogo() {
    // Only the flyout that lists these records has nothing to show; a list of subcategories stays.
    if (Module1::Flyout2Loaded && !Module1::SelSubCategory.isEmpty()) {
        if (Form6* second = forms::find<Form6>())
            second->showLogo();
    } else if (Module1::Flyout1Loaded && !Module1::SelCategory.isEmpty()) {
        if (Form5* first = forms::find<Form5>())
            first->showLogo();
    }
}

void Form1::pSizeFrm5() {
    if (Form5* flyout = forms::find<Form5>())
        flyout->applySize(flyoutlayout::size(Frm5LastTop, Frm5LastHeight, FlyoutForm::launcherHeightTwips()));
}

void Form1::pSizeFrm6() {
    if (Form6* flyout = forms::find<Form6>())
        flyout->applySize(flyoutlayout::size(Frm6LastTop, Frm6LastHeight, FlyoutForm::launcherHeightTwips()));
}

// ---- Record icons

QPixmap Form1::halfSizeIcon(const QIcon& icon, const QColor& background) {
    // The shell's large icon on a scratch surface of 705 x 660 twips, painted at half that size into
    // a picture of 300 x 300 twips: the icon shows at about half its size.
    QPixmap scratch(toPixels(705), toPixels(660));
    scratch.fill(background);
    {
        QPainter p(&scratch);
        p.drawPixmap(0, 0, icon.pixmap(QSize(32, 32), 1.0));
    }
    QPixmap picture(toPixels(300), toPixels(300));
    picture.fill(background);
    QPainter p(&picture);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(QRect(0, 0, toPixels(705.0 / 2), toPixels(660.0 / 2)), scratch);
    return picture;
}

QPixmap Form1::pGetIcn1(const QString& link) {
    const QColor grey = Picture1->palette().color(QPalette::Window);
    const QIcon icon = platform::shell::fileIcon(link, iconProvider());
    QPixmap picture;
    if (!icon.isNull()) {
        // Drawn once per icon and grey while the flyout is filled.
        const QString key = QString::number(icon.cacheKey()) + QLatin1Char('/') + QString::number(grey.rgb());
        picture = flyoutPictures_.value(key);
        if (picture.isNull()) {
            picture = halfSizeIcon(icon, grey);
            flyoutPictures_.insert(key, picture);
        }
    } else {
        // No icon: the notes picture of the flyouts that are loaded, the second level's on top.
        picture = QPixmap(toPixels(300), toPixels(300));
        picture.fill(grey);
        QPainter p(&picture);
        if (Module1::Flyout1Loaded)
            if (Form5* first = forms::find<Form5>())
                p.drawPixmap(0, 0, first->ImageNotes->pixmap());
        if (Module1::Flyout2Loaded)
            if (Form6* second = forms::find<Form6>())
                p.drawPixmap(0, 0, second->ImageNotes->pixmap());
    }
    Picture1->setPixmap(picture);
    return picture;
}

void Form1::pGetIcnFrm1() {
    try {
        if (!records_->makeShownCurrent())
            return;
        const data::Field link = rsAccounts()->Fields(QStringLiteral("Link"));
        if (link.ActualSize() == 0)
            return;
        const QIcon icon = platform::shell::fileIcon(link.Value().toString(), iconProvider());
        // A target the desktop knows nothing of shows the notes picture, as in the flyouts.
        ImageIcon->setPixmap(icon.isNull() ? ImageNotes->pixmap()
                                           : halfSizeIcon(icon, Pic->palette().color(QPalette::Window)));
        doEvents();
    } catch (const data::DbError&) {
    }
}

void Form1::ImageIcon_Click() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(TextLink->text());
}

// ---- As the flyouts' data source

// The flyouts call these from their own handlers: the window outlives each call.
void Form1::selectEntry(int entry) {
    const Hold hold(this);
    selectDescription(entry);
}

void Form1::runEntry() {
    const Hold hold(this);
    ImageLogin_Click();
}

void Form1::showOnEntry(int entry) {
    const Hold hold(this);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    FramePin::placeOnce(this, [](const QMargins& frame) { return rightEdgeFrame(frame); });
    show();
    raise();
    selectDescription(entry);
}
