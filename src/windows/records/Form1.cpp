#include "windows/records/Form1.h"

#include "app/Module1.h"
#include "data/DbError.h"
#include "platform/DoEvents.h"
#include "platform/Twips.h"
#include "windows/common/Forms.h"
#include "windows/common/GreyRamp.h"
#include "windows/common/MsgBox.h"
#include "windows/common/TwipsGeometry.h"
#include "windows/common/WindowLook.h"
#include "windows/records/Form11.h"
#include "windows/records/RecordsPictures.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTimer>
#include <cmath>

using data::DbError;
using data::Recordset;
using platform::doEvents;

namespace {

const QString Accounts = QStringLiteral("Accounts");
const QString Links = QStringLiteral("Links");
const QString Shortcuts = QStringLiteral("Shortcuts");
const QString Notes = QStringLiteral("Notes");
const QString NotesSource = QStringLiteral("Select * from Notes");
const QString SubCategorySource = QStringLiteral("Select * from SubCategory");
const QString DescriptionColumn = QStringLiteral("Description");

// A value between apostrophes in a criteria text, its own apostrophes doubled.
QString quoted(QString value) {
    value.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + value + QLatin1Char('\'');
}

// Runs one step whose failure is passed over, as the list fills do.
template <class F> void skipping(F&& step) {
    try {
        step();
    } catch (const DbError&) {
    }
}

QPixmap picture(const QString& name) {
    return QPixmap(QStringLiteral(":/records/") + name + QStringLiteral(".png"));
}

// The box shows text; the list entry that reads the same is selected, so leaving the box does not
// count as a new choice.
void setComboText(QComboBox* combo, const QString& text) {
    combo->setCurrentIndex(
        text.isEmpty() ? -1 : combo->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive));
    if (combo->isEditable())
        combo->setEditText(text);
}

void whiteBox(QWidget* w) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, QColor(0x40, 0x40, 0x40));
    w->setPalette(pal);
}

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

QLabel* label(QWidget* parent, const QString& name, const QString& caption, double left, double top,
              double width) {
    auto* l = new QLabel(caption, parent);
    l->setObjectName(name);
    l->setFont(look::arial(9));
    setGeometryTwips(l, left, top, width, 255);
    return l;
}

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
      LabelTitle(QStringLiteral("LabelTitle"), new QLabel) {
    initRecordsPictures();
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral(" Pelmora Express"));
    setFont(look::arial(8.25));
    look::setBackground(this, look::DialogGrey);
    setAutoFillBackground(true);
    resizeTwips(this, ClientWidth, ClientHeight);
    setFixedSize(size());
    setMouseTracking(true);

    buildToolbar();
    buildBody();

    for (QWidget* w : {static_cast<QWidget*>(TextLink), static_cast<QWidget*>(TextUserID),
                       static_cast<QWidget*>(TextPwd), static_cast<QWidget*>(TextNotes)})
        w->installEventFilter(this);

    ImageAcctsEdit.connect(&ClickLabel::clicked, [this](int index) { ImageAcctsEdit_Click(index); });
    connect(ImageUsrID, &ClickLabel::clicked, this, &Form1::ImageUsrID_Click);
    connect(ImageCopyPwd, &ClickLabel::clicked, this, &Form1::ImageCopyPwd_Click);
    connect(ComboDescription, &QComboBox::activated, this, [this] { ComboDescription_Click(); });
    connect(ComboCategory, &QComboBox::activated, this, [this] { ComboCategory_Click(); });
    connect(ComboSubCategory, &QComboBox::activated, this, [this] { ComboSubCategory_Click(); });
    connect(ComboSubCategoryEdit, &QComboBox::activated, this, [this] { ComboSubCategoryEdit_Click(); });
    connect(CommandEditSC, &QPushButton::clicked, this, &Form1::CommandEditSC_Click);
    connect(CommandSubCatExit, &QPushButton::clicked, this, &Form1::CommandSubCatExit_Click);
    connect(CommandSubCatAdd, &QPushButton::clicked, this, &Form1::CommandSubCatAdd_Click);
    connect(CommandSubCatDel, &QPushButton::clicked, this, &Form1::CommandSubCatDel_Click);
    connect(CheckFilterCat, &QCheckBox::clicked, this, &Form1::CheckFilterCat_Click);
    connect(CheckFilterSubCat, &QCheckBox::clicked, this, &Form1::CheckFilterSubCat_Click);
    connect(TextSearch, &QLineEdit::textChanged, this, &Form1::TextSearch_Change);
    connect(ImageMoveNext, &ClickLabel::clicked, this, &Form1::ImageMoveNext_Click);
    connect(
        picToolBar, &ClickLabel::mouseMove, this,
        [this](Qt::MouseButtons, Qt::KeyboardModifiers, double x, double y) { picToolBar_MouseMove(x, y); });
}

Form1::~Form1() {
    // Children go after this object; their last focus changes must not reach its handlers.
    for (QWidget* w : {static_cast<QWidget*>(TextLink), static_cast<QWidget*>(TextUserID),
                       static_cast<QWidget*>(TextPwd), static_cast<QWidget*>(TextNotes)})
        w->removeEventFilter(this);
}

void Form1::buildToolbar() {
    picToolBar = new ClickLabel(this);
    picToolBar->setObjectName(QStringLiteral("picToolBar"));
    picToolBar->setMouseTracking(true);
    setGeometryTwips(picToolBar, 0, 0, ClientWidth, 420);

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
        moveTwips(e, 105 + 390 * i, 60);
        e->show();
    }

    ImageAttach = image(picToolBar, QStringLiteral("ImageAttach"), QStringLiteral("attach"),
                        QStringLiteral("View / Link to Form Fill Set"));
    setGeometryTwips(ImageAttach, 1275, 60, 300, 300);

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
    ComboDescription->setEditText(QStringLiteral("Select"));

    Label9 = label(this, QStringLiteral("Label9"), QStringLiteral("Category"), 105, 1320, 780);
    ComboCategory = dropDownCombo(this, QStringLiteral("ComboCategory"));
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

    ComboSubCategoryEdit = new QComboBox(this);
    ComboSubCategoryEdit->setObjectName(QStringLiteral("ComboSubCategoryEdit"));
    ComboSubCategoryEdit->setAccessibleName(QStringLiteral("SubCat"));
    ComboSubCategoryEdit->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    whiteBox(ComboSubCategoryEdit);
    setGeometryTwips(ComboSubCategoryEdit, 900, 1695, 2340, 330);
    ComboSubCategoryEdit->hide();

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
    ImageIcon = image(this, QStringLiteral("ImageIcon"), {}, {});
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
    TextPwd->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    setGeometryTwips(TextPwd, 900, 3855, 2895, 330);

    Label6 = label(this, QStringLiteral("Label6"), QStringLiteral("Notes"), 120, 4320, 600);
    TextNotes = new QPlainTextEdit(this);
    TextNotes->setObjectName(QStringLiteral("TextNotes"));
    TextNotes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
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
    Timer1->setInterval(1000);
}

// ---- Placement by the launcher

QRect Form1::rightEdgeGeometry(double screenWidth, double screenHeight, double windowWidth,
                               double windowHeight, double twipsPerPixelX, double twipsPerPixelY) {
    using platform::twips::toPixels;
    return QRect(toPixels(screenWidth - windowWidth - 100, twipsPerPixelX),
                 toPixels(screenHeight / 2 - windowHeight / 2, twipsPerPixelY),
                 toPixels(windowWidth, twipsPerPixelX), toPixels(windowHeight, twipsPerPixelY));
}

Form1* Form1::showAtRightEdge() {
    Module1::SelCategory.clear();
    forms::unload<Form1>();
    doEvents();
    Form1* form = forms::get<Form1>();
    const double tpp = platform::twips::perPixel();
    QSize screen(1024, 768);
    if (const QScreen* s = QGuiApplication::primaryScreen())
        screen = s->geometry().size();
    const QRect place = rightEdgeGeometry(screen.width() * tpp, screen.height() * tpp,
                                          ClientWidth + FrameWidth, ClientHeight + FrameHeight, tpp, tpp);
    form->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    form->move(place.topLeft());
    form->show();
    form->raise();
    form->activateWindow();
    return form;
}

// ---- Load and closing

void Form1::paintRamps() {
    GreyRamp::Ramp background;
    background.start = 100;
    background.step = 0.17;
    background.lines = GreyRamp::Lines::Horizontal;
    background.order = GreyRamp::Order::Down;
    background.extentTwips = ClientHeight + FrameHeight;
    background.resetAbove = 250;
    GreyRamp::paint(this, background);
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

void Form1::Form_Load() {
    // AppPath is fixed once at start; the window only reads it.
    paintRamps();

    if (Module1::ReadOnlyMode) {
        for (QWidget* w : {static_cast<QWidget*>(ComboCategory), static_cast<QWidget*>(ComboSubCategory),
                           static_cast<QWidget*>(CheckSubmit), static_cast<QWidget*>(CommandEditSC)})
            w->setEnabled(false);
        for (int i = 0; i < 3; ++i)
            ImageAcctsEdit[i]->setEnabled(false);
        for (QLineEdit* t : {TextLink, TextUserID, TextPwd})
            t->setReadOnly(true);
        TextNotes->setReadOnly(true);
    }

    try {
        if (cnAccounts.State() == data::Connection::adStateOpen)
            cnAccounts.Close();
        cnAccounts.Open(Module1::connectionString(), QString(), QString(), -1);
    } catch (const DbError& e) {
        // Without its data the window stays empty; every handler finds no record.
        MsgBox(e.description());
        return;
    }
    pPopulateSubCategoryList();
    prsAccountsLoad();
    doEvents();
}

void Form1::Form_QueryUnload(bool& cancel, UnloadMode mode) {
    Q_UNUSED(cancel);
    Q_UNUSED(mode);
    PSaveAcctFlds();
    doEvents();
    Timer1->stop();
    FilterCat.clear();
    FilterSubCat.clear();
    if (cnAccounts.State() == data::Connection::adStateOpen)
        cnAccounts.Close();
}

void Form1::Form_Activate() {
    update();
}

// ---- Loading the records and the lists

QString Form1::recordsFilter() const {
    QString filter;
    if (!FilterCat.isEmpty())
        filter = QStringLiteral("Category=") + quoted(FilterCat);
    if (!Module1::SelCategory.isEmpty())
        filter = QStringLiteral("Category=") + quoted(Module1::SelCategory);
    if (!FilterSubCat.isEmpty())
        filter = QStringLiteral("SubCategory=") + quoted(FilterSubCat);
    if (!Module1::SelSubCategory.isEmpty())
        filter = QStringLiteral("SubCategory=") + quoted(Module1::SelSubCategory);
    return filter;
}

bool Form1::hasRecords() const {
    return rsAccounts && rsAccounts->State() == Recordset::adStateOpen && rsAccounts->RecordCount() > 0;
}

void Form1::prsAccountsLoad() {
    try {
        rsAccounts = std::make_unique<Recordset>();
        rsAccounts->setCursorLocation(Recordset::adUseClient);
        rsAccounts->Open(NotesSource, cnAccounts, Recordset::adOpenKeyset, Recordset::adLockOptimistic,
                         Recordset::adCmdUnknown);
        rsAccounts->setSort(DescriptionColumn);
        rsAccounts->setFilter(0);
        doEvents();
        const QString filter = recordsFilter();
        if (!filter.isEmpty())
            rsAccounts->setFilter(filter);
        doEvents();
        if (rsAccounts->RecordCount() == 0) {
            // What the list showed belongs to the records before; an empty set has no entries.
            if (ComboDescription->count() > 0 || shownId_ != 0)
                showNoRecord();
            doEvents();
            return;
        }
        ++setGeneration_;
        // rsAccounts was opened just now with the query, sort and filter the list asks for, so it fills
        // the list itself: reading the table a second time would double the load.
        fillDescripList(*rsAccounts);
        rsAccounts->MoveFirst();
        selectDescription(0);
    } catch (const DbError& e) {
        MsgBox(e.description());
    }
}

void Form1::pPopulateDescripList() {
    skipping([this] {
        rsAccountsDescrip = std::make_unique<Recordset>();
        rsAccountsDescrip->setCursorLocation(Recordset::adUseClient);
        rsAccountsDescrip->Open(NotesSource, cnAccounts, Recordset::adOpenKeyset, Recordset::adLockOptimistic,
                                Recordset::adCmdUnknown);
    });
    skipping([this] { rsAccountsDescrip->setSort(DescriptionColumn); });
    skipping([this] { rsAccountsDescrip->setFilter(0); });
    doEvents();
    skipping([this] {
        const QString filter = recordsFilter();
        if (!filter.isEmpty())
            rsAccountsDescrip->setFilter(filter);
    });
    doEvents();
    if (rsAccountsDescrip && rsAccountsDescrip->State() == Recordset::adStateOpen)
        fillDescripList(*rsAccountsDescrip);
}

void Form1::fillDescripList(Recordset& rs) {
    QStringList entries;
    skipping([&] {
        rs.MoveFirst();
        const data::Field description = rs.Fields(DescriptionColumn);
        entries.reserve(rs.RecordCount());
        // A record without a description still gets its (empty) entry, so entries and rows stay in step.
        while (!rs.Eof()) {
            entries.append(description.Value().toString());
            rs.MoveNext();
        }
    });
    ComboDescription->clear();
    ComboDescription->addItems(entries);
    ComboDescription->setCurrentIndex(-1);
}

void Form1::pPopulateSubCategoryList() {
    if (Module1::Flyout2Loaded)
        return;
    QStringList names;
    skipping([this] {
        rsAccountsSubCategoryList = std::make_unique<Recordset>();
        rsAccountsSubCategoryList->setCursorLocation(Recordset::adUseClient);
        rsAccountsSubCategoryList->Open(SubCategorySource, cnAccounts, Recordset::adOpenKeyset,
                                        Recordset::adLockOptimistic, Recordset::adCmdUnknown);
    });
    const bool open =
        rsAccountsSubCategoryList && rsAccountsSubCategoryList->State() == Recordset::adStateOpen;
    if (open && rsAccountsSubCategoryList->RecordCount() > 0) {
        skipping([this] { rsAccountsSubCategoryList->setSort(DescriptionColumn); });
        skipping([this] { rsAccountsSubCategoryList->setFilter(0); });
        doEvents();
        if (!SubCatListCateg.isEmpty())
            skipping([this] {
                rsAccountsSubCategoryList->setFilter(QStringLiteral("Categ=") + quoted(SubCatListCateg));
            });
        skipping([&] {
            const data::Field description = rsAccountsSubCategoryList->Fields(DescriptionColumn);
            rsAccountsSubCategoryList->MoveFirst();
            while (!rsAccountsSubCategoryList->Eof()) {
                names.append(description.Value().toString());
                rsAccountsSubCategoryList->MoveNext();
            }
            if (rsAccountsSubCategoryList->RecordCount() > 0)
                rsAccountsSubCategoryList->MoveFirst();
        });
    }
    // An empty table empties the lists too: an entry must stand for a row.
    for (QComboBox* combo : {ComboSubCategory, ComboSubCategoryEdit}) {
        combo->clear();
        combo->addItems(names);
        combo->setCurrentIndex(-1);
    }
}

void Form1::pSetFldsByCategory() {
    for (QWidget* w :
         {static_cast<QWidget*>(TextLink), static_cast<QWidget*>(TextUserID), static_cast<QWidget*>(TextPwd),
          static_cast<QWidget*>(CheckSubmit), static_cast<QWidget*>(ComboSubCategory)})
        w->setEnabled(false);
    const QString category = ComboCategory->currentText();
    if (category == Accounts) {
        CheckSubmit->setEnabled(!Module1::ReadOnlyMode);
        setComboText(ComboSubCategory, {});
        ImageIcon->setPixmap(ImageAccounts->pixmap());
        TextLink->setEnabled(true);
        TextUserID->setEnabled(true);
        TextPwd->setEnabled(true);
    } else if (category == Links) {
        ImageIcon->setPixmap(ImageLinks->pixmap());
        TextLink->setEnabled(true);
    } else if (category == Shortcuts) {
        // The shortcut's own icon is drawn by the record icons.
        TextLink->setEnabled(true);
    } else if (category == Notes) {
        ImageIcon->setPixmap(ImageNotes->pixmap());
    }
}

// ---- The record shown

int Form1::currentRowId() const {
    if (!rsAccounts || rsAccounts->State() != Recordset::adStateOpen || rsAccounts->AbsolutePosition() <= 0)
        return 0;
    return rsAccounts->Fields(QStringLiteral("ID")).Value().toInt();
}

bool Form1::makeShownCurrent() {
    if (shownId_ == 0 || !hasRecords())
        return false;
    if (currentRowId() == shownId_)
        return true;
    const int entry = ComboDescription->currentIndex();
    if (entry >= 0 && entry < rsAccounts->RecordCount()) {
        rsAccounts->setAbsolutePosition(entry + 1);
        if (currentRowId() == shownId_)
            return true;
    }
    rsAccounts->MoveFirst();
    rsAccounts->Find(QStringLiteral("ID=") + QString::number(shownId_));
    return rsAccounts->AbsolutePosition() > 0;
}

void Form1::resyncTo(int id) {
    ++setGeneration_;
    rsAccounts->setSort(DescriptionColumn);
    rsAccounts->Find(QStringLiteral("ID=") + QString::number(id));
    const int position = rsAccounts->AbsolutePosition();
    if (position > 0)
        ComboDescription->setCurrentIndex(position - 1);
    showPosition();
}

void Form1::showPosition() {
    const int position = rsAccounts ? rsAccounts->AbsolutePosition() : 0;
    if (position > 0)
        LabelButtom->setText(QStringLiteral("Record ") + QString::number(position) + QStringLiteral(" / ") +
                             QString::number(rsAccounts->RecordCount()));
    else
        LabelButtom->clear();
}

void Form1::setFieldsEnabled(bool enabled) {
    for (QWidget* w :
         {static_cast<QWidget*>(TextLink), static_cast<QWidget*>(TextUserID), static_cast<QWidget*>(TextPwd),
          static_cast<QWidget*>(CheckSubmit), static_cast<QWidget*>(ComboSubCategory)})
        w->setEnabled(enabled);
}

void Form1::showNoRecord() {
    shownId_ = 0;
    setFieldsEnabled(false);
    ComboDescription->clear();
    ComboDescription->setEditText(QString());
    LabelButtom->clear();
    ImageIcon->clear();
    pClearAcctFlds();
    setComboText(ComboCategory, {});
    setComboText(ComboSubCategory, {});
    CheckSubmit->setChecked(false);
}

void Form1::selectDescription(int index) {
    ComboDescription->setCurrentIndex(index);
    ComboDescription_Click();
}

void Form1::ComboDescription_Click() {
    setFieldsEnabled(false);
    CommandSubCatExit_Click();
    ImageIcon->clear();
    try {
        if (!hasRecords()) {
            LabelButtom->clear();
            return;
        }
        rsAccounts->setAbsolutePosition(ComboDescription->currentIndex() + 1);
        shownId_ = currentRowId();
        showPosition();
        CheckSubmit->setChecked(rsAccounts->Fields(QStringLiteral("pSubmit")).Value().toBool());
        pShowAcctFlds();
        doEvents();
        const QString category = ComboCategory->currentText();
        if (category == Links || category == Shortcuts) {
            const QString subCategory = ComboSubCategory->currentText();
            SubCatListCateg = category;
            pPopulateSubCategoryList();
            doEvents();
            setComboText(ComboSubCategory, subCategory);
        }
        pSetFldsByCategory();
    } catch (const DbError& e) {
        MsgBox(e.description());
    }
}

void Form1::pShowAcctFlds() {
    try {
        // Each box is emptied first, so a failing column leaves it empty rather than showing the last record.
        const auto column = [this](const QString& name) {
            const data::Field f = rsAccounts->Fields(name);
            return f.ActualSize() > 0 ? f.Value().toString() : QString();
        };
        setComboText(ComboCategory, {});
        setComboText(ComboCategory, column(QStringLiteral("Category")));
        setComboText(ComboSubCategory, {});
        setComboText(ComboSubCategory, column(QStringLiteral("SubCategory")));
        TextLink->clear();
        TextLink->setText(column(QStringLiteral("Link")));
        TextUserID->clear();
        TextUserID->setText(column(QStringLiteral("UserID")));
        TextPwd->clear();
        TextPwd->setText(column(QStringLiteral("Pwd")));
        TextNotes->clear();
        TextNotes->setPlainText(column(QStringLiteral("Note")));
    } catch (const DbError& e) {
        MsgBox(e.description());
    }
}

void Form1::PSaveAcctFlds() {
    if (Module1::ReadOnlyMode || !isVisible() || saving_)
        return;
    // The box that shows the error takes the focus away again; that must not save a second time.
    const QScopedValueRollback<bool> busy(saving_, true);
    QString error;
    try {
        if (!makeShownCurrent())
            return;
        const QList<QPair<QString, QString>> values = {{QStringLiteral("Link"), TextLink->text()},
                                                       {QStringLiteral("UserID"), TextUserID->text()},
                                                       {QStringLiteral("Pwd"), TextPwd->text()},
                                                       {QStringLiteral("Note"), TextNotes->toPlainText()}};
        // A value the column cannot hold is reported, and the other three are still stored.
        for (const auto& [column, text] : values) {
            try {
                rsAccounts->Fields(column).setValue(text.isEmpty() ? QVariant() : QVariant(text));
            } catch (const DbError& e) {
                if (error.isEmpty())
                    error = e.description();
            }
        }
        rsAccounts->Update();
        doEvents();
    } catch (const DbError& e) {
        if (error.isEmpty())
            error = e.description();
    }
    if (!error.isEmpty())
        MsgBox(error);
}

void Form1::pClearAcctFlds() {
    TextLink->clear();
    TextUserID->clear();
    TextPwd->clear();
    TextNotes->clear();
}

void Form1::ComboCategory_Click() {
    if (!isVisible())
        return;
    CommandSubCatExit_Click();
    try {
        const QString category = ComboCategory->currentText();
        if (!hasRecords() || category.isEmpty() || !makeShownCurrent())
            return;
        rsAccounts->Fields(QStringLiteral("Category")).setValue(category);
        rsAccounts->Update();
        doEvents();
        pSetFldsByCategory();
        if (category == Accounts || category == Notes) {
            rsAccounts->Fields(QStringLiteral("SubCategory")).setValue(QVariant());
            rsAccounts->Update();
        }
        if (category == Links || category == Shortcuts) {
            if (isVisible() && !Module1::ReadOnlyMode) {
                ComboSubCategory->setEnabled(true);
                ComboSubCategory->setFocus();
            }
            const QString subCategory = ComboSubCategory->currentText();
            SubCatListCateg = category;
            pPopulateSubCategoryList();
            doEvents();
            setComboText(ComboSubCategory, subCategory);
        }
    } catch (const DbError& e) {
        MsgBox(e.description());
    }
}

// ---- Editing

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        if (watched == TextPwd)
            TextPwd->setEchoMode(QLineEdit::Password);
        PSaveAcctFlds();
    } else if (watched == TextPwd && event->type() == QEvent::MouseButtonRelease) {
        TextPwd->setEchoMode(QLineEdit::Normal);
    }
    return Form::eventFilter(watched, event);
}

void Form1::ImageUsrID_Click() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(TextUserID->text());
}

void Form1::ImageCopyPwd_Click() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(TextPwd->text());
}

QString Form1::askInput(const QString& prompt, const QString& valueName, const QString& startText,
                        bool withType, int* type) {
    // Opening a dialog takes the focus from the text box, so its lost-focus save runs first.
    if (QWidget* focused = QApplication::focusWidget();
        focused == TextLink || focused == TextUserID || focused == TextPwd || focused == TextNotes) {
        QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QCoreApplication::sendEvent(focused, &out);
    }
    const QPointer<Form11> dialog = forms::get<Form11>();
    dialog->Label1->setText(prompt);
    dialog->Label4->setText(valueName);
    dialog->TextInput->setText(startText);
    dialog->OptionLink->setVisible(withType);
    dialog->OptionShortcut->setVisible(withType);
    dialog->showModal();
    QString text;
    // Closed by its close box, the dialog is gone: that is a cancel.
    if (dialog && forms::find<Form11>() == dialog) {
        text = dialog->TextInput->text();
        if (type)
            *type = dialog->OptionLink->isChecked() ? 0 : 1;
    }
    forms::unload<Form11>();
    // The focus comes back to this window, as it does when a dialog closes.
    if (isVisible())
        activateWindow();
    return text;
}

void Form1::ImageAcctsEdit_Click(int index) {
    CommandSubCatExit_Click();
    try {
        switch (index) {
        case 0: { // New
            const QString description = askInput(QStringLiteral("Plese Enter Description"),
                                                 QStringLiteral("Description"), {}, false, nullptr);
            if (description.isEmpty())
                return;
            if (CheckFilterCat->isChecked()) {
                setFilterCatValue(false);
                doEvents();
            }
            // A new record has no subcategory, so it could never be seen under that filter either.
            if (CheckFilterSubCat->isChecked()) {
                setFilterSubCatValue(false);
                doEvents();
            }
            // After the reload showed the first record: the new one has no category yet.
            ImageIcon->clear();
            setFieldsEnabled(false);
            ++setGeneration_;
            rsAccounts->AddNew();
            rsAccounts->Fields(DescriptionColumn).setValue(description);
            rsAccounts->Update();
            // Taken before anything else may run: a late save moves the set to the record shown.
            const int id = currentRowId();
            shownId_ = id;
            doEvents();
            pClearAcctFlds();
            bAddingRec = true;
            CheckSubmit->setChecked(false);
            setComboText(ComboCategory, {});
            ComboCategory->setFocus();
            setComboText(ComboSubCategory, {});
            bAddingRec = false;
            pPopulateDescripList();
            resyncTo(id);
            ComboDescription->setEditText(description);
            doEvents();
            break;
        }
        case 1: { // Delete
            if (!hasRecords() || !makeShownCurrent())
                return;
            const QString description = rsAccounts->Fields(DescriptionColumn).Value().toString();
            if (MsgBox(QStringLiteral("Are you sure you want to Delete ") + description + QStringLiteral("?"),
                       vbYesNo, vbCritical) == vbNo)
                return;
            // The question took the focus from a text box, whose save may have moved the set.
            if (!makeShownCurrent())
                return;
            rsAccounts->Delete(Recordset::adAffectCurrent);
            ++setGeneration_;
            shownId_ = 0;
            doEvents();
            platform::Sleep(100);
            skipping([this] { rsAccounts->MovePrevious(); });
            if (rsAccounts->AbsolutePosition() <= 0) {
                skipping([this] { rsAccounts->MoveFirst(); });
                ComboDescription->clear();
                pClearAcctFlds();
            }
            if (rsAccounts->RecordCount() == 0) {
                showNoRecord();
            } else {
                pPopulateDescripList();
                selectDescription(0);
            }
            doEvents();
            break;
        }
        case 2: { // Rename
            if (!hasRecords() || !makeShownCurrent())
                return;
            const QString description =
                askInput(QStringLiteral("Rename Description"), QStringLiteral("Description"),
                         ComboDescription->currentText(), false, nullptr);
            if (description.isEmpty() || !makeShownCurrent())
                return;
            const int id = shownId_;
            rsAccounts->Fields(DescriptionColumn).setValue(description);
            rsAccounts->Update();
            doEvents();
            pPopulateDescripList();
            resyncTo(id);
            ComboDescription->setEditText(description);
            break;
        }
        default:
            break;
        }
    } catch (const DbError& e) {
        forms::unload<Form11>();
        MsgBox(e.description());
    }
}

// ---- Subcategories

void Form1::ComboSubCategory_Click() {
    try {
        if (!hasRecords() || ComboSubCategory->count() == 0)
            return;
        const QString subCategory = ComboSubCategory->currentText();
        if (subCategory.isEmpty() || !makeShownCurrent())
            return;
        rsAccounts->Fields(QStringLiteral("SubCategory")).setValue(subCategory);
        rsAccounts->Update();
        ComboSubCategory->setEnabled(false);
        doEvents();
    } catch (const DbError& e) {
        MsgBox(e.description());
    }
}

void Form1::CommandEditSC_Click() {
    if (CheckFilterSubCat->isChecked()) {
        setFilterSubCatValue(false);
        doEvents();
    }
    CommandSubCatAdd->show();
    CommandSubCatDel->show();
    CheckFilterSubCat->hide();
    CommandEditSC->hide();
    const QRectF over = geometryTwips(ComboSubCategory);
    setGeometryTwips(ComboSubCategoryEdit, over.left(), over.top(), over.width(),
                     heightTwips(ComboSubCategoryEdit));
    ComboSubCategoryEdit->show();
    ComboSubCategoryEdit->raise();
    CommandSubCatExit->show();
    ComboSubCategoryEdit->setFocus();
}

void Form1::CommandSubCatExit_Click() {
    for (QWidget* w : {static_cast<QWidget*>(CommandSubCatAdd), static_cast<QWidget*>(CommandSubCatDel),
                       static_cast<QWidget*>(ComboSubCategoryEdit), static_cast<QWidget*>(CommandSubCatExit)})
        w->hide();
    CheckFilterSubCat->show();
    CommandEditSC->show();
}

void Form1::ComboSubCategoryEdit_Click() {
    if (ComboSubCategoryEdit->count() == 0 || !rsAccountsSubCategoryList)
        return;
    skipping(
        [this] { rsAccountsSubCategoryList->setAbsolutePosition(ComboSubCategoryEdit->currentIndex() + 1); });
}

void Form1::keepListCategory() {
    const QString filter = rsAccountsSubCategoryList ? rsAccountsSubCategoryList->Filter() : QString();
    if (filter.contains(Links))
        SubCatListCateg = Links;
    if (filter.contains(Shortcuts))
        SubCatListCateg = Shortcuts;
}

void Form1::CommandSubCatAdd_Click() {
    const QString shown = ComboSubCategory->currentText();
    int type = 0;
    const QString name =
        askInput(QStringLiteral("Plese Enter Sub Category"), QStringLiteral("Sub Category"), {}, true, &type);
    if (name.isEmpty())
        return;
    try {
        if (!rsAccountsSubCategoryList || rsAccountsSubCategoryList->State() != Recordset::adStateOpen)
            throw DbError(DbError::Kind::Usage, data::ErrorText::ObjectClosed);
        keepListCategory();
        const QString category = type == 0 ? Links : Shortcuts;
        rsAccountsSubCategoryList->setFilter(QStringLiteral("Description=") + quoted(name) +
                                             QStringLiteral(" and Categ=") + quoted(category));
        if (rsAccountsSubCategoryList->RecordCount() == 0) {
            rsAccountsSubCategoryList->AddNew();
            rsAccountsSubCategoryList->Fields(DescriptionColumn).setValue(name);
            rsAccountsSubCategoryList->Fields(QStringLiteral("Categ")).setValue(category);
            rsAccountsSubCategoryList->Update();
            doEvents();
        } else {
            MsgBox(QStringLiteral("Sub Category already Exists"));
        }
        pPopulateSubCategoryList();
        if (!shown.isEmpty())
            setComboText(ComboSubCategory, shown);
    } catch (const DbError& e) {
        MsgBox(e.description());
    }
}

void Form1::CommandSubCatDel_Click() {
    const QString shown = ComboSubCategory->currentText();
    if (ComboSubCategoryEdit->currentIndex() < 0) {
        MsgBox(QStringLiteral("Select a Sub Category"));
        return;
    }
    try {
        if (!rsAccountsSubCategoryList)
            throw DbError(DbError::Kind::Usage, data::ErrorText::ObjectClosed);
        rsAccountsSubCategoryList->setAbsolutePosition(ComboSubCategoryEdit->currentIndex() + 1);
        const QString name = rsAccountsSubCategoryList->Fields(DescriptionColumn).Value().toString();
        if (MsgBox(QStringLiteral("Are you sure you want to Delete SubCategory: ") + name +
                       QStringLiteral("?"),
                   vbYesNo, vbCritical) == vbNo)
            return;
        rsAccountsSubCategoryList->Delete(Recordset::adAffectCurrent);
        doEvents();
        pPopulateSubCategoryList();
        if (!shown.isEmpty())
            setComboText(ComboSubCategory, shown);
    } catch (const DbError& e) {
        MsgBox(e.description());
    }
}

// ---- Search and filters

void Form1::picToolBar_MouseMove(double x, double y) {
    Q_UNUSED(y);
    if (!hasRecords() || x < SearchLeft)
        return;
    TextSearch->show();
    ImageMoveNext->show();
}

void Form1::Form_MouseMove(double x, double y) {
    Q_UNUSED(x);
    if (y < HideSearchBelow)
        return;
    TextSearch->hide();
    ImageMoveNext->hide();
}

void Form1::mouseMoveEvent(QMouseEvent* event) {
    const double tpp = platform::twips::perPixel();
    Form_MouseMove(event->position().x() * tpp, event->position().y() * tpp);
    Form::mouseMoveEvent(event);
}

int Form1::findAndShow(bool fromNext) {
    const QString criterion = QStringLiteral("Description Like ") +
                              quoted(QStringLiteral("*") + TextSearch->text() + QStringLiteral("*"));
    const int attempts = fromNext ? 3 : 1;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        skipping([&] { rsAccounts->Find(criterion); });
        const int position = rsAccounts->AbsolutePosition();
        if (position > 0) {
            selectDescription(position - 1);
            return position;
        }
        skipping([this] { rsAccounts->MoveFirst(); });
    }
    // Nothing matched: the record shown stays the current one, so later saves land in it.
    skipping([this] { makeShownCurrent(); });
    return 0;
}

void Form1::TextSearch_Change() {
    if (!hasRecords())
        return;
    const QString text = TextSearch->text();
    // A record that holds the longer text holds the text typed before it: while the user types on, the
    // first match cannot lie before the last one, and there is none if there was none.
    const bool typedOn = lastSearchGeneration_ == setGeneration_ && text.size() > lastSearch_.size() &&
                         text.startsWith(lastSearch_);
    lastSearch_ = text;
    lastSearchGeneration_ = setGeneration_;
    if (typedOn && lastMatch_ == 0) {
        skipping([this] { makeShownCurrent(); });
        return;
    }
    skipping([&] { rsAccounts->setAbsolutePosition(typedOn ? lastMatch_ : 1); });
    lastMatch_ = findAndShow(false);
}

void Form1::ImageMoveNext_Click() {
    if (!hasRecords() || TextSearch->text().isEmpty())
        return;
    skipping([this] {
        makeShownCurrent();
        rsAccounts->MoveNext();
    });
    findAndShow(true);
}

void Form1::setFilterCatValue(bool ticked) {
    if (CheckFilterCat->isChecked() == ticked)
        return;
    CheckFilterCat->setChecked(ticked);
    CheckFilterCat_Click();
}

void Form1::setFilterSubCatValue(bool ticked) {
    if (CheckFilterSubCat->isChecked() == ticked)
        return;
    CheckFilterSubCat->setChecked(ticked);
    CheckFilterSubCat_Click();
}

void Form1::CheckFilterCat_Click() {
    if (isVisible())
        activateWindow();
    try {
        if (CheckFilterCat->isChecked()) {
            // The category of the record shown now, before the other filter reloads the records.
            const QString category = ComboCategory->currentText();
            if (!hasRecords() || category.isEmpty())
                return;
            if (CheckFilterSubCat->isChecked()) {
                setFilterSubCatValue(false);
                doEvents();
            }
            FilterCat = category;
        } else {
            // Unticking always switches a filter off, also when no record passes it; with no filter
            // in force there is nothing to reload.
            if (FilterCat.isEmpty())
                return;
            FilterCat.clear();
        }
        prsAccountsLoad();
    } catch (const DbError& e) {
        MsgBox(e.description());
    }
}

void Form1::CheckFilterSubCat_Click() {
    if (isVisible())
        activateWindow();
    try {
        if (CheckFilterSubCat->isChecked()) {
            const QString subCategory = ComboSubCategory->currentText();
            if (!hasRecords() || subCategory.isEmpty())
                return;
            if (CheckFilterCat->isChecked()) {
                setFilterCatValue(false);
                doEvents();
            }
            FilterSubCat = subCategory;
        } else {
            // Unticking always switches a filter off, also when no record passes it; with no filter
            // in force there is nothing to reload.
            if (FilterSubCat.isEmpty())
                return;
            FilterSubCat.clear();
        }
        prsAccountsLoad();
    } catch (const DbError& e) {
        MsgBox(e.description());
    }
}
