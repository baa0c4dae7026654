#include "windows/formsfill/Form7.h"

#include "app/Module1.h"
#include "data/DbError.h"
#include "platform/DoEvents.h"
#include "platform/Twips.h"
#include "windows/common/Forms.h"
#include "windows/common/FramePin.h"
#include "windows/common/GreyRamp.h"
#include "windows/common/MsgBox.h"
#include "windows/common/ScreenPlacement.h"
#include "windows/common/TwipsGeometry.h"
#include "windows/common/WindowLook.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>

using data::DbError;
using data::Recordset;
using platform::doEvents;

namespace {

const QColor LightGrey(235, 235, 235);
const QString LabelsSource = QStringLiteral("Select * from FrmFillFldsLbls");
const QString NoSetText = QStringLiteral("Click New to Add New Set");
const QString CopyTip = QStringLiteral("Copy to Clipboard");
const QString AttachedTo = QStringLiteral(" Attached to ");

Form7::RecordSource& recordSource() {
    static Form7::RecordSource source;
    return source;
}

QPixmap picture(const QString& name) {
    return QPixmap(QStringLiteral(":/formsfill/") + name + QStringLiteral(".png"));
}

ClickLabel* image(QWidget* parent, const QString& name, const QString& pictureName, const QString& tip) {
    auto* i = new ClickLabel(parent);
    i->setObjectName(name);
    i->setPixmap(picture(pictureName));
    i->setAlignment(Qt::AlignCenter);
    i->setToolTip(tip);
    i->setCursor(Qt::PointingHandCursor);
    return i;
}

QPushButton* graphicalButton(QWidget* parent, const QString& name, const QString& pictureName,
                             const QString& tip) {
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    b->setIcon(QIcon(picture(pictureName)));
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    return b;
}

void paintBase(QWidget* w, const QColor& colour) {
    QPalette p = w->palette();
    p.setColor(QPalette::Base, colour);
    p.setColor(QPalette::Window, colour);
    w->setPalette(p);
}

// Runs one step whose failure is passed over.
template <class F> void skipping(F&& step) {
    try {
        step();
    } catch (const DbError&) {
    }
}

} // namespace

// Outside any namespace, as the resource system asks.
static void initPictures() {
    Q_INIT_RESOURCE(formsfill);
}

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
    return recordSource()();
}

Form7::Form7()
    : ImageRecEdit(QStringLiteral("ImageRecEdit"), new ClickLabel),
      TextLabelFieldF(QStringLiteral("TextLabelFieldF"), new QLineEdit),
      TextFieldF(QStringLiteral("TextFieldF"), new QPlainTextEdit),
      CommandCopyToClipB(QStringLiteral("CommandCopyToClipB"), new QPushButton),
      ImageLblsListEdit(QStringLiteral("ImageLblsListEdit"), new ClickLabel) {
    initPictures();
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Forms Fill & Info"));
    setFont(look::arial(8.25));
    look::setBackground(this, Qt::white);
    setAutoFillBackground(true);
    resizeTwips(this, ClientWidth, ClientHeight);
    setFixedSize(size());
    setMouseTracking(true);

    buildToolbar();
    buildBody();
    buildLabelsPanel();
    buildMessagePanel();

    ImageRecEdit.connect(&ClickLabel::clicked, [this](int index) { ImageRecEdit_Click(index); });
    connect(ImageRename, &ClickLabel::clicked, this, &Form7::ImageRename_Click);
    connect(ImageMenu, &ClickLabel::clicked, this, &Form7::ImageMenu_Click);
    connect(ImageAttchToAcct, &ClickLabel::clicked, this, &Form7::ImageAttchToAcct_Click);
    connect(ImageMoveNext, &ClickLabel::clicked, this, &Form7::ImageMoveNext_Click);
    connect(TextSearch, &QLineEdit::textChanged, this, &Form7::TextSearch_Change);
    connect(ComboTitle, &QComboBox::activated, this, &Form7::ComboTitle_Click);
    CommandCopyToClipB.connect(&QPushButton::clicked, [this](int index) { CommandCopyToClipB_Click(index); });
    connect(ComboPopLblList, &QComboBox::editTextChanged, this, &Form7::ComboPopLblList_Change);
    connect(ComboPopLblList, &QComboBox::activated, this, [this] {
        ComboPopLblList_Change();
        // A label picked from the list is stored at once, not only when a label box is next left.
        if (hasSets())
            PSaveLbls();
    });
    connect(CmdRemCancel, &QPushButton::clicked, this, &Form7::CmdRemCancel_Click);
    ImageLblsListEdit.connect(&ClickLabel::clicked, [this](int index) { ImageLblsListEdit_Click(index); });
    connect(CommandMsgClose, &QPushButton::clicked, this, &Form7::CommandMsgClose_Click);
    connect(Label2, &ClickLabel::clicked, this, &Form7::ImageHelp_Click);
    connect(ImageHelp, &ClickLabel::clicked, this, &Form7::ImageHelp_Click);
    connect(
        picToolBar, &ClickLabel::mouseMove, this,
        [this](Qt::MouseButtons, Qt::KeyboardModifiers, double x, double y) { picToolBar_MouseMove(x, y); });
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
}

void Form7::buildToolbar() {
    picToolBar = new ClickLabel(this);
    picToolBar->setObjectName(QStringLiteral("picToolBar"));
    picToolBar->setMouseTracking(true);
    setGeometryTwips(picToolBar, 0, 0, ClientWidth, 420);

    ClickLabel* first = ImageRecEdit[0];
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
        moveTwips(e, 105 + 390 * i, 60);
        e->show();
    }

    ImageMenu = image(picToolBar, QStringLiteral("ImageMenu"), QStringLiteral("labels"),
                      QStringLiteral("Edit Labels List"));
    setGeometryTwips(ImageMenu, 1275, 60, 300, 300);
    ImageAttchToAcct = image(picToolBar, QStringLiteral("ImageAttchToAcct"), QStringLiteral("attach"),
                             QStringLiteral("Link Current Set to Current Pelmora Record"));
    setGeometryTwips(ImageAttchToAcct, 1665, 60, 300, 300);
    ImageAttchToAcct->hide();

    TextSearch = new QLineEdit(picToolBar);
    TextSearch->setObjectName(QStringLiteral("TextSearch"));
    TextSearch->setToolTip(QStringLiteral("Enter Text to search"));
    TextSearch->setAccessibleName(QStringLiteral("Enter Text to search"));
    paintBase(TextSearch, Qt::white);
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
    ComboTitle->setEditText(NoSetText);
    paintBase(ComboTitle, Qt::white);
    setGeometryTwips(ComboTitle, 600, 495, 3345, 330);
    LabelTitle->setBuddy(ComboTitle);
    ComboTitle->setAccessibleName(LabelTitle->text());
    ComboTitle->lineEdit()->setAccessibleName(LabelTitle->text());

    ImageRename =
        image(this, QStringLiteral("ImageRename"), QStringLiteral("rename"), QStringLiteral("Rename"));
    setGeometryTwips(ImageRename, 4035, 510, 300, 300);

    TextID = new QLineEdit(this);
    TextID->setObjectName(QStringLiteral("TextID"));
    TextID->setAccessibleName(QStringLiteral("ID"));
    TextID->setEnabled(false);
    TextID->hide();

    // Element 0 of each row array is the pattern the rows are copied from; it is never shown.
    QLineEdit* label0 = TextLabelFieldF[0];
    label0->setParent(this);
    label0->setFrame(false);
    paintBase(label0, LightGrey);
    label0->setCursor(Qt::ArrowCursor);
    setGeometryTwips(label0, 105, rowTop(2), 1280, 285);
    label0->hide();

    QPlainTextEdit* value0 = TextFieldF[0];
    value0->setParent(this);
    value0->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    value0->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    value0->setTabChangesFocus(true);
    paintBase(value0, Qt::white);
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
    for (int i = InfoSets::FirstIndex; i <= InfoSets::LastIndex; ++i) {
        QLineEdit* label = TextLabelFieldF.load(i);
        QPlainTextEdit* value = TextFieldF.load(i);
        QPushButton* copy = CommandCopyToClipB.load(i);
        moveTwips(label, 105, rowTop(i));
        moveTwips(value, 1500, rowTop(i));
        moveTwips(copy, 4065, rowTop(i));
        label->setAccessibleName(QStringLiteral("Label ") + QString::number(i - 1));
        if (i - InfoSets::FirstIndex < designLabels.size())
            label->setText(designLabels[i - InfoSets::FirstIndex]);
        nameValueBox(i);
        connect(label, &QLineEdit::textChanged, this, [this, i] { nameValueBox(i); });
        label->installEventFilter(this);
        value->installEventFilter(this);
        label->show();
        value->show();
        copy->show();
    }

    ComboPopLblList = new QComboBox(this);
    ComboPopLblList->setObjectName(QStringLiteral("ComboPopLblList"));
    ComboPopLblList->setEditable(true);
    ComboPopLblList->setInsertPolicy(QComboBox::NoInsert);
    ComboPopLblList->setAccessibleName(QStringLiteral("Labels List"));
    ComboPopLblList->lineEdit()->setAccessibleName(QStringLiteral("Labels List"));
    paintBase(ComboPopLblList, Qt::white);
    setGeometryTwips(ComboPopLblList, -5000, -5000, 1380, 315);
    ComboPopLblList->hide();
    ComboPopLblList->installEventFilter(this);
}

void Form7::nameValueBox(int index) {
    // A value box is read out by its label; a copy button says what it copies.
    const QString label = TextLabelFieldF[index]->text();
    TextFieldF[index]->setAccessibleName(
        label.isEmpty() ? QStringLiteral("Value ") + QString::number(index - 1) : label);
    CommandCopyToClipB[index]->setAccessibleDescription(label);
}

void Form7::buildLabelsPanel() {
    PictureMenu = new QFrame(this);
    PictureMenu->setObjectName(QStringLiteral("PictureMenu"));
    PictureMenu->setAutoFillBackground(true);
    paintBase(PictureMenu, LightGrey);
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
    setGeometryTwips(PictureMsg, 0, 0, ClientWidth, 1500);

    LabelMsg = new QLabel(QStringLiteral("Message"), PictureMsg);
    LabelMsg->setObjectName(QStringLiteral("LabelMsg"));
    LabelMsg->setWordWrap(true);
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
    TextHelp->setLineWrapMode(QPlainTextEdit::NoWrap);
    TextHelp->setReadOnly(true);
    TextHelp->setPlainText(HelpText);
    TextHelp->setAccessibleName(Label2->text());
    paintBase(TextHelp, Qt::white);
    setGeometryTwips(TextHelp, 90, 1560, 4245, 3000);
    TextHelp->hide();
    PictureMsg->hide();
}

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

Form7* Form7::openLinked() {
    forms::unload<Form7>();
    Module1::FormFillLinked = true;
    Form7* form = showWindow();
    if (!form) {
        Module1::FormFillLinked = false;
        return nullptr;
    }
    form->ImageRecEdit[0]->setEnabled(false);
    form->ImageAttchToAcct->show();
    return form;
}

// ---- Load and closing

void Form7::paintRamps() {
    GreyRamp::Ramp background;
    background.start = 100;
    background.step = 0.18;
    background.lines = GreyRamp::Lines::Horizontal;
    background.order = GreyRamp::Order::Down;
    background.extentTwips = ClientHeight + FrameHeight;
    background.resetAbove = 250;
    GreyRamp::paint(this, background);

    GreyRamp::Ramp toolbar;
    toolbar.start = 150;
    toolbar.step = 0.3;
    toolbar.lines = GreyRamp::Lines::Horizontal;
    toolbar.order = GreyRamp::Order::Down;
    toolbar.extentTwips = 420;
    GreyRamp::paint(picToolBar, toolbar);
}

void Form7::loadSteps() {
    paintRamps();
    if (cnF.State() == data::Connection::adStateOpen)
        cnF.Close();
    cnF.Open(Module1::connectionString(), QString(), QString(), -1);
    prsFLoad();
    doEvents();
    pLoadLblsList();
    doEvents();
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    FramePin::placeOnce(this, [](const QMargins& frame) { return rightEdgeFrame(frame); });
    show();
    doEvents();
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
        MsgBox(e.description());
        sets.close();
        forms::drop<Form7>();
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
        doEvents();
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
    doEvents();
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

void Form7::reportSave(QString& lastSaid, const QString& error) {
    doEvents();
    // Each leaving of a box tries again; the same refusal for the same set is said once.
    const QString said =
        error.isEmpty() ? QString() : QString::number(sets.shownId()) + QLatin1Char(':') + error;
    if (said == lastSaid)
        return;
    lastSaid = said;
    if (!error.isEmpty())
        MsgBox(error);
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
        MsgBox(e.description());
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
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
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
        title = record->description;
        link = record->id;
    } else {
        title = InputBox(QStringLiteral("Please Enter New Information Set Title"),
                         QStringLiteral("Information Set"), QString());
        if (title.isEmpty())
            return;
        // The answer came back with the focus; what the boxes held is stored with the set they showed.
        saveShownEdits();
    }
    sets.add(title, link);
    doEvents();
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
    if (MsgBox(QStringLiteral("Are you sure you want to Delete ") + title + QStringLiteral("?"), vbYesNo,
               vbCritical) == vbNo)
        return;
    sets.removeShown();
    doEvents();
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
    doEvents();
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
        MsgBox(e.description());
        skipping([this] { prsFLoad(); });
    }
}

void Form7::ImageRename_Click() {
    if (!hasSets())
        return;
    const QString title = InputBox(QStringLiteral("Please Enter New Title Name"),
                                   QStringLiteral("Rename Title"), ComboTitle->currentText());
    if (title.isEmpty())
        return;
    try {
        saveShownEdits();
        sets.rename(title);
        doEvents();
        pFillTitleList();
        ComboTitle->setEditText(title);
    } catch (const DbError& e) {
        MsgBox(e.description());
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

// ---- Labels

void Form7::pLoadLblsList() {
    rsFLbls = std::make_unique<Recordset>();
    rsFLbls->setCursorLocation(Recordset::adUseClient);
    rsFLbls->Open(LabelsSource, cnF, Recordset::adOpenKeyset, Recordset::adLockOptimistic,
                  Recordset::adCmdUnknown);
    QStringList names;
    if (rsFLbls->RecordCount() > 0) {
        rsFLbls->setSort(QStringLiteral("Description"));
        const data::Field description = rsFLbls->Fields(1);
        for (rsFLbls->MoveFirst(); !rsFLbls->Eof(); rsFLbls->MoveNext())
            names.append(description.Value().toString());
        rsFLbls->MoveFirst();
    }
    // An emptied table empties both lists too: an entry must stand for a row.
    ComboLblList->clear();
    for (const QString& name : names)
        ComboLblList->addItem(name);
    const QSignalBlocker quiet(ComboPopLblList);
    ComboPopLblList->clear();
    ComboPopLblList->addItems(names);
}

void Form7::TextLabelFieldF_Click(int index) {
    if (Module1::ReadOnlyMode || ComboPopLblList->count() == 0)
        return;
    pLblIndex = index;
    QLineEdit* label = TextLabelFieldF[index];
    const QRectF over = geometryTwips(label);
    setGeometryTwips(ComboPopLblList, over.left(), over.top(), over.width() + 100,
                     heightTwips(ComboPopLblList));
    ComboPopLblList->setAccessibleName(label->accessibleName());
    ComboPopLblList->lineEdit()->setAccessibleName(label->accessibleName());
    ComboPopLblList->show();
    ComboPopLblList->raise();
    doEvents();
    if (!label->text().isEmpty())
        ComboPopLblList->setEditText(label->text());
    ComboPopLblList->setFocus(Qt::MouseFocusReason);
    ComboPopLblList->lineEdit()->selectAll();
}

void Form7::ComboPopLblList_Change() {
    if (pLblIndex < InfoSets::FirstIndex || pLblIndex > InfoSets::LastIndex || !ComboPopLblList->isVisible())
        return;
    TextLabelFieldF[pLblIndex]->setText(ComboPopLblList->currentText());
}

void Form7::ImageMenu_Click() {
    setGeometryTwips(PictureMenu, 0, 0, ClientWidth, ClientHeight);
    PictureMenu->show();
    PictureMenu->raise();
}

void Form7::CmdRemCancel_Click() {
    PictureMenu->hide();
}

void Form7::ImageLblsListEdit_Click(int index) {
    try {
        if (index == 0) {
            const QString text = ComboLblList->text();
            if (text.isEmpty()) {
                MsgBox(QStringLiteral("Enter Value and Click New"));
                return;
            }
            if (!rsFLbls)
                throw DbError(DbError::Kind::Usage, data::ErrorText::ObjectClosed);
            rsFLbls->AddNew();
            try {
                rsFLbls->Fields(1).setValue(text);
                rsFLbls->Update();
            } catch (const DbError&) {
                rsFLbls->CancelUpdate();
                throw;
            }
            doEvents();
            pLoadLblsList();
        } else if (index == 1) {
            const int entry = ComboLblList->currentIndex();
            if (entry < 0) {
                MsgBox(QStringLiteral("Select Item and Click Delete"));
                return;
            }
            if (!rsFLbls)
                throw DbError(DbError::Kind::Usage, data::ErrorText::ObjectClosed);
            rsFLbls->setAbsolutePosition(entry + 1);
            if (MsgBox(QStringLiteral("Delete ") + ComboLblList->itemText(entry) +
                           QStringLiteral(" from the List?"),
                       vbYesNo) == vbNo)
                return;
            ComboLblList->setText(QString());
            rsFLbls->Delete(Recordset::adAffectCurrent);
            rsFLbls->Update();
            pLoadLblsList();
        }
    } catch (const DbError& e) {
        MsgBox(e.description());
        skipping([this] { pLoadLblsList(); });
    }
}

// ---- Linking

void Form7::ImageAttchToAcct_Click() {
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
    resizeTwips(PictureMsg, ClientWidth, ClientHeight);
    LabelMsg->setText(sets.shownValue(InfoSets::TitleColumn).toString() + AttachedTo + record->description);
}

void Form7::CommandMsgClose_Click() {
    PictureMsg->hide();
}

void Form7::ImageHelp_Click() {
    TextHelp->show();
}
