/*
 * Builds the records window and places it for the launcher. The constructor first creates the
 * toolbar strip, then the body controls, each sized and placed in twips. It then wires every
 * signal through guarded handlers, installs the focus filters and key shortcuts, and sets a tab
 * order that follows the layout. Typing into the four text boxes sets boxesEdited_. The records
 * list's before-move hook reads that flag, so a change of record stores the edits first. The
 * destructor takes the filters and the hook back off before the children outlive this object.
 * paintRamps gives the window and toolbar their grey gradients and matches the two hidden picture
 * boxes to the background's last grey.
 */
#include "app/Module1.h"
#include "platform/DoEvents.h"
#include "platform/Twips.h"
#include "windows/common/Forms.h"
#include "windows/common/FramePin.h"
#include "windows/common/GreyRamp.h"
#include "windows/common/Guarded.h"
#include "windows/common/PasswordButton.h"
#include "windows/common/ScreenPlacement.h"
#include "windows/common/TabOrder.h"
#include "windows/common/TwipsGeometry.h"
#include "windows/common/WindowLook.h"
#include "windows/records/Form1.h"
#include "windows/records/Form1Helpers.h"
#include "windows/records/OneTimeCodeBox.h"
#include "windows/records/RecordsList.h"
#include "windows/records/RecordsPictures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>

using namespace form1;
using platform::doEvents;

namespace {

// Pictures come from the ":/records/" resources; "filter" reads ":/records/filter.png". A name
// with no resource gives a null pixmap, so the label shows nothing.
QPixmap picture(const QString& name) {
    return QPixmap(QStringLiteral(":/records/") + name + QStringLiteral(".png"));
}

// Only Base and Text change on a copy of the widget's own palette, so every other role it
// inherited stays as it was.
void whiteBox(QWidget* w) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, QColor(0x40, 0x40, 0x40));
    w->setPalette(pal);
}

// The combo is editable so a description can be typed. The uniform item sizes let a long list skip
// measuring each row.
QComboBox* dropDownCombo(QWidget* parent, const QString& name) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setEditable(true);
    // Typing never adds an entry: the list mirrors a recordset.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMaxVisibleItems(20);
    if (auto* view = qobject_cast<QListView*>(combo->view()))
        view->setUniformItemSizes(true);
    whiteBox(combo);
    return combo;
}

// Labels are a fixed 255 twips high. fitCaption runs after the geometry is set, so it works from
// that box.
QLabel* label(QWidget* parent, const QString& name, const QString& caption, double left, double top,
              double width) {
    auto* l = new QLabel(caption, parent);
    l->setObjectName(name);
    l->setFont(look::arial(9));
    setGeometryTwips(l, left, top, width, 255);
    look::fitCaption(l);
    return l;
}

// An empty picture name leaves the label blank, as ImageIcon starts. An empty tip leaves the
// normal cursor as well as no tooltip, so only pictures with a tip look clickable.
ClickLabel* image(QWidget* parent, const QString& name, const QString& pictureName, const QString& tip) {
    auto* i = new ClickLabel(parent);
    i->setObjectName(name);
    if (!pictureName.isEmpty())
        i->setPixmap(picture(pictureName));
    i->setAlignment(Qt::AlignCenter);
    if (!tip.isEmpty()) {
        i->setToolTip(tip);
        i->setCursor(Qt::PointingHandCursor);
    }
    return i;
}

// The box has no caption, only the filter icon, so its tip also serves as the name read out for
// it.
QCheckBox* filterBox(QWidget* parent, const QString& name, const QString& tip) {
    auto* box = new QCheckBox(parent);
    box->setObjectName(name);
    box->setIcon(QIcon(picture(QStringLiteral("filter"))));
    box->setToolTip(tip);
    box->setAccessibleName(tip);
    return box;
}

QPushButton* button(QWidget* parent, const QString& name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

} // namespace

// Outside any namespace, as the resource system asks.
Form1::Form1()
    : ImageAcctsEdit(QStringLiteral("ImageAcctsEdit"), new ClickLabel),
      LabelTitle(QStringLiteral("LabelTitle"), new QLabel), records_(new RecordsList(this)) {
    // Runs before buildToolbar and buildBody, whose picture() calls read the ":/records/"
    // resources.
    initRecordsPictures();
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral(" Pelmora Express"));
    setFont(look::arial(8.25));
    look::setBackground(this, look::DialogGrey);
    setAutoFillBackground(true);
    // The client area is sized in twips and then frozen at that pixel size, which keeps the twip
    // layout below in place.
    resizeTwips(this, ClientWidth, ClientHeight);
    setFixedSize(size());
    setMouseTracking(true);

    // Every later connect and filter dereferences widgets these two create, so they must come
    // first.
    buildToolbar();
    buildBody();

    // The description list shows the records' entries; a change of record first stores what was typed
    // into the boxes since they were last stored.
    ComboDescription->setModel(records_);
    // The index is cleared before the edit text is set: setting an index would replace the text
    // with that entry's. "Select" then shows with no record chosen.
    ComboDescription->setCurrentIndex(-1);
    ComboDescription->setEditText(QStringLiteral("Select"));
    // The hook stores only when a box was typed into since the last store, so moving between
    // untouched records writes nothing.
    records_->setBeforeMove([this] {
        if (boxesEdited_)
            PSaveAcctFlds();
    });
    // These filters see the boxes' focus changes; the destructor removes exactly this set again.
    for (QWidget* w : {static_cast<QWidget*>(TextLink), static_cast<QWidget*>(TextUserID),
                       static_cast<QWidget*>(TextPwd), static_cast<QWidget*>(TextNotes)})
        w->installEventFilter(this);
    ComboDescription->installEventFilter(this);
    // Any text change in a box marks the record as edited for the before-move hook and for Go.
    for (QLineEdit* t : {TextLink, TextUserID, TextPwd})
        connect(t, &QLineEdit::textChanged, this, handlers::guarded([this] { boxesEdited_ = true; }));
    connect(TextNotes, &QPlainTextEdit::textChanged, this,
            handlers::guarded([this] { boxesEdited_ = true; }));
    // The code follows the notes shown, also as they are typed.
    connect(TextNotes, &QPlainTextEdit::textChanged, this,
            handlers::guarded([this] { OtpBox->setNotes(TextNotes->toPlainText()); }));

    ImageAcctsEdit.connect(&ClickLabel::clicked, handlers::guarded(this, &Form1::ImageAcctsEdit_Click));
    connect(ImageAttach, &ClickLabel::clicked, this, handlers::guarded(this, &Form1::ImageAttach_Click));
    connect(ImageUsrID, &ClickLabel::clicked, this, handlers::guarded(this, &Form1::ImageUsrID_Click));
    connect(ImageIcon, &ClickLabel::clicked, this, handlers::guarded(this, &Form1::ImageIcon_Click));
    // Every fill of the list lays out the flyout it was asked for, from the same entries.
    connect(records_, &QAbstractItemModel::modelReset, this, handlers::guarded(this, &Form1::layFlyoutItems));
    connect(ImageCopyPwd, &ClickLabel::clicked, this, handlers::guarded(this, &Form1::ImageCopyPwd_Click));
    connect(ComboDescription, &QComboBox::activated, this,
            handlers::guarded(this, &Form1::ComboDescription_Click));
    connect(ComboCategory, &QComboBox::activated, this, handlers::guarded(this, &Form1::ComboCategory_Click));
    connect(ComboSubCategory, &QComboBox::activated, this,
            handlers::guarded(this, &Form1::ComboSubCategory_Click));
    connect(ComboSubCategoryEdit, &QComboBox::activated, this,
            handlers::guarded(this, &Form1::ComboSubCategoryEdit_Click));
    connect(CommandEditSC, &QPushButton::clicked, this, handlers::guarded(this, &Form1::CommandEditSC_Click));
    connect(CommandSubCatExit, &QPushButton::clicked, this,
            handlers::guarded(this, &Form1::CommandSubCatExit_Click));
    connect(CommandSubCatAdd, &QPushButton::clicked, this,
            handlers::guarded(this, &Form1::CommandSubCatAdd_Click));
    connect(CommandSubCatDel, &QPushButton::clicked, this,
            handlers::guarded(this, &Form1::CommandSubCatDel_Click));
    connect(CheckFilterCat, &QCheckBox::clicked, this, handlers::guarded(this, &Form1::CheckFilterCat_Click));
    connect(CheckFilterSubCat, &QCheckBox::clicked, this,
            handlers::guarded(this, &Form1::CheckFilterSubCat_Click));
    connect(TextSearch, &QLineEdit::textChanged, this, handlers::guarded(this, &Form1::TextSearch_Change));
    connect(ImageMoveNext, &ClickLabel::clicked, this, handlers::guarded(this, &Form1::ImageMoveNext_Click));
    // Only the pointer position is passed on; the buttons and modifiers are dropped.
    connect(picToolBar, &ClickLabel::mouseMove, this,
            handlers::guarded([this](Qt::MouseButtons, Qt::KeyboardModifiers, double x, double y) {
                picToolBar_MouseMove(x, y);
            }));
    // The login handlers need ImageLogin, ImageGo, ImageExplore, CheckSubmit, Timer1 and TextLink,
    // which all exist by now.
    connectLoginHandlers();
    addKeys();
    // Runs last so the order covers every control created above, starting at the description list.
    taborder::followLayout(this, ComboDescription);
}

void Form1::addKeys() {
    // Each key goes the way of its picture (the password as a secret), only while the picture is
    // there to be clicked.
    const auto keyFor = [this](ClickLabel* picture, const QKeySequence& keys) {
        // The picture is told its keys, and the shortcut clicks it only when the picture is
        // visible and enabled. So a hidden or disabled picture leaves the key doing nothing.
        picture->setKeys(keys);
        auto* shortcut = new QShortcut(keys, this);
        // The connection's context is the picture, so the lambda's captured pointer is never used
        // after that picture is gone.
        connect(shortcut, &QShortcut::activated, picture, [picture] {
            if (picture->isVisible() && picture->isEnabled())
                picture->click();
        });
    };
    // Ctrl+G is Go, Ctrl+Shift+U copies the user ID, and Ctrl+Shift+P copies the password.
    keyFor(ImageLogin, QKeySequence(Qt::CTRL | Qt::Key_G));
    keyFor(ImageUsrID, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U));
    keyFor(ImageCopyPwd, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    // Esc closes the window as its close box does: what was typed is stored first.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this,
            handlers::guarded([this] { unloadForm(vbFormControlMenu); }));
}

Form1::~Form1() {
    // Children go after this object; their last focus changes must not reach its handlers.
    for (QWidget* w : {static_cast<QWidget*>(TextLink), static_cast<QWidget*>(TextUserID),
                       static_cast<QWidget*>(TextPwd), static_cast<QWidget*>(TextNotes)})
        w->removeEventFilter(this);
    ComboDescription->removeEventFilter(this);
    // An empty hook means a record move during teardown no longer calls PSaveAcctFlds on a window
    // being destroyed.
    records_->setBeforeMove({});
}

void Form1::buildToolbar() {
    // The strip is 420 twips high across the full client width; paintRamps paints its own ramp
    // over those 420 twips.
    picToolBar = new ClickLabel(this);
    picToolBar->setObjectName(QStringLiteral("picToolBar"));
    picToolBar->setMouseTracking(true);
    setGeometryTwips(picToolBar, 0, 0, ClientWidth, 420);

    // Element 0 exists from the constructor's initializer list without a parent, so it is moved
    // onto the toolbar here before elements 1 and 2 are loaded.
    ClickLabel* first = ImageAcctsEdit[0];
    first->setParent(picToolBar);
    first->setAlignment(Qt::AlignCenter);
    first->setCursor(Qt::PointingHandCursor);
    setGeometryTwips(first, 105, 60, 300, 300);
    ImageAcctsEdit.load(1);
    ImageAcctsEdit.load(2);
    const QStringList tips = {QStringLiteral("New"), QStringLiteral("Delete"), QStringLiteral("Rename")};
    const QStringList pictures = {QStringLiteral("new"), QStringLiteral("delete"), QStringLiteral("rename")};
    for (int i = 0; i < 3; ++i) {
        ClickLabel* e = ImageAcctsEdit[i];
        e->setPixmap(picture(pictures[i]));
        e->setToolTip(tips[i]);
        // The pictures sit 390 twips apart: New at 105, Delete at 495 and Rename at 885.
        // ImageAttach then takes the next slot, at 1275.
        moveTwips(e, 105 + 390 * i, 60);
        e->show();
    }

    ImageAttach = image(picToolBar, QStringLiteral("ImageAttach"), QStringLiteral("attach"),
                        QStringLiteral("View / Link to Form Fill Set"));
    setGeometryTwips(ImageAttach, 1275, 60, 300, 300);

    // The search box, Find Next and Open Link start hidden on the toolbar; the first 300-twip
    // picture sits at SearchLeft and the other two at 3240 and 3570.
    TextSearch = new QLineEdit(picToolBar);
    TextSearch->setObjectName(QStringLiteral("TextSearch"));
    TextSearch->setToolTip(QStringLiteral("Enter Text to search"));
    TextSearch->setAccessibleName(QStringLiteral("Enter Text to search"));
    whiteBox(TextSearch);
    setGeometryTwips(TextSearch, SearchLeft, 60, 1500, 300);
    TextSearch->hide();

    ImageMoveNext = image(picToolBar, QStringLiteral("ImageMoveNext"), QStringLiteral("findnext"),
                          QStringLiteral("Find Next"));
    setGeometryTwips(ImageMoveNext, 3240, 60, 300, 300);
    ImageMoveNext->hide();

    ImageGo =
        image(picToolBar, QStringLiteral("ImageGo"), QStringLiteral("openlink"), QStringLiteral("Open Link"));
    setGeometryTwips(ImageGo, 3570, 60, 300, 300);
    ImageGo->hide();
}

void Form1::buildBody() {
    QLabel* title = LabelTitle[0];
    title->setParent(this);
    title->setText(QStringLiteral("Accounts     Links     Shortcuts"));
    title->setAlignment(Qt::AlignCenter);
    title->setFont(look::arial(9));
    setGeometryTwips(title, 0, 495, ClientWidth, 255);
    title->show();
    LabelTitle.load(1); // a hidden copy

    Label4 = label(this, QStringLiteral("Label4"), QStringLiteral("Descrip"), 105, 900, 780);
    ComboDescription = dropDownCombo(this, QStringLiteral("ComboDescription"));
    setGeometryTwips(ComboDescription, 900, 855, 2895, 330);

    Label9 = label(this, QStringLiteral("Label9"), QStringLiteral("Category"), 105, 1320, 780);
    ComboCategory = dropDownCombo(this, QStringLiteral("ComboCategory"));
    // setComboText with an empty text clears both the index and the typed text, so no category is
    // chosen at start.
    ComboCategory->addItems({Accounts, Links, Shortcuts, Notes});
    setComboText(ComboCategory, {});
    setGeometryTwips(ComboCategory, 900, 1275, 2340, 330);
    CheckFilterCat =
        filterBox(this, QStringLiteral("CheckFilterCat"), QStringLiteral("Filter Records by Category"));
    setGeometryTwips(CheckFilterCat, 3285, 1275, 600, 330);

    Label10 = label(this, QStringLiteral("Label10"), QStringLiteral("SubCat"), 105, 1740, 780);
    ComboSubCategory = dropDownCombo(this, QStringLiteral("ComboSubCategory"));
    setGeometryTwips(ComboSubCategory, 900, 1695, 2340, 330);
    CheckFilterSubCat =
        filterBox(this, QStringLiteral("CheckFilterSubCat"), QStringLiteral("Filter Records by SubCategory"));
    setGeometryTwips(CheckFilterSubCat, 3285, 1695, 600, 330);

    // The box is not editable and has exactly ComboSubCategory's geometry, 900,1695 at 2340 by
    // 330. It is hidden so it can take that place while the sub-category list is being edited.
    ComboSubCategoryEdit = new QComboBox(this);
    ComboSubCategoryEdit->setObjectName(QStringLiteral("ComboSubCategoryEdit"));
    ComboSubCategoryEdit->setAccessibleName(QStringLiteral("SubCat"));
    ComboSubCategoryEdit->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    whiteBox(ComboSubCategoryEdit);
    setGeometryTwips(ComboSubCategoryEdit, 900, 1695, 2340, 330);
    ComboSubCategoryEdit->hide();

    // Edit List starts at the same spot as Add. Add, Del and Exit follow 675 twips apart, at 900,
    // 1575 and 2250, and start hidden.
    CommandEditSC = button(this, QStringLiteral("CommandEditSC"), QStringLiteral("Edit List"));
    setGeometryTwips(CommandEditSC, 900, 2100, 945, 315);
    CommandSubCatAdd = button(this, QStringLiteral("CommandSubCatAdd"), QStringLiteral("Add"));
    setGeometryTwips(CommandSubCatAdd, 900, 2100, 630, 315);
    CommandSubCatDel = button(this, QStringLiteral("CommandSubCatDel"), QStringLiteral("Del"));
    setGeometryTwips(CommandSubCatDel, 1575, 2100, 630, 315);
    CommandSubCatExit = button(this, QStringLiteral("CommandSubCatExit"), QStringLiteral("Exit"));
    setGeometryTwips(CommandSubCatExit, 2250, 2100, 630, 315);
    for (QWidget* w : {CommandSubCatAdd, CommandSubCatDel, CommandSubCatExit})
        w->hide();

    ImageLogin = image(this, QStringLiteral("ImageLogin"), QStringLiteral("go"), QStringLiteral("Go"));
    setGeometryTwips(ImageLogin, 120, 2520, 420, 390);
    CheckSubmit = new QCheckBox(QStringLiteral("Auto Submit"), this);
    CheckSubmit->setObjectName(QStringLiteral("CheckSubmit"));
    setGeometryTwips(CheckSubmit, 900, 2580, 1500, 285);
    ImageExplore =
        image(this, QStringLiteral("ImageExplore"), QStringLiteral("explore"),
              QStringLiteral("Explore [Enter or Paste Links, or Drag and Drop Files or Folders into Link "
                             "Text Box]"));
    setGeometryTwips(ImageExplore, 2880, 2565, 330, 330);
    // ImageIcon has neither picture nor tip, so it gets an accessible name here. ImageAccounts,
    // ImageLinks and ImageNotes are later stacked hidden at its same 3375,2565 spot.
    ImageIcon = image(this, QStringLiteral("ImageIcon"), {}, {});
    ImageIcon->setAccessibleName(QStringLiteral("Copy Link to Clipboard"));
    setGeometryTwips(ImageIcon, 3375, 2565, 330, 330);

    Label3 = label(this, QStringLiteral("Label3"), QStringLiteral("Link"), 120, 3060, 600);
    TextLink = new QLineEdit(this);
    TextLink->setObjectName(QStringLiteral("TextLink"));
    setGeometryTwips(TextLink, 900, 3015, 2895, 330);

    Label2 = label(this, QStringLiteral("Label2"), QStringLiteral("ID"), 120, 3480, 330);
    ImageUsrID = image(this, QStringLiteral("ImageUsrID"), QStringLiteral("copy"),
                       QStringLiteral("Copy UserID to Clipboard"));
    setGeometryTwips(ImageUsrID, 585, 3450, 270, 300);
    TextUserID = new QLineEdit(this);
    TextUserID->setObjectName(QStringLiteral("TextUserID"));
    setGeometryTwips(TextUserID, 900, 3435, 2895, 330);

    Label1 = label(this, QStringLiteral("Label1"), QStringLiteral("Pwd"), 120, 3900, 360);
    ImageCopyPwd = image(this, QStringLiteral("ImageCopyPwd"), QStringLiteral("copy"),
                         QStringLiteral("Copy Pwd to Clipboard"));
    setGeometryTwips(ImageCopyPwd, 585, 3870, 270, 300);
    TextPwd = new QLineEdit(this);
    TextPwd->setObjectName(QStringLiteral("TextPwd"));
    TextPwd->setEchoMode(QLineEdit::Password);
    // Character 42 is the asterisk, so the masked password shows asterisks.
    TextPwd->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    // The box is 2565 twips wide against the others' 2895, so it ends at 3465. The 315-twip button
    // at 3480 then ends at 3795, where the other boxes end.
    setGeometryTwips(TextPwd, 900, 3855, 2565, 330);
    // Beside the password box, which leaves it room: a new password, with its rule on the button's menu.
    setGeometryTwips(new PasswordButton(TextPwd, this), 3480, 3855, 315, 330);
    OtpBox = new OneTimeCodeBox(TextPwd, this);

    Label6 = label(this, QStringLiteral("Label6"), QStringLiteral("Notes"), 120, 4320, 600);
    TextNotes = new QPlainTextEdit(this);
    TextNotes->setObjectName(QStringLiteral("TextNotes"));
    TextNotes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves focus out of the notes instead of typing a tab, keeping the tab order usable.
    TextNotes->setTabChangesFocus(true);
    setGeometryTwips(TextNotes, 900, 4275, 2895, 630);

    for (QWidget* w : {static_cast<QWidget*>(TextLink), static_cast<QWidget*>(TextUserID),
                       static_cast<QWidget*>(TextPwd), static_cast<QWidget*>(TextNotes)})
        whiteBox(w);
    // Text boxes and lists are read out by their labels.
    const QList<QPair<QLabel*, QWidget*>> buddies = {
        {Label4, ComboDescription}, {Label9, ComboCategory}, {Label10, ComboSubCategory}, {Label3, TextLink},
        {Label2, TextUserID},       {Label1, TextPwd},       {Label6, TextNotes}};
    for (const auto& [l, w] : buddies) {
        l->setBuddy(w);
        // Each control is read out by its label's caption; the password box, for example, becomes
        // "Pwd".
        w->setAccessibleName(l->text());
    }

    LabelButtom = new QLabel(this);
    LabelButtom->setObjectName(QStringLiteral("LabelButtom"));
    LabelButtom->setAlignment(Qt::AlignCenter);
    LabelButtom->setFont(look::arial(9));
    QPalette lp = LabelButtom->palette();
    lp.setColor(QPalette::WindowText, QColor(0x51, 0x51, 0x7D));
    LabelButtom->setPalette(lp);
    setGeometryTwips(LabelButtom, 0, 4950, ClientWidth, 255);

    ImageAccounts = image(this, QStringLiteral("ImageAccounts"), QStringLiteral("accounts"), {});
    ImageLinks = image(this, QStringLiteral("ImageLinks"), QStringLiteral("links"), {});
    ImageNotes = image(this, QStringLiteral("ImageNotes"), QStringLiteral("notes"), {});
    for (ClickLabel* i : {ImageAccounts, ImageLinks, ImageNotes}) {
        setGeometryTwips(i, 3375, 2565, 330, 330);
        i->hide();
    }

    // Both stay hidden. Their background is filled from the Window colour, which paintRamps sets
    // to the last grey of the window's ramp.
    Pic = new QLabel(this);
    Pic->setObjectName(QStringLiteral("Pic"));
    Picture1 = new QLabel(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    for (QLabel* p : {Pic, Picture1}) {
        p->setAutoFillBackground(true);
        setGeometryTwips(p, 0, 0, 300, 300);
        p->hide();
    }

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // A one-second interval; the timer is not started here, only its interval is set.
    Timer1->setInterval(1000);
}

void Form1::paintRamps() {
    GreyRamp::Ramp background;
    background.start = 100;
    background.step = 0.17;
    background.lines = GreyRamp::Lines::Horizontal;
    background.order = GreyRamp::Order::Down;
    // The ramp spans the client height plus the frame height, in twips.
    background.extentTwips = ClientHeight + FrameHeight;
    background.resetAbove = 250;
    GreyRamp::paint(this, background);
    // The ramp's final value is converted to one grey level, used alike for red, green and blue.
    const int g = GreyRamp::toGrey(GreyRamp::endValue(background));
    for (QLabel* p : {Pic, Picture1}) {
        QPalette pal = p->palette();
        pal.setColor(QPalette::Window, QColor(g, g, g));
        p->setPalette(pal);
    }

    GreyRamp::Ramp toolbar;
    toolbar.start = 150;
    toolbar.step = 0.3;
    toolbar.lines = GreyRamp::Lines::Horizontal;
    toolbar.order = GreyRamp::Order::Down;
    toolbar.extentTwips = 420;
    GreyRamp::paint(picToolBar, toolbar);
}

// ---- Placement by the launcher

QRect Form1::rightEdgeFrame(const QMargins& frame) {
    // The same twips-per-pixel value is given for both axes.
    const double tpp = platform::twips::perPixel();
    return placement::outerFrame(placement::screenAreaAtPointer(), tpp, tpp,
                                 QSizeF(ClientWidth, ClientHeight), frame,
                                 placement::Rule{100, placement::Vertical::Centred});
}

Form1* Form1::showAtRightEdge() {
    // The selected category is cleared and any open instance unloaded before a new one is fetched.
    // The events run in between may close it again, in which case null is returned.
    Module1::SelCategory.clear();
    forms::unload<Form1>();
    doEvents();
    // Unloaded by events its load let run (another launcher item), the window stays closed.
    Form1* form = forms::get<Form1>();
    if (!form)
        return nullptr;
    // The stay-on-top flag is set while the window is still hidden, before show, raise and
    // activate bring it forward.
    form->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    FramePin::placeOnce(form, [](const QMargins& frame) { return rightEdgeFrame(frame); });
    form->show();
    form->raise();
    form->activateWindow();
    return form;
}
