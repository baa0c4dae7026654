/*
 * A frameless tool window that stays on top and shows a scrolling list of items, each with a text,
 * an icon and optionally a subcategory arrow, all laid out in twips. setItems hands over the list.
 * Widgets exist only for items inside the viewport: the elements of the control arrays that leave
 * view are hidden and moved to indexes coming into view, and bindItem fills each one once until it
 * leaves view again. The list scrolls by moving PictureMenu inside PictureMenuCont, through arrow
 * clicks, hovering over an arrow (repeated by hover_), the wheel and the keys, and each of these
 * ends in moveList and showArrowsFor. The mouse and key handlers share the highlight state
 * hilited_, hiliteBar_ and bordered_. The pointer, the clock and the pause go through functions
 * that tests can replace.
 */
#include "windows/launcher/FlyoutForm.h"

#include "app/Module1.h"
#include "data/DbError.h"
#include "platform/DoEvents.h"
#include "platform/Twips.h"
#include "resources/common/Pictures.h"
#include "windows/common/Forms.h"
#include "windows/common/Guarded.h"
#include "windows/common/MsgBox.h"
#include "windows/common/TwipsGeometry.h"
#include "windows/launcher/FlyoutLayout.h"
#include "windows/launcher/FlyoutSource.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QFrame>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <chrono>
#include <cmath>

using namespace flyoutlayout;
using platform::doEvents;

namespace {

const QColor StripGrey(0xEB, 0xEB, 0xEB);
const QColor ItemText(0x40, 0x40, 0x40);   // &H404040
const QColor HiliteText(0x51, 0x51, 0x7D); // &H7D5151
const QColor LogoBack(0x80, 0x00, 0x00);   // &H000080
const QString ViewEdit = QStringLiteral("View / Edit");

// Once set, these take the place of QCursor::pos, the steady clock and platform::Sleep for every
// FlyoutForm.
std::function<QPoint()> testPointer;
std::function<qint64()> testClock;
std::function<void(int)> testPause;

QFrame* strip(QWidget* parent, const QString& name) {
    auto* f = new QFrame(parent);
    f->setObjectName(name);
    f->setAutoFillBackground(true);
    QPalette p = f->palette();
    p.setColor(QPalette::Window, StripGrey);
    f->setPalette(p);
    // Only drawn: the pointer's moves belong to the picture under it.
    f->setAttribute(Qt::WA_TransparentForMouseEvents);
    return f;
}

QPixmap standard(QStyle::StandardPixmap which) {
    // A 16 by 16 pixmap at a device pixel ratio of 1.0, taken from the application's style.
    return QApplication::style()->standardIcon(which).pixmap(QSize(16, 16), 1.0);
}

void setTextColour(QWidget* w, const QColor& colour) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, colour);
    w->setPalette(p);
}

// What the window sets on the element 0 of its item arrays, copied onto a new element: a flyout may
// hold thousands of items, and a copy of every property would take most of its opening time.
void copyItem(const ClickLabel* from, ClickLabel* to) {
    to->setGeometry(from->geometry());
    to->setProperty("twipsGeometry", from->property("twipsGeometry"));
    // Palette and cursor are copied only when they were explicitly set on element 0. Otherwise a
    // new element inherits from its parent, just as element 0 does.
    if (from->testAttribute(Qt::WA_SetPalette))
        to->setPalette(from->palette());
    if (from->testAttribute(Qt::WA_SetCursor))
        to->setCursor(from->cursor());
    to->setAutoFillBackground(from->autoFillBackground());
    to->setMouseTracking(from->hasMouseTracking());
    to->setAlignment(from->alignment());
    to->setScaledContents(from->hasScaledContents());
    to->setFrameShape(from->frameShape());
    to->setTabStop(from->tabStop());
    if (!from->toolTip().isEmpty())
        to->setToolTip(from->toolTip());
    // A pixmap is copied only when element 0 has one.
    if (!from->pixmap().isNull())
        to->setPixmap(from->pixmap());
}

void prepareIcon(ClickLabel* icon, double left, const QPixmap& picture, const QString& tip) {
    icon->setPixmap(picture);
    icon->setAlignment(Qt::AlignCenter);
    icon->setToolTip(tip);
    icon->setMouseTracking(true);
    // 240 by 240 twips at top 0; bindItem moves the icon to its item's row and shows it.
    setGeometryTwips(icon, left, 0, 240, 240);
    icon->hide();
}

} // namespace

// Element 0 of each array serves as a template: it is set up and hidden here, and elements loaded
// later copy its settings. stripName names the window's grey strip; logoLeft and subCatArrowTop
// place the logo and the subcategory arrows.
FlyoutForm::FlyoutForm(const QString& stripName, double logoLeft, double subCatArrowTop)
    : PictureMenuCont(new ClickLabel(this)), PictureMenu(new ClickLabel(PictureMenuCont)),
      Label7(QStringLiteral("Label7"), new ClickLabel(PictureMenu)),
      ImageAccounts(QStringLiteral("ImageAccounts"), new ClickLabel(PictureMenu)),
      ImageLinks(QStringLiteral("ImageLinks"), new ClickLabel(PictureMenu)),
      ImageShortcuts(QStringLiteral("ImageShortcuts"), new ClickLabel(PictureMenu)),
      ImageLinkCateg(QStringLiteral("ImageLinkCateg"), new ClickLabel(PictureMenu)),
      ImageSCCateg(QStringLiteral("ImageSCCateg"), new ClickLabel(PictureMenu)),
      PictureSubCatArrow(QStringLiteral("PictureSubCatArrow"), new ClickLabel(PictureMenu)),
      ImageNotes(new ClickLabel(this)), PicLogo(new QLabel(this)), PictureArrowUp(new ClickLabel(this)),
      PictureArrowDown(new ClickLabel(this)), ShapeForm(strip(this, stripName)),
      ShapePictureMenuCont(strip(PictureMenuCont, QStringLiteral("ShapePictureMenuCont"))),
      ShapePictureMenu(strip(PictureMenu, QStringLiteral("ShapePictureMenu"))), Timer1(new QTimer(this)),
      hover_(new QTimer(this)) {
    // A frameless tool window kept above other windows.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // The flyout takes the keys when it opens, so the keyboard alone can reach an item.
    setFocusPolicy(Qt::StrongFocus);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    setHeightTwips(StartHeight);

    for (ClickLabel* picture : {PictureMenuCont, PictureMenu}) {
        picture->setAutoFillBackground(true);
        picture->setPalette(white);
        picture->setMouseTracking(true);
    }
    PictureMenuCont->setObjectName(QStringLiteral("PictureMenuCont"));
    PictureMenu->setObjectName(QStringLiteral("PictureMenu"));
    // The viewport sits 100 twips below the up arrow. The list starts at the viewport's top with
    // the same height.
    setGeometryTwips(PictureMenuCont, 0, ArrowUpTop + ArrowUpHeight + 100, Width, StartHeight - 410);
    setGeometryTwips(PictureMenu, 0, 0, Width, StartHeight - 410);
    setGeometryTwips(ShapeForm, 0, 0, 450, StartHeight + 500);
    setGeometryTwips(ShapePictureMenuCont, 0, 0, 450, StartHeight);
    setGeometryTwips(ShapePictureMenu, 0, 0, 450, StartHeight);
    // The grey strips are lowered so the items and pictures lie over them.
    ShapeForm->lower();
    ShapePictureMenuCont->lower();
    ShapePictureMenu->lower();

    ClickLabel* text = Label7[0];
    setTextColour(text, ItemText);
    QPalette bar = text->palette();
    bar.setColor(QPalette::Window, StripGrey);
    text->setPalette(bar);
    text->setMouseTracking(true);
    // Texts start at 525 twips, right of the icon column, whose icons sit at 60 to 90 twips and
    // are 240 twips wide.
    setGeometryTwips(text, 525, 0, 1800, ItemHeight);
    text->hide();

    prepareIcon(ImageAccounts[0], 80, standard(QStyle::SP_ComputerIcon), ViewEdit);
    prepareIcon(ImageLinks[0], 80, standard(QStyle::SP_DriveNetIcon), ViewEdit);
    prepareIcon(ImageShortcuts[0], 90, standard(QStyle::SP_DirLinkIcon), ViewEdit);
    // Only shortcut icons stretch their picture to the label.
    ImageShortcuts[0]->setScaledContents(true);
    prepareIcon(ImageLinkCateg[0], 75, standard(QStyle::SP_DirIcon), {});
    prepareIcon(ImageSCCateg[0], 60, standard(QStyle::SP_DirClosedIcon), {});

    ClickLabel* arrow = PictureSubCatArrow[0];
    // Scaled to 180 twips in pixels so it fits its 180 by 180 twip label.
    arrow->setPixmap(standard(QStyle::SP_ArrowLeft)
                         .scaled(platform::twips::toPixels(180), platform::twips::toPixels(180),
                                 Qt::KeepAspectRatio, Qt::SmoothTransformation));
    arrow->setCursor(Qt::PointingHandCursor);
    setGeometryTwips(arrow, 2500, subCatArrowTop, 180, 180);
    arrow->hide();

    ImageNotes->setObjectName(QStringLiteral("ImageNotes"));
    ImageNotes->setPixmap(standard(QStyle::SP_FileIcon));
    setGeometryTwips(ImageNotes, 90, 0, 240, 240);
    ImageNotes->hide();

    PicLogo->setObjectName(QStringLiteral("PicLogo"));
    PicLogo->setAutoFillBackground(true);
    QPalette logo = PicLogo->palette();
    logo.setColor(QPalette::Window, LogoBack);
    PicLogo->setPalette(logo);
    setGeometryTwips(PicLogo, logoLeft, 230, 1155, 1170);
    PicLogo->setPixmap(
        Pictures::logo().scaled(PicLogo->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    PicLogo->setAlignment(Qt::AlignCenter);
    PicLogo->hide();

    PictureArrowUp->setObjectName(QStringLiteral("PictureArrowUp"));
    PictureArrowDown->setObjectName(QStringLiteral("PictureArrowDown"));
    setGeometryTwips(PictureArrowUp, 1350, ArrowUpTop, 135, ArrowUpHeight);
    // The down arrow sits below the viewport: the up arrow's top plus its height, a 100-twip gap,
    // MaxViewport, and another 100-twip gap.
    setGeometryTwips(PictureArrowDown, 1350, ArrowUpTop + ArrowUpHeight + 100 + MaxViewport + 100, 135,
                     ArrowUpHeight);
    paintArrow(PictureArrowUp, true);
    paintArrow(PictureArrowDown, false);
    PictureArrowUp->setAccessibleName(QStringLiteral("Scroll Up"));
    PictureArrowDown->setAccessibleName(QStringLiteral("Scroll Down"));
    for (ClickLabel* a : {PictureArrowUp, PictureArrowDown}) {
        a->setCursor(Qt::PointingHandCursor);
        a->setMouseTracking(true);
        a->hide();
    }

    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, handlers::guarded(this, &FlyoutForm::Timer1_Timer));
    // Resting on an arrow counts as a new move about every 100 ms.
    hover_->setInterval(100);
    connect(hover_, &QTimer::timeout, this, handlers::guarded(this, &FlyoutForm::hoverRepeat));

    for (ControlArray<ClickLabel>* array : {&Label7, &ImageAccounts, &ImageLinks, &ImageShortcuts,
                                            &ImageLinkCateg, &ImageSCCateg, &PictureSubCatArrow}) {
        // copyItem copies element 0's settings, tab stop included, onto each element loaded later,
        // so the setTabStop(false) below also holds for them.
        array->setCopy(copyItem);
        // Element 0 gets the wheel filter here. Elements loaded later get it in showItemsInView,
        // and moved elements keep theirs.
        takeWheel(array->at(0));
    }
    for (QWidget* part : std::initializer_list<QWidget*>{PictureMenuCont, PictureMenu, PictureArrowUp,
                                                         PictureArrowDown, PicLogo, ImageNotes})
        takeWheel(part);

    Label7.connect(&ClickLabel::clicked, handlers::guarded(this, &FlyoutForm::Label7_Click));
    Label7.connect(&ClickLabel::mouseMove, [this](int index) { Label7_MouseMove(index); });
    for (Icon kind : {Icon::Accounts, Icon::Links, Icon::Shortcuts}) {
        // Only Accounts, Links and Shortcuts icons get click and move handlers; the category icons
        // get none. Icon_Click catches DbError itself.
        icons(kind).connect(&ClickLabel::clicked, [this](int index) { Icon_Click(index); });
        icons(kind).connect(&ClickLabel::mouseMove, [this, kind](int index) { Icon_MouseMove(kind, index); });
    }
    PictureSubCatArrow.connect(&ClickLabel::clicked,
                               handlers::guarded(this, &FlyoutForm::PictureSubCatArrow_Click));
    connect(PictureMenu, &ClickLabel::mouseMove, this,
            handlers::guarded([this](Qt::MouseButtons, Qt::KeyboardModifiers, double x, double y) {
                PictureMenu_MouseMove(x, y);
            }));
    connect(PictureArrowUp, &ClickLabel::clicked, this,
            handlers::guarded(this, &FlyoutForm::PictureArrowUp_Click));
    connect(PictureArrowDown, &ClickLabel::clicked, this,
            handlers::guarded(this, &FlyoutForm::PictureArrowDown_Click));
    connect(PictureArrowUp, &ClickLabel::doubleClicked, this,
            handlers::guarded(this, &FlyoutForm::PictureArrowUp_DblClick));
    connect(PictureArrowDown, &ClickLabel::doubleClicked, this,
            handlers::guarded(this, &FlyoutForm::PictureArrowDown_DblClick));
    connect(PictureArrowUp, &ClickLabel::mouseMove, this,
            handlers::guarded(this, &FlyoutForm::PictureArrowUp_MouseMove));
    connect(PictureArrowDown, &ClickLabel::mouseMove, this,
            handlers::guarded(this, &FlyoutForm::PictureArrowDown_MouseMove));
    // The flyout takes the keys itself: Up and Down choose an item, Enter runs it.
    for (ClickLabel* picture : findChildren<ClickLabel*>())
        picture->setTabStop(false);
}

FlyoutForm::~FlyoutForm() = default;

// Drawn at the label's current pixel size, which is why the arrows are placed before they are
// painted.
void FlyoutForm::paintArrow(ClickLabel* arrow, bool up) {
    QPixmap picture(arrow->size());
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ItemText);
    const double w = picture.width();
    const double h = picture.height();
    const QPolygonF triangle = up ? QPolygonF({QPointF(0, h), QPointF(w, h), QPointF(w / 2, 0)})
                                  : QPolygonF({QPointF(0, 0), QPointF(w, 0), QPointF(w / 2, h)});
    p.drawPolygon(triangle);
    p.end();
    arrow->setPixmap(picture);
}

void FlyoutForm::Form_Load() {
    // Timer1 fires every 1000 ms into Timer1_Timer.
    Timer1->start();
}

void FlyoutForm::showEvent(QShowEvent* event) {
    Form::showEvent(event);
    // Once the window is on the screen: a window not shown yet cannot take the focus.
    QTimer::singleShot(0, this, handlers::guarded([this] {
                           // The window may have been hidden again before the posted call runs.
                           if (!isVisible())
                               return;
                           activateWindow();
                           setFocus(Qt::ActiveWindowFocusReason);
                       }));
}

void FlyoutForm::hideEvent(QHideEvent* event) {
    // Stops the hover repeat, so a hidden window does not keep scrolling.
    hover_->stop();
    Form::hideEvent(event);
}

ControlArray<ClickLabel>& FlyoutForm::icons(Icon kind) {
    switch (kind) {
    case Icon::Accounts:
        return ImageAccounts;
    case Icon::Links:
        return ImageLinks;
    case Icon::Shortcuts:
        return ImageShortcuts;
    case Icon::LinkCateg:
        return ImageLinkCateg;
    case Icon::SCCateg:
        break;
    }
    // Icon::SCCateg and any value outside the enum end up here.
    return ImageSCCateg;
}

// ---- Items, as the records window lays them out

void FlyoutForm::setItems(Items items) {
    // bound_ is emptied so every item in view is bound again from the new list. A highlight past
    // the new count is dropped.
    items_ = std::move(items);
    bound_.clear();
    bordered_.clear();
    if (hilited_ >= items_.count)
        hilited_ = -1;
    // Elements of the arrays this list does not use go out of sight altogether.
    const auto hideAll = [](ControlArray<ClickLabel>& array) {
        for (int index : array.indexes()) {
            array[index]->hide();
            array[index]->setFrameShape(QFrame::NoFrame);
        }
    };
    // The icon array in use is not hidden here; showItemsInView hides its elements that are out of
    // view.
    for (Icon kind : {Icon::Accounts, Icon::Links, Icon::Shortcuts, Icon::LinkCateg, Icon::SCCateg})
        if (kind != items_.icon)
            hideAll(icons(kind));
    if (!items_.subCategoryArrows)
        hideAll(PictureSubCatArrow);
    showItemsInView();
}

QString FlyoutForm::itemDescription(int index) const {
    // Gives an empty text for an index out of range or when the list has no description function.
    return index >= 0 && index < items_.count && items_.description ? items_.description(index) : QString();
}

void FlyoutForm::showItemsInView() {
    // Item i covers 280 i - 20 (its icon) to 280 i + 255 (its text) of the list.
    const double from = -listTop();
    const double to = from + heightTwips(PictureMenuCont);
    // For example, with the list at top -700 and a 2000-twip viewport, from is 700 and to is 2700.
    // With the 280 pitch and the -20 icon offset given above, first = floor(700/280) = 2 and last
    // = ceil(2720/280) - 1 = 9; last is then cut to count - 1.
    const int first = std::max(0, int(std::floor(from / ItemPitch)));
    const int last = std::min(items_.count - 1, int(std::ceil((to - IconOffset) / ItemPitch)) - 1);
    inView_ = {first, last};
    const auto inView = [first, last](int index) { return index >= first && index <= last; };

    QList<ControlArray<ClickLabel>*> arrays{&Label7, &icons(items_.icon)};
    if (items_.subCategoryArrows)
        arrays.append(&PictureSubCatArrow);
    // Items that left view lose their binding, so they are bound afresh when they come back.
    for (int index : QList<int>(bound_.begin(), bound_.end()))
        if (!inView(index))
            bound_.remove(index);
    for (ControlArray<ClickLabel>* array : arrays) {
        // Elements of items out of sight are hidden and wait to be given to items coming into it.
        QList<int> spare;
        for (int index : array->indexes()) {
            if (inView(index))
                continue;
            ClickLabel* element = array->at(index);
            element->hide();
            element->setFrameShape(QFrame::NoFrame);
            // Element 0 is never handed to another index, because copyItem copies from it.
            if (index > 0)
                spare.append(index);
        }
        for (int index = first; index <= last; ++index) {
            // Index 0 always uses the template element itself, which is never loaded or moved
            // here.
            if (array->isLoaded(index) || index == 0)
                continue;
            // A spare element is reused before a new one is loaded. A newly loaded element gets
            // the wheel filter; a failed load leaves the index without an element.
            if (!spare.isEmpty())
                array->move(spare.takeLast(), index);
            else if (ClickLabel* element = array->load(index))
                takeWheel(element);
        }
    }
    // Only items not yet bound are bound, so a small scroll touches only the items entering view.
    for (int index = first; index <= last; ++index)
        if (!bound_.contains(index))
            bindItem(index);
}

void FlyoutForm::bindItem(int index) {
    const QString description = itemDescription(index);
    // A missing element yields null, and that part of the item is skipped.
    if (ClickLabel* icon = icons(items_.icon)[index]) {
        moveTwips(icon, leftTwips(icon), itemTop(index) + IconOffset);
        icon->setFrameShape(bordered_.contains({items_.icon, index}) ? QFrame::Box : QFrame::NoFrame);
        // The desktop is asked for a picture only for an item in view.
        const QPixmap picture = items_.picture ? items_.picture(index) : QPixmap();
        if (!picture.isNull())
            icon->setPixmap(picture);
        // Icons, texts and arrows do not overlap; the strips under them stay at the bottom.
        icon->show();
    }
    if (ClickLabel* item = Label7[index]) {
        moveTwips(item, leftTwips(item), itemTop(index));
        // A description is shown as it stands: never read as markup (no pictures loaded, no bold).
        item->setTextFormat(Qt::PlainText);
        // The text is cut to TextLength characters, and the accessible name matches what is shown.
        item->setText(description.left(TextLength));
        item->setAccessibleName(item->text());
        // Gives the item the highlight colours when it is the highlighted one.
        paintText(index);
        item->show();
    }
    if (items_.subCategoryArrows) {
        if (ClickLabel* arrow = PictureSubCatArrow[index]) {
            moveTwips(arrow, leftTwips(arrow), itemTop(index) + SubCatArrowOffset);
            arrow->setAccessibleName(description.left(TextLength) + QStringLiteral(" list"));
            // The arrow of the subcategory whose second level is open stays hidden.
            arrow->setVisible(index != openSubCategory_);
        }
    }
    bound_.insert(index);
}

void FlyoutForm::applySize(const flyoutlayout::Size& s) {
    // Both arrows are hidden. Only the down arrow can come back here, because the list is put at
    // top 0 below.
    PictureArrowUp->hide();
    PictureArrowDown->hide();
    moveTwips(PictureMenuCont, leftTwips(PictureMenuCont), s.containerTop);
    setGeometryTwips(PictureMenu, 0, 0, widthTwips(PictureMenu), s.listHeight);
    resizeTwips(PictureMenuCont, widthTwips(PictureMenuCont), s.containerHeight);
    if (s.downArrow) {
        moveTwips(PictureArrowDown, leftTwips(PictureArrowDown), s.downArrowTop);
        PictureArrowDown->show();
    }
    setHeightTwips(s.windowHeight);
    resizeTwips(ShapePictureMenuCont, 450, s.containerStripHeight);
    resizeTwips(ShapePictureMenu, 450, s.listStripHeight);
    resizeTwips(ShapeForm, 450, s.stripHeight);
    // The list starts again at its top, in a viewport of its new height.
    showItemsInView();
}

void FlyoutForm::setHeightTwips(double height) {
    height_ = height;
    // The window size is fixed in pixels, while height_ keeps the height in twips for placeFilled.
    setFixedSize(platform::twips::toPixels(Width), platform::twips::toPixels(height));
}

void FlyoutForm::showLogo() {
    PicLogo->show();
    // Raised over the list and the strips.
    PicLogo->raise();
}

// ---- Opening an entry from its icon

void FlyoutForm::Icon_Click(int index) {
    // With no records window loaded the click does nothing. A DbError shows its description.
    try {
        // Item i is entry i: the very record the item stands for, also among equal descriptions.
        if (FlyoutSource* records = FlyoutSource::loaded())
            records->showOnEntry(index);
    } catch (const data::DbError& e) {
        MsgBox(e.description());
    }
}

// ---- Highlight

void FlyoutForm::paintText(int index) {
    // A negative index means no item, and a missing element is skipped as well, so resetHighlight
    // with nothing highlighted does nothing.
    ClickLabel* item = index >= 0 ? Label7[index] : nullptr;
    if (!item)
        return;
    const bool on = index == hilited_;
    setTextColour(item, on ? HiliteText : ItemText);
    // The grey bar set on element 0's palette shows only while the background is filled. While an
    // icon is hovered, hiliteBar_ is false, so the text keeps its colour without the bar.
    item->setAutoFillBackground(on && hiliteBar_);
}

void FlyoutForm::resetHighlight() {
    const int was = hilited_;
    hilited_ = -1;
    paintText(was);
}

void FlyoutForm::hilite(int index) {
    // Moving onto a text clears every icon border.
    for (const auto& [kind, i] : std::as_const(bordered_))
        if (ClickLabel* icon = icons(kind)[i])
            icon->setFrameShape(QFrame::NoFrame);
    bordered_.clear();
    const int was = hilited_;
    hilited_ = index;
    hiliteBar_ = true;
    paintText(was);
    paintText(index);
}

void FlyoutForm::Label7_MouseMove(int index) {
    ClickLabel* item = Label7[index];
    // Mouse moves come in a stream; when this text already has its bar and no icon is bordered,
    // nothing is repainted.
    if (!item || (index == hilited_ && hiliteBar_ && bordered_.isEmpty()))
        return;
    hilite(index);
}

void FlyoutForm::Icon_MouseMove(Icon kind, int index) {
    // The text keeps its colour but loses its bar.
    hiliteBar_ = false;
    paintText(hilited_);
    // Walks backwards so that removeAt does not shift entries still to be visited, and removes
    // only borders of this kind. For example, {(Links,2),(Links,5)} becomes {(Links,7)} on a move
    // over Links icon 7.
    for (qsizetype k = bordered_.size() - 1; k >= 0; --k) {
        if (bordered_[k].first != kind)
            continue;
        if (ClickLabel* icon = icons(kind)[bordered_[k].second])
            icon->setFrameShape(QFrame::NoFrame);
        bordered_.removeAt(k);
    }
    if (ClickLabel* icon = icons(kind)[index]) {
        icon->setFrameShape(QFrame::Box);
        bordered_.append({kind, index});
    }
}

void FlyoutForm::PictureMenu_MouseMove(double x, double y) {
    Q_UNUSED(y);
    resetHighlight();
    // Records the time of the last move over the list background, in now() milliseconds.
    Module1::FlyoutMoveTime = now();
    // Left of the arrows, every arrow shows again, unless the first is the one hidden.
    ClickLabel* first = PictureSubCatArrow[0];
    // x is in the list's twips; the pointer must be at least 100 twips left of the arrow column.
    // An openSubCategory_ of -1 also passes, and then the arrows are simply shown again.
    if (items_.subCategoryArrows && items_.count > 0 && openSubCategory_ != 0 &&
        x <= leftTwips(first) - 100) {
        showSubCatArrows();
        doEvents();
    }
}

void FlyoutForm::showSubCatArrows() {
    // -1 means no subcategory is open, so bindItem shows every arrow it binds.
    openSubCategory_ = -1;
    if (!items_.subCategoryArrows)
        return;
    // Only arrows in view are touched; the others are set when they are bound.
    for (int index = inView_.first; index <= inView_.second; ++index)
        if (ClickLabel* arrow = PictureSubCatArrow[index])
            arrow->show();
}

void FlyoutForm::markOpenSubCategory(int index) {
    openSubCategory_ = index;
    if (!items_.subCategoryArrows)
        return;
    for (int i = inView_.first; i <= inView_.second; ++i)
        if (ClickLabel* arrow = PictureSubCatArrow[i])
            arrow->setVisible(i != index);
}

// ---- Scrolling

double FlyoutForm::listTop() const {
    return topTwips(PictureMenu);
}

double FlyoutForm::listReach() const {
    // The lowest top the list may take is -listReach(); 0 is its start.
    return reach(heightTwips(PictureMenu), heightTwips(PictureMenuCont));
}

void FlyoutForm::showArrowsFor(double top) {
    // An arrow shows while there is more of the list its way, so neither end is ever passed.
    PictureArrowUp->setVisible(top < 0);
    PictureArrowDown->setVisible(top > -listReach());
}

void FlyoutForm::moveList(double top) {
    moveTwips(PictureMenu, 0, top);
    showItemsInView();
    // repaint draws at once, so the moved list is on screen before the 100 ms pause in page.
    PictureMenu->repaint();
}

void FlyoutForm::scrollIntoView(int index) {
    const double top = listTop();
    const double view = heightTwips(PictureMenuCont);
    double wanted = top;
    // An item above the viewport gets its top aligned with the viewport's top; an item below gets
    // its bottom aligned with the viewport's bottom. An item already in full view leaves the list
    // where it is.
    if (itemTop(index) < -top)
        wanted = -itemTop(index);
    else if (itemTop(index) + ItemHeight > -top + view)
        wanted = view - itemTop(index) - ItemHeight;
    if (wanted == top)
        return;
    const Scroll s = scrolled(wanted, 0, listReach());
    moveList(s.top);
    showArrowsFor(s.top);
}

void FlyoutForm::scrollStep(bool towardsStart) {
    const Scroll s = scrolled(listTop(), towardsStart ? ScrollStep : -ScrollStep, listReach());
    moveList(s.top);
    showArrowsFor(s.top);
}

// The arrow in the paging direction is hidden for the move and the 100 ms pause, and then
// showArrowsFor decides whether it comes back.
void FlyoutForm::page(bool towardsStart) {
    (towardsStart ? PictureArrowUp : PictureArrowDown)->hide();
    const Scroll s = scrolled(listTop(), pageDelta(heightTwips(PictureMenuCont), towardsStart), listReach());
    moveList(s.top);
    pause(100);
    showArrowsFor(s.top);
}

void FlyoutForm::PictureArrowUp_Click() {
    page(true);
}

void FlyoutForm::PictureArrowDown_Click() {
    page(false);
}

void FlyoutForm::PictureArrowUp_MouseMove() {
    // Each move over an arrow scrolls one step at once and restarts the 100 ms repeat, with
    // hoverArrow_ recording which arrow it was.
    hoverArrow_ = PictureArrowUp;
    scrollStep(true);
    hover_->start();
}

void FlyoutForm::PictureArrowDown_MouseMove() {
    hoverArrow_ = PictureArrowDown;
    scrollStep(false);
    hover_->start();
}

void FlyoutForm::hoverRepeat() {
    ClickLabel* arrow = hoverArrow_;
    // The repeat stops when the arrow is hidden (an end was reached), the window is hidden, or the
    // pointer has left the arrow.
    if (!arrow || arrow->isHidden() || !isVisible() ||
        !arrow->rect().contains(arrow->mapFromGlobal(pointer()))) {
        hover_->stop();
        return;
    }
    scrollStep(arrow == PictureArrowUp);
}

void FlyoutForm::jumpTo(bool start) {
    // 0 is the start of the list; -listReach() is its end.
    const double top = start ? 0 : -listReach();
    moveList(top);
    showArrowsFor(top);
}

// ---- Keys and the wheel

void FlyoutForm::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Right:
    case Qt::Key_Left:
    case Qt::Key_Escape:
        // Keys with any modifier other than the keypad one, such as Shift+Down, go on to Form's
        // handling. Keypad arrows and Enter carry KeypadModifier and are handled here.
        if (event->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier))
            break;
        event->accept();
        handlers::guarded(this, &FlyoutForm::Form_KeyDown)(event->key());
        return;
    default:
        break;
    }
    Form::keyPressEvent(event);
}

void FlyoutForm::Form_KeyDown(int key) {
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down: {
        if (items_.count == 0)
            return;
        const bool down = key == Qt::Key_Down;
        int next;
        if (hilited_ < 0) {
            // From nothing, the first (or last) item wholly in view.
            const double from = -listTop();
            const double to = from + heightTwips(PictureMenuCont);
            next = down ? int(std::ceil(from / ItemPitch)) : int(std::floor((to - ItemHeight) / ItemPitch));
        } else {
            next = hilited_ + (down ? 1 : -1);
        }
        // The clamp keeps Up on the first item and Down on the last.
        next = std::clamp(next, 0, items_.count - 1);
        // Scrolling comes first, so the item to be highlighted is in view and bound.
        scrollIntoView(next);
        hilite(next);
        return;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter runs the highlighted item as a click on its text, and does nothing when none is
        // highlighted.
        if (hilited_ >= 0)
            Label7_Click(hilited_);
        return;
    case Qt::Key_Right:
        if (hilited_ >= 0)
            openByKey(hilited_);
        return;
    case Qt::Key_Left:
    case Qt::Key_Escape:
        closeByKey(key);
        return;
    default:
        return;
    }
}

void FlyoutForm::wheelEvent(QWheelEvent* event) {
    event->accept();
    turnWheel(event->angleDelta().y());
}

bool FlyoutForm::eventFilter(QObject* watched, QEvent* event) {
    // The wheel over any part of the list scrolls it, also when the event was sent to that part alone
    // (Qt hands a wheel event that did not come from the device to no parent).
    if (event->type() == QEvent::Wheel) {
        event->accept();
        handlers::guarded(this, &FlyoutForm::turnWheel)(static_cast<QWheelEvent*>(event)->angleDelta().y());
        // Returning true ends the event here, so neither the part nor its parents handle it again.
        return true;
    }
    return Form::eventFilter(watched, event);
}

void FlyoutForm::takeWheel(QWidget* part) {
    part->installEventFilter(this);
}

void FlyoutForm::turnWheel(int angle) {
    // One item per notch (120); a finer wheel adds up its turns to whole notches.
    wheel_ += angle;
    // Integer division cuts toward zero, so the remainder keeps its sign. For example, 50, 50 and
    // 50 give no notch, then 150 gives 1 with 30 left; -90 then -90 gives -1 with -60 left.
    const int notches = wheel_ / 120;
    wheel_ -= notches * 120;
    if (notches == 0)
        return;
    // A positive angle raises top by whole pitches, moving toward the start of the list, just as a
    // step toward the start does.
    const Scroll s = scrolled(listTop(), notches * ItemPitch, listReach());
    // At an end nothing moves, so nothing is repainted.
    if (s.top == listTop())
        return;
    moveList(s.top);
    showArrowsFor(s.top);
}

// ---- Placement

namespace {
QRect screenArea(const QWidget* w) {
    const QScreen* screen = w ? w->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // With no screen at all, a 1024 by 768 area is used.
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}
} // namespace

void FlyoutForm::placeLeftOf(const QWidget* owner, double heightTwips) {
    using platform::twips::fromPixels;
    using platform::twips::toPixels;
    setHeightTwips(heightTwips);
    const QRect area = screenArea(owner);
    // The owner's left edge in twips. Without an owner, the flyout goes left of the right edge of
    // the screen area.
    const double ownerLeft = owner ? fromPixels(owner->frameGeometry().x()) : fromPixels(area.right());
    // The vertical offset comes from above() in twips and is added to the area's top in pixels.
    move(toPixels(leftOf(ownerLeft, Width)),
         area.y() + toPixels(above(fromPixels(area.height()), heightTwips)));
}

void FlyoutForm::placeFilled() {
    using platform::twips::fromPixels;
    using platform::twips::toPixels;
    const QWidget* owner = launcher();
    const QRect area = screenArea(owner ? owner : this);
    const double height = height_;
    // When the launcher is taller than the flyout, the flyout takes the launcher's top. Otherwise
    // above() places it within the screen area. x is left unchanged either way.
    if (owner && launcherHeightTwips() > height)
        move(x(), owner->frameGeometry().y());
    else
        move(x(), area.y() + toPixels(above(fromPixels(area.height()), height)));
}

// ---- The pointer, the clock and the launcher

void FlyoutForm::openedFromKeyboard() {
    // The pointer's position when the flyout opened from the keys. Until the pointer moves from
    // it, pointerLeftOfIt reports false, so a mouse at rest does not close anything.
    keyOpenPointer_ = pointer();
}

bool FlyoutForm::pointerLeftOfIt() {
    Module1::CursorPos = pointer();
    if (keyOpenPointer_) {
        if (Module1::CursorPos == *keyOpenPointer_)
            return false;
        // Moved: the mouse is in use again.
        keyOpenPointer_.reset();
    }
    // The position is also stored in Module1::CursorPos.
    return Module1::CursorPos.x() < frameGeometry().left();
}

QPoint FlyoutForm::pointer() {
    return testPointer ? testPointer() : QCursor::pos();
}

qint64 FlyoutForm::now() {
    if (testClock)
        return testClock();
    // A steady clock: the time of day jumps at midnight and when the clock is set.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void FlyoutForm::setPointerForTesting(std::function<QPoint()> pointer) {
    testPointer = std::move(pointer);
}

void FlyoutForm::setClockForTesting(std::function<qint64()> clock) {
    testClock = std::move(clock);
}

void FlyoutForm::pause(int ms) {
    if (testPause)
        testPause(ms);
    else
        platform::Sleep(ms);
}

void FlyoutForm::setPauseForTesting(std::function<void(int)> pause) {
    testPause = std::move(pause);
}

QWidget* FlyoutForm::launcher() {
    // The launcher is looked up by the form name Form4, and is null while that form is not loaded.
    return forms::named(QStringLiteral("Form4"));
}

void FlyoutForm::hideLauncher() {
    if (QWidget* l = launcher())
        l->hide();
}

double FlyoutForm::launcherHeightTwips() {
    const QWidget* l = launcher();
    return l ? heightTwips(l) : 0;
}

bool FlyoutForm::showsBySubCategory(const QString& category) {
    const QWidget* l = launcher();
    if (!l)
        return false;
    // Every category other than "Links" uses the shortcuts checkbox.
    const QString name = category == QLatin1String("Links") ? QStringLiteral("CheckLinksSubCat")
                                                            : QStringLiteral("CheckShortcutsSubCat");
    const auto* box = l->findChild<QCheckBox*>(name);
    return box && box->isChecked();
}

QString FlyoutForm::subCategoryMode() {
    // Gives the selected category only when its launcher checkbox is checked, and an empty text
    // otherwise.
    for (const QString& category : {QStringLiteral("Links"), QStringLiteral("Shortcuts")})
        if (Module1::SelSubCatCateg == category && showsBySubCategory(category))
            return category;
    return {};
}
