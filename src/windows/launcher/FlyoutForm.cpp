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
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <chrono>

using namespace flyoutlayout;
using platform::doEvents;

namespace {

const QColor StripGrey(0xEB, 0xEB, 0xEB);
const QColor ItemText(0x40, 0x40, 0x40);   // &H404040
const QColor HiliteText(0x51, 0x51, 0x7D); // &H7D5151
const QColor LogoBack(0x80, 0x00, 0x00);   // &H000080
const QString ViewEdit = QStringLiteral("View / Edit");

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
    if (from->testAttribute(Qt::WA_SetPalette))
        to->setPalette(from->palette());
    if (from->testAttribute(Qt::WA_SetCursor))
        to->setCursor(from->cursor());
    to->setAutoFillBackground(from->autoFillBackground());
    to->setMouseTracking(from->hasMouseTracking());
    to->setAlignment(from->alignment());
    to->setScaledContents(from->hasScaledContents());
    to->setFrameShape(from->frameShape());
    if (!from->toolTip().isEmpty())
        to->setToolTip(from->toolTip());
    if (!from->pixmap().isNull())
        to->setPixmap(from->pixmap());
}

void prepareIcon(ClickLabel* icon, double left, const QPixmap& picture, const QString& tip) {
    icon->setPixmap(picture);
    icon->setAlignment(Qt::AlignCenter);
    icon->setToolTip(tip);
    icon->setMouseTracking(true);
    setGeometryTwips(icon, left, 0, 240, 240);
    icon->hide();
}

} // namespace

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
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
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
    setGeometryTwips(PictureMenuCont, 0, ArrowUpTop + ArrowUpHeight + 100, Width, StartHeight - 410);
    setGeometryTwips(PictureMenu, 0, 0, Width, StartHeight - 410);
    setGeometryTwips(ShapeForm, 0, 0, 450, StartHeight + 500);
    setGeometryTwips(ShapePictureMenuCont, 0, 0, 450, StartHeight);
    setGeometryTwips(ShapePictureMenu, 0, 0, 450, StartHeight);
    ShapeForm->lower();
    ShapePictureMenuCont->lower();
    ShapePictureMenu->lower();

    ClickLabel* text = Label7[0];
    setTextColour(text, ItemText);
    QPalette bar = text->palette();
    bar.setColor(QPalette::Window, StripGrey);
    text->setPalette(bar);
    text->setMouseTracking(true);
    setGeometryTwips(text, 525, 0, 1800, ItemHeight);
    text->hide();

    prepareIcon(ImageAccounts[0], 80, standard(QStyle::SP_ComputerIcon), ViewEdit);
    prepareIcon(ImageLinks[0], 80, standard(QStyle::SP_DriveNetIcon), ViewEdit);
    prepareIcon(ImageShortcuts[0], 90, standard(QStyle::SP_DirLinkIcon), ViewEdit);
    ImageShortcuts[0]->setScaledContents(true);
    prepareIcon(ImageLinkCateg[0], 75, standard(QStyle::SP_DirIcon), {});
    prepareIcon(ImageSCCateg[0], 60, standard(QStyle::SP_DirClosedIcon), {});

    ClickLabel* arrow = PictureSubCatArrow[0];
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
                                            &ImageLinkCateg, &ImageSCCateg, &PictureSubCatArrow})
        array->setCopy(copyItem);

    Label7.connect(&ClickLabel::clicked, handlers::guarded(this, &FlyoutForm::Label7_Click));
    Label7.connect(&ClickLabel::mouseMove, [this](int index) { Label7_MouseMove(index); });
    for (Icon kind : {Icon::Accounts, Icon::Links, Icon::Shortcuts}) {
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
}

FlyoutForm::~FlyoutForm() = default;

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
    Timer1->start();
}

void FlyoutForm::hideEvent(QHideEvent* event) {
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
    return ImageSCCateg;
}

// ---- Items, as the records window lays them out

ClickLabel* FlyoutForm::layText(int index, const QString& description) {
    ClickLabel* item = Label7.load(index);
    if (!item)
        return nullptr;
    moveTwips(item, leftTwips(item), itemTop(index));
    item->show();
    // A description is shown as it stands: never read as markup (no pictures loaded, no bold).
    item->setTextFormat(Qt::PlainText);
    item->setText(description.left(TextLength));
    item->setAccessibleName(item->text());
    if (index >= descriptions_.size())
        descriptions_.resize(index + 1);
    descriptions_[index] = description;
    return item;
}

ClickLabel* FlyoutForm::layIcon(Icon kind, int index, const QPixmap& picture) {
    ClickLabel* icon = icons(kind).load(index);
    if (!icon)
        return nullptr;
    moveTwips(icon, leftTwips(icon), itemTop(index) + IconOffset);
    // Icons, texts and arrows do not overlap; the strips under them stay at the bottom.
    icon->show();
    if (!picture.isNull())
        icon->setPixmap(picture);
    return icon;
}

ClickLabel* FlyoutForm::laySubCatArrow(int index) {
    ClickLabel* arrow = PictureSubCatArrow.load(index);
    if (!arrow)
        return nullptr;
    moveTwips(arrow, leftTwips(arrow), itemTop(index) + SubCatArrowOffset);
    arrow->show();
    arrow->setAccessibleName(Label7[index] ? Label7[index]->text() + QStringLiteral(" list") : QString());
    return arrow;
}

void FlyoutForm::finishItems(int count) {
    itemCount_ = count;
    descriptions_.resize(count);
    // Items of an earlier, longer pass would lie outside the list; they go out of sight altogether.
    const auto hideFrom = [count](ControlArray<ClickLabel>& array) {
        for (int index : array.indexes())
            if (index >= count)
                array[index]->hide();
    };
    hideFrom(Label7);
    for (Icon kind : {Icon::Accounts, Icon::Links, Icon::Shortcuts, Icon::LinkCateg, Icon::SCCateg})
        hideFrom(icons(kind));
    hideFrom(PictureSubCatArrow);
    if (hilited_ >= count)
        hilited_ = -1;
}

QString FlyoutForm::itemDescription(int index) const {
    return descriptions_.value(index);
}

void FlyoutForm::applySize(const flyoutlayout::Size& s) {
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
}

void FlyoutForm::setHeightTwips(double height) {
    height_ = height;
    setFixedSize(platform::twips::toPixels(Width), platform::twips::toPixels(height));
}

void FlyoutForm::showLogo() {
    PicLogo->show();
    PicLogo->raise();
}

// ---- Opening an entry from its icon

void FlyoutForm::Icon_Click(int index) {
    try {
        // Item i is entry i: the very record the item stands for, also among equal descriptions.
        if (FlyoutSource* records = FlyoutSource::loaded())
            records->showOnEntry(index);
    } catch (const data::DbError& e) {
        MsgBox(e.description());
    }
}

// ---- Highlight

void FlyoutForm::resetHighlight() {
    if (ClickLabel* item = hilited_ >= 0 ? Label7[hilited_] : nullptr) {
        setTextColour(item, ItemText);
        item->setAutoFillBackground(false);
    }
    hilited_ = -1;
}

void FlyoutForm::Label7_MouseMove(int index) {
    ClickLabel* item = Label7[index];
    if (!item || (index == hilited_ && item->autoFillBackground() && bordered_.isEmpty()))
        return;
    resetHighlight();
    for (const auto& [kind, i] : std::as_const(bordered_))
        if (ClickLabel* icon = icons(kind)[i])
            icon->setFrameShape(QFrame::NoFrame);
    bordered_.clear();
    setTextColour(item, HiliteText);
    item->setAutoFillBackground(true);
    hilited_ = index;
}

void FlyoutForm::Icon_MouseMove(Icon kind, int index) {
    // The text keeps its colour but loses its bar.
    if (ClickLabel* item = hilited_ >= 0 ? Label7[hilited_] : nullptr)
        item->setAutoFillBackground(false);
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
    Module1::FlyoutMoveTime = now();
    ClickLabel* first = PictureSubCatArrow[0];
    if (first && !first->isHidden() && x <= leftTwips(first) - 100) {
        showSubCatArrows();
        doEvents();
    }
}

void FlyoutForm::showSubCatArrows() {
    for (int index : PictureSubCatArrow.indexes())
        if (index < itemCount_)
            PictureSubCatArrow[index]->show();
}

// ---- Scrolling

double FlyoutForm::listTop() const {
    return topTwips(PictureMenu);
}

double FlyoutForm::listReach() const {
    return reach(heightTwips(PictureMenu), heightTwips(PictureMenuCont));
}

void FlyoutForm::showArrowsFor(double top) {
    // An arrow shows while there is more of the list its way, so neither end is ever passed.
    PictureArrowUp->setVisible(top < 0);
    PictureArrowDown->setVisible(top > -listReach());
}

void FlyoutForm::moveList(double top) {
    moveTwips(PictureMenu, 0, top);
    PictureMenu->repaint();
}

void FlyoutForm::scrollStep(bool towardsStart) {
    const Scroll s = scrolled(listTop(), towardsStart ? ScrollStep : -ScrollStep, listReach());
    moveList(s.top);
    showArrowsFor(s.top);
}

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
    if (!arrow || arrow->isHidden() || !isVisible() ||
        !arrow->rect().contains(arrow->mapFromGlobal(pointer()))) {
        hover_->stop();
        return;
    }
    scrollStep(arrow == PictureArrowUp);
}

void FlyoutForm::jumpTo(bool start) {
    const double top = start ? 0 : -listReach();
    moveList(top);
    showArrowsFor(top);
}

// ---- Placement

namespace {
QRect screenArea(const QWidget* w) {
    const QScreen* screen = w ? w->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}
} // namespace

void FlyoutForm::placeLeftOf(const QWidget* owner, double heightTwips) {
    using platform::twips::fromPixels;
    using platform::twips::toPixels;
    setHeightTwips(heightTwips);
    const QRect area = screenArea(owner);
    const double ownerLeft = owner ? fromPixels(owner->frameGeometry().x()) : fromPixels(area.right());
    move(toPixels(leftOf(ownerLeft, Width)),
         area.y() + toPixels(above(fromPixels(area.height()), heightTwips)));
}

void FlyoutForm::placeFilled() {
    using platform::twips::fromPixels;
    using platform::twips::toPixels;
    const QWidget* owner = launcher();
    const QRect area = screenArea(owner ? owner : this);
    const double height = height_;
    if (owner && launcherHeightTwips() > height)
        move(x(), owner->frameGeometry().y());
    else
        move(x(), area.y() + toPixels(above(fromPixels(area.height()), height)));
}

// ---- The pointer, the clock and the launcher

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
    const QString name = category == QLatin1String("Links") ? QStringLiteral("CheckLinksSubCat")
                                                            : QStringLiteral("CheckShortcutsSubCat");
    const auto* box = l->findChild<QCheckBox*>(name);
    return box && box->isChecked();
}

QString FlyoutForm::subCategoryMode() {
    for (const QString& category : {QStringLiteral("Links"), QStringLiteral("Shortcuts")})
        if (Module1::SelSubCatCateg == category && showsBySubCategory(category))
            return category;
    return {};
}
