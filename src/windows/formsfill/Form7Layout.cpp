/*
 * Builds the window's widgets at fixed twip positions, wires their signals to the handlers and
 * paints its grey ramps. The constructor registers the pictures, fixes the window size, then
 * builds toolbar, body, labels panel and message panel in that order, so the two panels, made
 * last, lie above the body; only then are signals connected, each handler wrapped by guarded.
 * Control arrays get element 0 in the initialiser list; the build steps style that element before
 * load() copies it, then place and show each copy.
 */
#include "platform/Twips.h"
#include "windows/common/GreyRamp.h"
#include "windows/common/Guarded.h"
#include "windows/common/TabOrder.h"
#include "windows/common/TwipsGeometry.h"
#include "windows/common/WindowLook.h"
#include "windows/formsfill/Form7.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

const QColor LightGrey(235, 235, 235);
const QString NoSetText = QStringLiteral("Click New to Add New Set");
const QString CopyTip = QStringLiteral("Copy to Clipboard");

// Pictures come from the compiled-in resource under :/formsfill/; a name with no file gives a null
// pixmap, so the control shows no picture.
QPixmap picture(const QString& name) {
    return QPixmap(QStringLiteral(":/formsfill/") + name + QStringLiteral(".png"));
}

// A clickable picture with a hand cursor and a tip; callers place and size it.
ClickLabel* image(QWidget* parent, const QString& name, const QString& pictureName, const QString& tip) {
    auto* i = new ClickLabel(parent);
    i->setObjectName(name);
    i->setPixmap(picture(pictureName));
    i->setAlignment(Qt::AlignCenter);
    i->setToolTip(tip);
    i->setCursor(Qt::PointingHandCursor);
    return i;
}

// A push button showing a picture, its tip doubling as its accessible name.
QPushButton* graphicalButton(QWidget* parent, const QString& name, const QString& pictureName,
                             const QString& tip) {
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    b->setIcon(QIcon(picture(pictureName)));
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    return b;
}

// A handler of a control array's elements (the element's index first, the signal's arguments ignored),
// its errors kept as guarded() keeps them.
template <class F> auto guardedElement(F handler) {
    // The pack absorbs extra signal arguments such as the checked flag of QPushButton::clicked;
    // the guarded wrapper is made anew on each call.
    return [handler](int index, auto&&...) { handlers::guarded(handler)(index); };
}

void paintBase(QWidget* w, const QColor& colour) {
    // Both roles are set: edit boxes fill their text area with Base, while frames and labels that
    // fill their background use Window.
    QPalette p = w->palette();
    p.setColor(QPalette::Base, colour);
    p.setColor(QPalette::Window, colour);
    w->setPalette(p);
}

} // namespace

// Outside any namespace, as the resource system asks.
static void initPictures() {
    Q_INIT_RESOURCE(formsfill);
}

Form7::Form7()
    : ImageRecEdit(QStringLiteral("ImageRecEdit"), new ClickLabel),
      TextLabelFieldF(QStringLiteral("TextLabelFieldF"), new QLineEdit),
      TextFieldF(QStringLiteral("TextFieldF"), new QPlainTextEdit),
      CommandCopyToClipB(QStringLiteral("CommandCopyToClipB"), new QPushButton),
      ImageLblsListEdit(QStringLiteral("ImageLblsListEdit"), new ClickLabel) {
    // Registers the resource before any build step loads a picture.
    initPictures();
    // A tool window with caption and close button only; the customise hint drops the other title
    // buttons.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Forms Fill & Info"));
    setFont(look::arial(8.25));
    look::setBackground(this, Qt::white);
    setAutoFillBackground(true);
    resizeTwips(this, ClientWidth, ClientHeight);
    // Locked at the pixel size of 4425 by 6720 twips, so the fixed twip layout below never has to
    // reflow.
    setFixedSize(size());
    // Mouse moves reach mouseMoveEvent even with no button held.
    setMouseTracking(true);

    buildToolbar();
    buildBody();
    buildLabelsPanel();
    buildMessagePanel();

    using handlers::guarded;
    // Each element of the New, Delete, Refresh strip reports its index: 0, 1 or 2.
    ImageRecEdit.connect(&ClickLabel::clicked,
                         guardedElement([this](int index) { ImageRecEdit_Click(index); }));
    connect(ImageRename, &ClickLabel::clicked, this, guarded(this, &Form7::ImageRename_Click));
    connect(ImageMenu, &ClickLabel::clicked, this, guarded(this, &Form7::ImageMenu_Click));
    connect(ImageAttchToAcct, &ClickLabel::clicked, this, guarded(this, &Form7::ImageAttchToAcct_Click));
    connect(ImageMoveNext, &ClickLabel::clicked, this, guarded(this, &Form7::ImageMoveNext_Click));
    connect(TextSearch, &QLineEdit::textChanged, this, guarded(this, &Form7::TextSearch_Change));
    // activated fires only on a choice made by the user, not when code sets the index or text.
    connect(ComboTitle, &QComboBox::activated, this, guarded(this, &Form7::ComboTitle_Click));
    CommandCopyToClipB.connect(&QPushButton::clicked,
                               guardedElement([this](int index) { CommandCopyToClipB_Click(index); }));
    // Every keystroke in the pop-up reaches the label box beneath it.
    connect(ComboPopLblList, &QComboBox::editTextChanged, this,
            guarded(this, &Form7::ComboPopLblList_Change));
    connect(ComboPopLblList, &QComboBox::activated, this, guarded([this] {
                // With no sets there is no row to store labels in, so only the box changes.
                ComboPopLblList_Change();
                // A label picked from the list is stored at once, not only when a label box is next left.
                if (hasSets())
                    PSaveLbls();
            }));
    connect(CmdRemCancel, &QPushButton::clicked, this, guarded(this, &Form7::CmdRemCancel_Click));
    ImageLblsListEdit.connect(&ClickLabel::clicked,
                              guardedElement([this](int index) { ImageLblsListEdit_Click(index); }));
    connect(CommandMsgClose, &QPushButton::clicked, this, guarded(this, &Form7::CommandMsgClose_Click));
    // The help caption and the help picture open the same help.
    connect(Label2, &ClickLabel::clicked, this, guarded(this, &Form7::ImageHelp_Click));
    connect(ImageHelp, &ClickLabel::clicked, this, guarded(this, &Form7::ImageHelp_Click));
    connect(picToolBar, &ClickLabel::mouseMove, this,
            guarded([this](Qt::MouseButtons, Qt::KeyboardModifiers, double x, double y) {
                picToolBar_MouseMove(x, y);
            }));
    taborder::followLayout(this, ComboTitle);
}

Form7::~Form7() {
    // Children go after this object; their last focus changes must not reach its handlers.
    for (int i = InfoSets::FirstIndex; i <= InfoSets::LastIndex; ++i) {
        if (QLineEdit* l = TextLabelFieldF[i])
            l->removeEventFilter(this);
        if (QPlainTextEdit* t = TextFieldF[i])
            t->removeEventFilter(this);
    }
    ComboPopLblList->removeEventFilter(this);
    ComboTitle->removeEventFilter(this);
}

void Form7::buildToolbar() {
    picToolBar = new ClickLabel(this);
    picToolBar->setObjectName(QStringLiteral("picToolBar"));
    // Tracking lets moves over the toolbar report positions with no button held.
    picToolBar->setMouseTracking(true);
    // The toolbar is 420 twips high; its 300-twip pictures sit 60 from the top, leaving 60 below.
    setGeometryTwips(picToolBar, 0, 0, ClientWidth, 420);

    ClickLabel* first = ImageRecEdit[0];
    // Styled before load() so elements 1 and 2 copy its parent, alignment, cursor and size.
    first->setParent(picToolBar);
    first->setAlignment(Qt::AlignCenter);
    first->setCursor(Qt::PointingHandCursor);
    setGeometryTwips(first, 105, 60, 300, 300);
    ImageRecEdit.load(1);
    ImageRecEdit.load(2);
    const QStringList tips = {QStringLiteral("New"), QStringLiteral("Delete"), QStringLiteral("Refresh")};
    const QStringList pictures = {QStringLiteral("new"), QStringLiteral("delete"), QStringLiteral("refresh")};
    for (int i = 0; i < 3; ++i) {
        ClickLabel* e = ImageRecEdit[i];
        e->setPixmap(picture(pictures[i]));
        e->setToolTip(tips[i]);
        // 390 twips apart: left edges 105, 495 and 885; the next pictures keep the spacing at 1275
        // and 1665.
        moveTwips(e, 105 + 390 * i, 60);
        e->show();
    }

    ImageMenu = image(picToolBar, QStringLiteral("ImageMenu"), QStringLiteral("labels"),
                      QStringLiteral("Edit Labels List"));
    setGeometryTwips(ImageMenu, 1275, 60, 300, 300);
    ImageAttchToAcct = image(picToolBar, QStringLiteral("ImageAttchToAcct"), QStringLiteral("attach"),
                             QStringLiteral("Link Current Set to Current Pelmora Record"));
    setGeometryTwips(ImageAttchToAcct, 1665, 60, 300, 300);
    // Starts hidden, like the search box and Find Next below; link mode shows the linking button.
    ImageAttchToAcct->hide();

    TextSearch = new QLineEdit(picToolBar);
    TextSearch->setObjectName(QStringLiteral("TextSearch"));
    TextSearch->setToolTip(QStringLiteral("Enter Text to search"));
    TextSearch->setAccessibleName(QStringLiteral("Enter Text to search"));
    paintBase(TextSearch, Qt::white);
    // From SearchLeft (2130) and 1800 wide, it ends at 3930, just before Find Next at 4005.
    setGeometryTwips(TextSearch, SearchLeft, 60, 1800, 300);
    TextSearch->hide();

    ImageMoveNext = image(picToolBar, QStringLiteral("ImageMoveNext"), QStringLiteral("findnext"),
                          QStringLiteral("Find Next"));
    setGeometryTwips(ImageMoveNext, 4005, 60, 300, 300);
    ImageMoveNext->hide();
}

void Form7::buildBody() {
    LabelTitle = new QLabel(QStringLiteral("Title"), this);
    LabelTitle->setObjectName(QStringLiteral("LabelTitle"));
    LabelTitle->setFont(look::arial(9));
    setGeometryTwips(LabelTitle, 105, 540, 480, 255);

    ComboTitle = new QComboBox(this);
    ComboTitle->setObjectName(QStringLiteral("ComboTitle"));
    ComboTitle->setEditable(true);
    // Typing never adds an entry: the list mirrors the sets.
    ComboTitle->setInsertPolicy(QComboBox::NoInsert);
    ComboTitle->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ComboTitle->setMaxVisibleItems(20);
    // The prompt shown while no set exists.
    ComboTitle->setEditText(NoSetText);
    paintBase(ComboTitle, Qt::white);
    setGeometryTwips(ComboTitle, 600, 495, 3345, 330);
    LabelTitle->setBuddy(ComboTitle);
    ComboTitle->setAccessibleName(LabelTitle->text());
    ComboTitle->lineEdit()->setAccessibleName(LabelTitle->text());
    // Its events pass through eventFilter, as do those of the label and value boxes and the
    // pop-up.
    ComboTitle->installEventFilter(this);

    ImageRename =
        image(this, QStringLiteral("ImageRename"), QStringLiteral("rename"), QStringLiteral("Rename"));
    setGeometryTwips(ImageRename, 4035, 510, 300, 300);

    TextID = new QLineEdit(this);
    TextID->setObjectName(QStringLiteral("TextID"));
    TextID->setAccessibleName(QStringLiteral("ID"));
    TextID->setEnabled(false);
    // Never shown and never editable.
    TextID->hide();

    // Element 0 of each row array is the pattern the rows are copied from; it is never shown.
    QLineEdit* label0 = TextLabelFieldF[0];
    label0->setParent(this);
    label0->setFrame(false);
    paintBase(label0, LightGrey);
    // Frameless and grey with an arrow cursor, a label box looks like a caption rather than an
    // edit.
    label0->setCursor(Qt::ArrowCursor);
    // Copies take this 1280 by 285 size; the loop moves each one to its row.
    setGeometryTwips(label0, 105, rowTop(2), 1280, 285);
    label0->hide();

    QPlainTextEdit* value0 = TextFieldF[0];
    value0->setParent(this);
    value0->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    value0->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab leaves the value box instead of inserting a tab character.
    value0->setTabChangesFocus(true);
    paintBase(value0, Qt::white);
    // Value boxes start at 1500 and are 2500 wide, ending at 4000 before the copy buttons at 4065.
    setGeometryTwips(value0, 1500, rowTop(2), 2500, 285);
    value0->hide();

    QPushButton* copy0 = CommandCopyToClipB[0];
    copy0->setParent(this);
    copy0->setIcon(QIcon(picture(QStringLiteral("copy"))));
    copy0->setToolTip(CopyTip);
    copy0->setAccessibleName(CopyTip);
    setGeometryTwips(copy0, 4065, rowTop(2), 300, 285);
    copy0->hide();

    const QStringList designLabels = {
        QStringLiteral("First Name"),  QStringLiteral("Last Name"), QStringLiteral("Address1"),
        QStringLiteral("Address2"),    QStringLiteral("City"),      QStringLiteral("State/Provice"),
        QStringLiteral("Postal Code"), QStringLiteral("Country"),   QStringLiteral("Home Phone")};
    // Rows follow rowTop: index 2 at 945, each next 360 lower up to 15 at 5625, then 345 apart, so
    // 16 at 5970 and 17 at 6315, ending at 6600 inside the 6720-twip height.
    for (int i = InfoSets::FirstIndex; i <= InfoSets::LastIndex; ++i) {
        QLineEdit* label = TextLabelFieldF.load(i);
        QPlainTextEdit* value = TextFieldF.load(i);
        QPushButton* copy = CommandCopyToClipB.load(i);
        moveTwips(label, 105, rowTop(i));
        moveTwips(value, 1500, rowTop(i));
        moveTwips(copy, 4065, rowTop(i));
        // Named by position from 1, so index 2 is Label 1.
        label->setAccessibleName(QStringLiteral("Label ") + QString::number(i - 1));
        // The nine design labels fill the first nine rows; the others start empty.
        if (i - InfoSets::FirstIndex < designLabels.size())
            label->setText(designLabels[i - InfoSets::FirstIndex]);
        // Called once by hand: the text above was set before the connection below, so no change
        // signal named the box.
        nameValueBox(i);
        connect(label, &QLineEdit::textChanged, this, handlers::guarded([this, i] { nameValueBox(i); }));
        label->installEventFilter(this);
        value->installEventFilter(this);
        label->show();
        value->show();
        copy->show();
    }

    ComboPopLblList = new QComboBox(this);
    ComboPopLblList->setObjectName(QStringLiteral("ComboPopLblList"));
    ComboPopLblList->setEditable(true);
    // Typing adds no entry; the list holds only the table's names.
    ComboPopLblList->setInsertPolicy(QComboBox::NoInsert);
    // The label follows what is typed, letter by letter: no entry completes it.
    ComboPopLblList->setCompleter(nullptr);
    ComboPopLblList->setAccessibleName(QStringLiteral("Labels List"));
    ComboPopLblList->lineEdit()->setAccessibleName(QStringLiteral("Labels List"));
    paintBase(ComboPopLblList, Qt::white);
    // Parked off screen and hidden until a click on a label box moves it over that box.
    setGeometryTwips(ComboPopLblList, -5000, -5000, 1380, 315);
    ComboPopLblList->hide();
    ComboPopLblList->installEventFilter(this);
}

void Form7::nameValueBox(int index) {
    // A value box is read out by its label; a copy button says what it copies.
    const QString label = TextLabelFieldF[index]->text();
    // With no label text the box is named by position, e.g. index 5 as Value 4.
    TextFieldF[index]->setAccessibleName(
        label.isEmpty() ? QStringLiteral("Value ") + QString::number(index - 1) : label);
    // The copy button's description follows the label, empty or not.
    CommandCopyToClipB[index]->setAccessibleDescription(label);
}

void Form7::buildLabelsPanel() {
    PictureMenu = new QFrame(this);
    PictureMenu->setObjectName(QStringLiteral("PictureMenu"));
    PictureMenu->setAutoFillBackground(true);
    paintBase(PictureMenu, LightGrey);
    // When shown it covers the whole inside, over the body.
    setGeometryTwips(PictureMenu, 0, 0, ClientWidth, ClientHeight);

    Label1 = new QLabel(QStringLiteral("Labels List"), PictureMenu);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(look::arial(9, true));
    setGeometryTwips(Label1, 240, 180, 2730, 255);

    ComboLblList = new SimpleCombo(PictureMenu);
    ComboLblList->setObjectName(QStringLiteral("ComboLblList"));
    ComboLblList->edit()->setAccessibleName(Label1->text());
    ComboLblList->list()->setAccessibleName(Label1->text());
    paintBase(ComboLblList->edit(), Qt::white);
    paintBase(ComboLblList->list(), Qt::white);
    setGeometryTwips(ComboLblList, 240, 480, 2730, 4665);
    Label1->setBuddy(ComboLblList->edit());

    ClickLabel* first = ImageLblsListEdit[0];
    first->setParent(PictureMenu);
    first->setAlignment(Qt::AlignCenter);
    first->setCursor(Qt::PointingHandCursor);
    setGeometryTwips(first, 3150, 480, 300, 300);
    // Element 1 copies element 0's parent, alignment, cursor and size; the loop places them 420
    // apart, at 480 and 900, above the Exit button at 1380.
    ImageLblsListEdit.load(1);
    const QStringList tips = {QStringLiteral("New"), QStringLiteral("Delete")};
    const QStringList pictures = {QStringLiteral("new"), QStringLiteral("delete")};
    for (int i = 0; i < 2; ++i) {
        ClickLabel* e = ImageLblsListEdit[i];
        e->setPixmap(picture(pictures[i]));
        e->setToolTip(tips[i]);
        moveTwips(e, 3150, 480 + 420 * i);
        e->show();
    }
    CmdRemCancel = graphicalButton(PictureMenu, QStringLiteral("CmdRemCancel"), QStringLiteral("close"),
                                   QStringLiteral("Exit"));
    setGeometryTwips(CmdRemCancel, 3150, 1380, 420, 330);
    PictureMenu->hide();
}

void Form7::buildMessagePanel() {
    PictureMsg = new QFrame(this);
    PictureMsg->setObjectName(QStringLiteral("PictureMsg"));
    PictureMsg->setAutoFillBackground(true);
    paintBase(PictureMsg, LightGrey);
    // Covers only the top 1500 twips of the inside.
    setGeometryTwips(PictureMsg, 0, 0, ClientWidth, 1500);

    LabelMsg = new QLabel(QStringLiteral("Message"), PictureMsg);
    LabelMsg->setObjectName(QStringLiteral("LabelMsg"));
    LabelMsg->setWordWrap(true);
    // Plain text, so a message is shown as written rather than read as markup.
    LabelMsg->setTextFormat(Qt::PlainText);
    LabelMsg->setFont(look::arial(9));
    setGeometryTwips(LabelMsg, 90, 480, 4245, 600);

    CommandMsgClose = graphicalButton(PictureMsg, QStringLiteral("CommandMsgClose"), QStringLiteral("close"),
                                      QStringLiteral("Close"));
    setGeometryTwips(CommandMsgClose, 3915, 60, 420, 330);

    Label2 = new ClickLabel(PictureMsg);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setText(QStringLiteral("How to Link Form Fill Sets to Pelmora Records"));
    Label2->setCursor(Qt::PointingHandCursor);
    Label2->setAccessibleName(Label2->text());
    setGeometryTwips(Label2, 480, 1200, 3855, 255);
    ImageHelp =
        image(PictureMsg, QStringLiteral("ImageHelp"), QStringLiteral("help"), QStringLiteral("Help"));
    setGeometryTwips(ImageHelp, 90, 1170, 300, 300);

    TextHelp = new QPlainTextEdit(PictureMsg);
    TextHelp->setObjectName(QStringLiteral("TextHelp"));
    TextHelp->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TextHelp->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // No wrapping, with both scroll bars, so the nine help lines keep their layout.
    TextHelp->setLineWrapMode(QPlainTextEdit::NoWrap);
    TextHelp->setReadOnly(true);
    TextHelp->setPlainText(HelpText);
    TextHelp->setAccessibleName(Label2->text());
    paintBase(TextHelp, Qt::white);
    setGeometryTwips(TextHelp, 90, 1560, 4245, 3000);
    TextHelp->hide();
    // Both the help text and its panel start hidden.
    PictureMsg->hide();
}

void Form7::paintRamps() {
    GreyRamp::Ramp background;
    background.start = 100;
    background.step = 0.18;
    background.lines = GreyRamp::Lines::Horizontal;
    background.order = GreyRamp::Order::Down;
    // The background ramp spans the inside plus the caption and border: 6720 + 390 = 7110 twips.
    background.extentTwips = ClientHeight + FrameHeight;
    background.resetAbove = 250;
    GreyRamp::paint(this, background);

    GreyRamp::Ramp toolbar;
    toolbar.start = 150;
    toolbar.step = 0.3;
    toolbar.lines = GreyRamp::Lines::Horizontal;
    toolbar.order = GreyRamp::Order::Down;
    // The toolbar ramp matches the toolbar's 420-twip height.
    toolbar.extentTwips = 420;
    GreyRamp::paint(picToolBar, toolbar);
}
