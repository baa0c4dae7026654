/*
 * Builds and runs the launcher menu: a white picture holding a grey icon strip, item labels from
 * the Label7 control array, flyout arrows beside Accounts, Links and Shortcuts, two subcategory
 * check boxes and a Tools popup menu. Form_Load opens the connection and the Options recordset,
 * and pInitlFrm then enables or disables the items by whether Options2 holds anything. A plain
 * item closes the other windows, runs and hides the launcher; a flyout item or arrow sets the
 * selected category, creates a fresh Form5, loads Form1 hidden so that it fills the flyout, and
 * then shows it. Settings are read from and written to the first Options row, and a read-only
 * error turns Module1::ReadOnlyMode on and warns once.
 */
#include "windows/launcher/Form4.h"

#include "app/Module1.h"
#include "data/DbError.h"
#include "data/FileOps.h"
#include "platform/DoEvents.h"
#include "platform/GlobalHotkey.h"
#include "platform/Registry.h"
#include "platform/Twips.h"
#include "windows/about/Form38.h"
#include "windows/common/Forms.h"
#include "windows/common/GreyRamp.h"
#include "windows/common/Guarded.h"
#include "windows/common/LockHooks.h"
#include "windows/common/MsgBox.h"
#include "windows/common/Regidtry.h"
#include "windows/common/TabOrder.h"
#include "windows/common/TwipsGeometry.h"
#include "windows/common/WindowLook.h"
#include "windows/common/WipeText.h"
#include "windows/formsfill/Form7.h"
#include "windows/launcher/Form5.h"
#include "windows/launcher/IdleLockChoice.h"
#include "windows/launcher/LauncherHotkey.h"
#include "windows/launcher/MergeFile.h"
#include "windows/login/Form2.h"
#include "windows/records/Form1.h"
#include "windows/startup/CompactDataBase.h"
#include "windows/transfer/TransferActions.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QCursor>
#include <QFrame>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStyle>

namespace {

// index is the Label7 array index that the click and key handlers switch on, and top is in twips;
// the indexes do not follow menu order, so index 0 ("About & Help") stands near the bottom.
struct Item {
    int index;
    const char* caption;
    int top;
};

// Items in the order they stand on the menu; captions as shown (one ampersand).
constexpr Item items[] = {
    {1, "Pelmora", 100},          {2, "Forms Fill", 400},
    {3, "Accounts", 810},         {4, "Links", 1110},
    {5, "Shortcuts", 1410},       {7, "Login", 1820},
    {8, "Change Password", 2120}, {10, "Tools & Options", 2420},
    {0, "About & Help", 2840},    {9, "Exit", 3140},
};

// All in twips. The three arrow tops equal the tops of items 3, 4 and 5, so each arrow sits level
// with its item.
constexpr double ItemLeft = 660;
constexpr double ItemHeight = 255;
constexpr double ArrowLeft = 2180;
constexpr int ArrowTops[] = {810, 1110, 1410};

// Unloads a window by name, so the launcher can close windows of layers it does not otherwise use.
void unloadByName(const char* name) {
    // When no window of that name is found, nothing is unloaded.
    if (Form* f = forms::named(QLatin1String(name)))
        f->unloadForm(Form::vbFormCode);
}

// A plain frame painted in one colour, used here for rectangles and the separator lines;
// autoFillBackground is what makes the palette's Window colour actually get painted.
QFrame* filledRect(QWidget* parent, const QString& name, const QColor& fill) {
    auto* f = new QFrame(parent);
    f->setObjectName(name);
    f->setAutoFillBackground(true);
    QPalette p = f->palette();
    p.setColor(QPalette::Window, fill);
    f->setPalette(p);
    return f;
}

// The style's standard icon rendered at 16 by 16 pixels.
QPixmap icon(QStyle::StandardPixmap which) {
    return QApplication::style()->standardIcon(which).pixmap(16, 16);
}

} // namespace

// Every child except the Tools menu is parented to Picture3, so all twips positions below are
// measured within the picture. Label7, PictureMenuArrow and Image2 are arrays given a name and
// their element-0 widget.
Form4::Form4()
    : Picture3(new ClickLabel(this)),
      Shape3(filledRect(Picture3, QStringLiteral("Shape3"), QColor(0xEB, 0xEB, 0xEB))),
      Shape2(filledRect(Picture3, QStringLiteral("Shape2"), QColor(0xC1, 0xD2, 0xEE))),
      Label7(QStringLiteral("Label7"), new ClickLabel(Picture3)),
      PictureMenuArrow(QStringLiteral("PictureMenuArrow"), new ClickLabel(Picture3)),
      CheckLinksSubCat(new QCheckBox(Picture3)), CheckShortcutsSubCat(new QCheckBox(Picture3)),
      Line1(filledRect(Picture3, QStringLiteral("Line1"), QColor(0xE0, 0xE0, 0xE0))),
      Line2(filledRect(Picture3, QStringLiteral("Line2"), QColor(0xE0, 0xE0, 0xE0))),
      Line3(filledRect(Picture3, QStringLiteral("Line3"), QColor(0xE0, 0xE0, 0xE0))),
      Image1(new ClickLabel(Picture3)), ImageHtml(new ClickLabel(Picture3)),
      ImageMenu(new ClickLabel(Picture3)), Image2(QStringLiteral("Image2"), new ClickLabel(Picture3)),
      Image3(new ClickLabel(Picture3)), mFile(new QMenu(this)) {
    setWindowTitle(QStringLiteral(" PelmoraExp"));
    // A tool window kept above others; with WA_ShowWithoutActivating, show() does not take
    // activation from the window in use.
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(platform::twips::toPixels(WidthTwips), platform::twips::toPixels(HeightTwips));

    Picture3->setObjectName(QStringLiteral("Picture3"));
    Picture3->setAutoFillBackground(true);
    QPalette white = Picture3->palette();
    white.setColor(QPalette::Window, Qt::white);
    Picture3->setPalette(white);
    Picture3->setMouseTracking(true);
    // Mouse tracking lets moves without a pressed button reach Picture3_MouseMove, which clears
    // the highlight whenever the pointer is over the bare picture.
    setGeometryTwips(Picture3, 0, 0, 2500, 5115);
    connect(Picture3, &ClickLabel::mouseMove, this,
            handlers::guarded([this](Qt::MouseButtons, Qt::KeyboardModifiers, double x, double y) {
                Picture3_MouseMove(x, y);
            }));

    // Shape3 is the grey strip behind the icons. Shape2 is the highlight bar, 1890 by 315 twips,
    // kept hidden until an item is hovered.
    setGeometryTwips(Shape3, 0, 0, 450, 3750);
    Shape2->setFrameShape(QFrame::Box);
    Shape2->setLineWidth(1);
    setGeometryTwips(Shape2, 540, 0, 1890, 315);
    Shape2->hide();
    setGeometryTwips(Line2, 550, 700, 1820, 15);
    setGeometryTwips(Line1, 550, 1710, 1820, 15);
    setGeometryTwips(Line3, 550, 2715, 1820, 15);

    // The items: element 0 is "About & Help"; the rest are copies of it.
    for (const Item& item : items) {
        ClickLabel* label = Label7.load(item.index);
        label->setText(QString::fromUtf8(item.caption));
        label->setAccessibleName(label->text());
        label->setMouseTracking(true);
        // Flyout items 3 to 5 are narrower (1350 against 1700 twips) and end at 2010 twips, short
        // of their arrows at 2180.
        const bool flyout = item.index >= 3 && item.index <= 5;
        setGeometryTwips(label, ItemLeft, item.top, flyout ? 1350 : 1700, ItemHeight);
        label->show();
    }
    // Being disabled, this item is never highlighted by Label7_MouseMove, and being hidden it is
    // left out of choosableItems.
    ClickLabel* hidden = Label7.load(6); // below the visible area, always disabled
    setGeometryTwips(hidden, ItemLeft, 3700, 1700, ItemHeight);
    hidden->setEnabled(false);
    Label7[7]->setFont(look::arial(8.25, true));
    QPalette loginColour = Label7[7]->palette();
    loginColour.setColor(QPalette::WindowText,
                         QColor(0x40, 0x40, 0x00)); // &H004040: blue 0, green 64, red 64
    Label7[7]->setPalette(loginColour);
    // Both handlers receive the array index of the label that sent the signal, so one slot serves
    // every item.
    Label7.connect(&ClickLabel::clicked, handlers::guarded(this, &Form4::Label7_Click));
    Label7.connect(&ClickLabel::mouseMove, [this](int index) { Label7_MouseMove(index); });

    // Element 0 only serves as the template and is hidden below. The visible arrows are elements 3
    // to 5, the same indexes as their items, which lets Label7_Click pass an item's index straight
    // to PictureMenuArrow_Click.
    PictureMenuArrow[0]->setPixmap(icon(QStyle::SP_ArrowLeft));
    PictureMenuArrow[0]->setCursor(Qt::PointingHandCursor);
    const char* arrowNames[] = {"Accounts list", "Links list", "Shortcuts list"};
    for (int i = 0; i < 3; ++i) {
        ClickLabel* arrow = PictureMenuArrow.load(3 + i);
        arrow->setAccessibleName(QString::fromUtf8(arrowNames[i]));
        setGeometryTwips(arrow, ArrowLeft, ArrowTops[i], 240, 240);
        arrow->show();
    }
    PictureMenuArrow[0]->hide();
    PictureMenuArrow.connect(&ClickLabel::clicked, handlers::guarded(this, &Form4::PictureMenuArrow_Click));

    CheckLinksSubCat->setObjectName(QStringLiteral("CheckLinksSubCat"));
    CheckLinksSubCat->setToolTip(QStringLiteral("Show by SubCategory"));
    CheckLinksSubCat->setAccessibleName(QStringLiteral("Show Links by SubCategory"));
    setGeometryTwips(CheckLinksSubCat, 1760, 1130, 180, 180);
    CheckShortcutsSubCat->setObjectName(QStringLiteral("CheckShortcutsSubCat"));
    CheckShortcutsSubCat->setToolTip(QStringLiteral("Show by SubCategory"));
    CheckShortcutsSubCat->setAccessibleName(QStringLiteral("Show Shortcuts by SubCategory"));
    setGeometryTwips(CheckShortcutsSubCat, 1760, 1430, 180, 180);
    // The style's indicator is larger than these small boxes; fit it inside.
    for (QCheckBox* box : {CheckLinksSubCat, CheckShortcutsSubCat})
        box->setStyleSheet(QStringLiteral("QCheckBox::indicator { width: %1px; height: %1px; }")
                               .arg(platform::twips::toPixels(180) - 1));
    // toggled also fires when the program calls setChecked, which is why showStoredSubCatOptions
    // blocks the boxes' signals while it sets them.
    connect(CheckLinksSubCat, &QCheckBox::toggled, this,
            handlers::guarded(this, &Form4::CheckLinksSubCat_Click));
    connect(CheckShortcutsSubCat, &QCheckBox::toggled, this,
            handlers::guarded(this, &Form4::CheckShortcutsSubCat_Click));

    // Item icons in the grey strip; they have no actions of their own.
    const auto placeIcon = [](ClickLabel* image, const QString& name, QStyle::StandardPixmap which,
                              int itemTop, const QString& tip = {}) {
        // Only named images get an object name; Image2 elements keep the one their array has. Each
        // icon is 240 twips square and sits 10 twips above its item's top.
        if (!name.isEmpty())
            image->setObjectName(name);
        image->setPixmap(icon(which));
        image->setAlignment(Qt::AlignCenter);
        image->setToolTip(tip);
        setGeometryTwips(image, 90, itemTop - 10, 240, 240);
        image->show();
    };
    placeIcon(Image1, QStringLiteral("Image1"), QStyle::SP_FileDialogDetailedView, 100, QStringLiteral("Go"));
    placeIcon(Image3, QStringLiteral("Image3"), QStyle::SP_FileDialogContentsView, 400,
              QStringLiteral("Edit Labels List"));
    // Image2 elements 0 to 6 belong to items 3, 4, 5, 7, 8 and 9 and to the hidden item at 3700,
    // matched by the same tops.
    placeIcon(Image2[0], {}, QStyle::SP_ComputerIcon, 810);
    placeIcon(Image2.load(1), {}, QStyle::SP_DriveNetIcon, 1110);
    placeIcon(Image2.load(2), {}, QStyle::SP_DirLinkIcon, 1410, QStringLiteral("Go"));
    placeIcon(Image2.load(3), {}, QStyle::SP_DialogApplyButton, 1820);
    placeIcon(Image2.load(4), {}, QStyle::SP_BrowserReload, 2120);
    placeIcon(Image2.load(5), {}, QStyle::SP_DialogCloseButton, 3140);
    placeIcon(Image2.load(6), {}, QStyle::SP_DialogCancelButton, 3700);
    placeIcon(ImageMenu, QStringLiteral("ImageMenu"), QStyle::SP_FileDialogListView, 2420);
    placeIcon(ImageHtml, QStringLiteral("ImageHtml"), QStyle::SP_MessageBoxQuestion, 2840);

    mFile->setObjectName(QStringLiteral("mFile"));
    mAutoStartApllication = mFile->addAction(QStringLiteral("Auto Start Apllication"));
    mAutoStartApllication->setObjectName(QStringLiteral("mAutoStartApllication"));
    mUndoAutoStart = mFile->addAction(QStringLiteral("Undo Auto Start"));
    mUndoAutoStart->setObjectName(QStringLiteral("mUndoAutoStart"));
    mFile->addSeparator();
    mCompactDataBase = mFile->addAction(QStringLiteral("Compact DataBase"));
    mCompactDataBase->setObjectName(QStringLiteral("mCompactDataBase"));
    connect(mAutoStartApllication, &QAction::triggered, this,
            handlers::guarded(this, &Form4::mAutoStartApllication_Click));
    connect(mUndoAutoStart, &QAction::triggered, this, handlers::guarded(this, &Form4::mUndoAutoStart_Click));
    connect(mCompactDataBase, &QAction::triggered, this,
            handlers::guarded(this, &Form4::mCompactDataBase_Click));
    mLockWhenIdle = mFile->addAction(QStringLiteral("Lock When Idle\u2026"));
    mLockWhenIdle->setObjectName(QStringLiteral("mLockWhenIdle"));
    connect(mLockWhenIdle, &QAction::triggered, this, handlers::guarded(this, &Form4::mLockWhenIdle_Click));
    // Import and export, last. Locked while logged out, as the records are.
    QAction* mImport = mFile->addAction(QStringLiteral("Import\u2026"));
    mImport->setObjectName(QStringLiteral("mImport"));
    QAction* mExport = mFile->addAction(QStringLiteral("Export\u2026"));
    mExport->setObjectName(QStringLiteral("mExport"));
    // Label7[1] is enabled only in the logged-in state set by pEnableMenu, so it stands for
    // "logged in" here. The other windows are closed before the file dialog runs.
    connect(mImport, &QAction::triggered, this, handlers::guarded([this] {
                if (!Label7[1]->isEnabled())
                    return;
                pUnload_Frms();
                transfer::importFromFile(this);
            }));
    connect(mExport, &QAction::triggered, this, handlers::guarded([this] {
                if (!Label7[1]->isEnabled())
                    return;
                pUnload_Frms();
                transfer::exportToFile(this);
            }));

    // A second copy of the database merged into it: locked while logged out, as the records are.
    QAction* mMergeFile = mFile->addAction(QStringLiteral("Merge With Another File\u2026"));
    mMergeFile->setObjectName(QStringLiteral("mMergeFile"));
    connect(mMergeFile, &QAction::triggered, this, handlers::guarded([this] {
                if (!Label7[1]->isEnabled())
                    return;
                pUnload_Frms();
                // rs is closed before cn because it was opened on that connection; both are then
                // reopened the way Form_Load opens them.
                launcher::mergeWithFile(this);
                // The settings row as merged, through a connection that tracks changes also when the
                // merge gave the file its side tables just now.
                rs.Close();
                cn.Close();
                cn.Open(Module1::connectionString());
                rs.Open(QStringLiteral("Select * from Options"), cn);
                rs.MoveFirst();
            }));

    mHotkey = mFile->addAction(QStringLiteral("Hotkey\u2026"));
    mHotkey->setObjectName(QStringLiteral("mHotkey"));
    connect(mHotkey, &QAction::triggered, this, handlers::guarded(this, &Form4::mHotkey_Click));
    mLauncherHotkey = mFile->addAction(QStringLiteral("Launcher Hotkey\u2026"));
    mLauncherHotkey->setObjectName(QStringLiteral("mLauncherHotkey"));
    connect(mLauncherHotkey, &QAction::triggered, this,
            handlers::guarded(this, &Form4::mLauncherHotkey_Click));

    // The Tools menu by key, wherever the focus is in the window.
    for (const QKeySequence& keys : {QKeySequence(Qt::ALT | Qt::Key_T), QKeySequence(Qt::Key_Menu)}) {
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, handlers::guarded([this] {
                    Label7[10]->setFocus(Qt::ShortcutFocusReason);
                    Label7_Click(10);
                }));
    }

    // The highlight bar lies over the strip and the ramp, under everything that can be clicked.
    Shape2->raise();
    for (int index : Label7.indexes())
        Label7[index]->raise();
    for (int index : PictureMenuArrow.indexes())
        PictureMenuArrow[index]->raise();
    CheckLinksSubCat->raise();
    CheckShortcutsSubCat->raise();
    taborder::followLayout(this);
}

Form4::~Form4() = default;

// The connection and recordset are closed first when open, so loading again on a form that kept
// them open starts cleanly. pInitlFrm needs rs open, so it must come last.
void Form4::Form_Load() {
    // Lighter towards the top: 180 at the bottom of the picture, rising 0.26 every 10 twips upwards.
    GreyRamp::paint(Picture3, GreyRamp::Ramp{.start = 180,
                                             .step = 0.26,
                                             .lines = GreyRamp::Lines::Horizontal,
                                             .order = GreyRamp::Order::Down,
                                             .extentTwips = 5115,
                                             .spacingTwips = 10});
    if (cn.State() == data::Connection::adStateOpen)
        cn.Close();
    cn.Open(Module1::connectionString());
    if (rs.State() == data::Recordset::adStateOpen)
        rs.Close();
    rs.Open(QStringLiteral("Select * from Options"), cn);
    rs.MoveFirst();
    pInitlFrm();
}

// Closing is always cancelled: the launcher only hides and stays loaded, after the flyout windows
// Form5 and Form6 are unloaded.
void Form4::Form_Unload(bool& cancel) {
    unloadByName("Form5");
    unloadByName("Form6");
    hide();
    cancel = true;
}

// The login window is only hidden; the others are unloaded in this order, Form1 last.
void Form4::pUnload_Frms() {
    if (Form2* login = forms::find<Form2>())
        login->hide();
    for (const char* name : {"Form7", "Form38", "Form6", "Form5", "Form1"})
        unloadByName(name);
}

// When all three arrows are hidden, as pDisableMenu leaves them while logged out, they stay
// hidden; when only the open flyout's arrow is hidden, all three come back.
void Form4::hideEvent(QHideEvent* event) {
    Form::hideEvent(event);
    // An arrow stays hidden only while its flyout shows; the launcher shown again offers all of them.
    if (!PictureMenuArrow[3]->isHidden() || !PictureMenuArrow[4]->isHidden() ||
        !PictureMenuArrow[5]->isHidden())
        for (int i = 3; i <= 5; ++i)
            PictureMenuArrow[i]->show();
}

// The logged-in state: item 7 reads Logout, items 1 to 8 and the three arrows and both boxes
// become usable. Items 0, 9 and 10 are not touched.
void Form4::pEnableMenu() {
    Label7[7]->setText(QStringLiteral("Logout"));
    Label7[7]->setAccessibleName(Label7[7]->text());
    for (int i = 1; i <= 5; ++i)
        Label7[i]->setEnabled(true);
    for (int i = 3; i <= 5; ++i)
        PictureMenuArrow[i]->show();
    Label7[8]->setEnabled(true);
    CheckLinksSubCat->show();
    CheckShortcutsSubCat->show();
    platform::doEvents();
}

// The logged-out state: item 7 reads Login and stays enabled, while the record items, Change
// Password, the arrows and the boxes are locked away. Items 0, 9 and 10 stay as they are.
void Form4::pDisableMenu() {
    Label7[7]->setText(QStringLiteral("Login"));
    Label7[7]->setAccessibleName(Label7[7]->text());
    Label7[7]->setEnabled(true);
    for (int i = 1; i <= 5; ++i)
        Label7[i]->setEnabled(false);
    for (int i = 3; i <= 5; ++i)
        PictureMenuArrow[i]->hide();
    Label7[8]->setEnabled(false);
    CheckLinksSubCat->hide();
    CheckShortcutsSubCat->hide();
    platform::doEvents();
}

// The Login prompt is reset before any other window is closed.
void Form4::pInitlFrm() {
    Label7[7]->setText(QStringLiteral("Login"));
    if (Form2* login = forms::find<Form2>())
        login->Label1->setText(Form2::IdlePrompt);
    pUnload_Frms();
    try {
        rs.MoveFirst();
        // Anything stored in Options2 means a login is required, so the menu starts locked. An
        // empty Options2 opens the menu at once and disables Login, since there is nothing to log
        // in to. A database error leaves the menu as it was.
        if (rs.Fields(QStringLiteral("Options2")).ActualSize() > 0) {
            pDisableMenu();
        } else {
            pEnableMenu();
            Label7[7]->setEnabled(false);
        }
    } catch (const data::DbError&) {
    }
    showStoredSubCatOptions();
    // A medium that cannot be written is found out here, once, by asking rather than by writing.
    if (!Module1::ReadOnlyMode && !data::FileOps::writable(Module1::appFile(Module1::DatabaseFile))) {
        Module1::ReadOnlyMode = true;
        MsgBox(Module1::NonWritableDisk);
    }
}

// Only the exact text "Yes" shows as checked; any other value, or a read that fails, shows the box
// unchecked.
void Form4::showStoredSubCatOptions() {
    // The boxes show what is stored; showing them stores nothing, so that a file only looked at stays
    // as it is (a synced copy would otherwise differ on every machine that opened it).
    const auto showStored = [this](QCheckBox* box, const QString& column) {
        bool yes = false;
        try {
            rs.MoveFirst();
            yes = rs.Fields(column).Value().toString() == QLatin1String("Yes");
        } catch (const data::DbError&) {
        }
        // Without the blocker, setChecked would fire toggled and the click handlers would write
        // the value straight back.
        const QSignalBlocker quiet(box);
        box->setChecked(yes);
    };
    showStored(CheckLinksSubCat, QStringLiteral("Options4"));
    showStored(CheckShortcutsSubCat, QStringLiteral("Options5"));
}

// Does nothing unless both connection and recordset are open. Reopening rs on the existing
// connection re-reads the Options row from the file. If the reopen fails, the boxes are not
// refreshed.
void Form4::reloadFromFile() {
    if (cn.State() != data::Connection::adStateOpen || rs.State() != data::Recordset::adStateOpen)
        return;
    try {
        rs.Close();
        rs.Open(QStringLiteral("Select * from Options"), cn);
    } catch (const data::DbError&) {
        return; // the next use reads it again
    }
    showStoredSubCatOptions();
}

// Errors are not caught here, so each caller decides how to handle a failed write.
void Form4::saveSubCatOption(const QString& column, bool checked) {
    rs.MoveFirst();
    rs.Fields(column).setValue(checked ? QStringLiteral("Yes") : QStringLiteral("N0"));
    rs.Update();
}

// A read-only error turns the read-only flag on and warns once; every other database error is
// dropped. Either way the box keeps its new state without it being stored.
void Form4::CheckLinksSubCat_Click() {
    try {
        saveSubCatOption(QStringLiteral("Options4"), CheckLinksSubCat->isChecked());
    } catch (const data::DbError& e) {
        if (e.description() == data::ErrorText::ReadOnly && !Module1::ReadOnlyMode) {
            Module1::ReadOnlyMode = true;
            MsgBox(Module1::NonWritableDisk);
        }
    }
}

// Every database error is dropped here, including a read-only one, so no warning is shown.
void Form4::CheckShortcutsSubCat_Click() {
    try {
        saveSubCatOption(QStringLiteral("Options5"), CheckShortcutsSubCat->isChecked());
    } catch (const data::DbError&) {
    }
}

// Disabled or missing items get no highlight. The early return keeps the bar from being moved
// again on every move over the item it already marks.
void Form4::Label7_MouseMove(int index) {
    ClickLabel* item = Label7[index];
    if (!item || !item->isEnabled())
        return;
    if (LastHiliteIdx == QVariant(index) && !Shape2->isHidden())
        return;
    // The bar starts 40 twips above the item. For item 3 at 810 the bar runs from 770 to 1085 and
    // covers the item's text, which ends at 1065.
    moveTwips(Shape2, leftTwips(Shape2), topTwips(item) - 40);
    Shape2->show();
    LastHiliteIdx = index;
}

// The pointer is over the picture itself and not over an item, so the highlight goes. Once at
// least one arrow shows and the pointer is at least 150 twips left of the arrow column (x at or
// below 2030), all three arrows come back, including the one hidden for an open flyout.
void Form4::Picture3_MouseMove(double x, double) {
    Shape2->hide();
    const bool anyArrow = !PictureMenuArrow[3]->isHidden() || !PictureMenuArrow[4]->isHidden() ||
                          !PictureMenuArrow[5]->isHidden();
    if (anyArrow && x <= leftTwips(PictureMenuArrow[3]) - 150) {
        for (int i = 3; i <= 5; ++i)
            PictureMenuArrow[i]->show();
    }
}

// Flyout items leave the other windows open and the launcher shown. Any other item closes the
// other windows, runs, and then hides the launcher. When an item throws, its message is shown and
// the hide is skipped, so the launcher stays up.
void Form4::Label7_Click(int index) {
    try {
        if (index >= 3 && index <= 5) {
            PictureMenuArrow_Click(index);
            return;
        }
        pUnload_Frms();
        runItem(index);
        hide();
    } catch (const data::DbError& e) {
        MsgBox(e.description());
    } catch (const std::exception& e) {
        MsgBox(QString::fromLocal8Bit(e.what()));
    }
}

void Form4::runItem(int index) {
    switch (index) {
    // The launcher is hidden before the About window is shown; Label7_Click hides it again once
    // this returns.
    case 0:
        hide();
        platform::doEvents();
        if (Form38* about = forms::get<Form38>()) {
            about->show();
            // Chosen from the keyboard, the keys go on in the window it opened.
            about->activateWindow();
        }
        break;
    // Clears the selected category and unloads any records window before showing one again at the
    // right edge.
    case 1:
        Module1::SelCategory.clear();
        unloadByName("Form1");
        platform::doEvents();
        Form1::showAtRightEdge();
        break;
    case 2:
        if (Form7* sets = Form7::showWindow())
            sets->activateWindow();
        break;
    // Login or logout is run by the login window's own handler, as Exit is for item 9.
    case 7:
        forms::get<Form2>()->mLog_Click();
        break;
    // The login window is reused as the change-password dialog: new title, emptied password field
    // and the new-password prompt.
    case 8: {
        Form2* login = forms::get<Form2>();
        login->setWindowTitle(QStringLiteral("Change Pwd"));
        wipeText(login->TextPwd);
        login->Label1->setText(Form2::NewPasswordPrompt);
        login->show();
        break;
    }
    case 9:
        forms::get<Form2>()->mExit_Click();
        break;
    case 10:
        // The menu opens under the item when the item has focus, as after the keyboard shortcuts,
        // and at the pointer otherwise.
        showToolsMenu(Label7[10]->hasFocus());
        break;
    default:
        break;
    }
}

// Only the chosen arrow is hidden. Form6, Form5 and Form1 are unloaded so that a fresh flyout and
// records window are created below.
void Form4::PictureMenuArrow_Click(int index) {
    for (int i = 3; i <= 5; ++i)
        PictureMenuArrow[i]->setVisible(i != index);
    platform::doEvents();
    for (const char* name : {"Form6", "Form5", "Form1"})
        unloadByName(name);
    platform::doEvents();

    // A QPointer, so that the check further down notices if the flyout is deleted while events are
    // processed.
    const QPointer<Form5> flyout = forms::get<Form5>();
    // Placed with its unsized height first; placeFilled moves it once the records window has
    // filled it.
    flyout->placeLeftOf(this, flyout->windowHeightTwips());
    platform::doEvents();
    switch (index) {
    case 3:
        Module1::SelCategory = QStringLiteral("Accounts");
        break;
    // Links and Shortcuts set SelSubCatCateg when their subcategory box is checked and SelCategory
    // otherwise; the other of the two variables is not changed here. Accounts always sets
    // SelCategory.
    case 4:
        (CheckLinksSubCat->isChecked() ? Module1::SelSubCatCateg : Module1::SelCategory) =
            QStringLiteral("Links");
        break;
    case 5:
        (CheckShortcutsSubCat->isChecked() ? Module1::SelSubCatCateg : Module1::SelCategory) =
            QStringLiteral("Shortcuts");
        break;
    default:
        break;
    }
    // Loaded hidden, the records window fills and sizes the flyout. A step that fails is passed over.
    try {
        forms::get<Form1>();
    } catch (const std::exception&) {
    }
    platform::doEvents();
    // Closed meanwhile (by its timer, or another click), the flyout stays closed.
    if (!flyout || forms::find<Form5>() != flyout)
        return;
    flyout->placeFilled();
    flyout->show();
}

void Form4::showToolsMenu(bool underItem) {
    // exec blocks until the menu closes. Under the item means at the item's bottom-left corner in
    // screen coordinates.
    mFile->exec(underItem ? Label7[10]->mapToGlobal(QPoint(0, Label7[10]->height())) : QCursor::pos());
}

// Items in menu order, as the items array lists them, not in index order; only visible, enabled
// labels count, so the logged-out state leaves just the items still enabled.
QList<ClickLabel*> Form4::choosableItems() const {
    QList<ClickLabel*> shown;
    for (const Item& item : items)
        if (ClickLabel* label = Label7[item.index]; label && label->isVisible() && label->isEnabled())
            shown.append(label);
    return shown;
}

void Form4::focusFirstItem() {
    const QList<ClickLabel*> shown = choosableItems();
    if (!shown.isEmpty())
        shown.first()->setFocus(Qt::ShortcutFocusReason);
}

// Down and Up move focus among choosableItems and wrap. With five items, Down at position 4 gives
// (4 + 1 + 5) % 5 = 0, and Up at 0 gives (0 - 1 + 5) % 5 = 4. With no item focused, Down goes to
// the first and Up to the last.
void Form4::keyPressEvent(QKeyEvent* event) {
    const QList<ClickLabel*> shown = choosableItems();
    const qsizetype at = shown.indexOf(qobject_cast<ClickLabel*>(focusWidget()));
    switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Up:
        if (!shown.isEmpty()) {
            const qsizetype step = event->key() == Qt::Key_Down ? 1 : -1;
            const qsizetype next =
                at < 0 ? (step > 0 ? 0 : shown.size() - 1) : (at + step + shown.size()) % shown.size();
            shown[next]->setFocus(event->key() == Qt::Key_Down ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        }
        return;
    // Left on a non-flyout item, or with no item focused, falls through to the base handler.
    case Qt::Key_Left:
        // The flyout opens to the left of its item.
        for (int index = 3; index <= 5; ++index)
            if (at >= 0 && shown[at] == Label7[index]) {
                Label7_Click(index);
                return;
            }
        break;
    case Qt::Key_Escape:
        // Escape unloads the launcher through the same path as closing it.
        unloadForm(vbFormCode);
        return;
    default:
        break;
    }
    Form::keyPressEvent(event);
}

// The search hotkey is stored in Options8 and the launcher hotkey in Options9; each falls back to
// its own default key.
void Form4::mHotkey_Click() {
    askHotkey(
        QStringLiteral("Options8"),
        QStringLiteral("Key that opens the search window from anywhere (for example Ctrl+Alt+P), or Off:"),
        platform::GlobalHotkey::DefaultKey, hotkeyChanged);
}

void Form4::mLauncherHotkey_Click() {
    askHotkey(QStringLiteral("Options9"),
              QStringLiteral("Key that opens this menu from anywhere (for example Ctrl+Alt+O), or Off:"),
              LauncherHotkey::DefaultKey, launcherHotkeyChanged);
}

void Form4::askHotkey(const QString& column, const QString& prompt, const QString& defaultKey,
                      const std::function<void(const QString&)>& changed) {
    rs.MoveFirst();
    const QString stored = rs.Fields(column).Value().toString();
    // The prompt shows the stored key, or the default when nothing is stored. An answer that is
    // empty after trimming changes nothing.
    const QString typed = InputBox(prompt, {}, stored.isEmpty() ? defaultKey : stored).trimmed();
    if (typed.isEmpty())
        return;
    QString value = QStringLiteral("Off");
    // "Off" in any letter case is stored as "Off". Anything else must parse as a key combination
    // and is stored in QKeySequence's portable text form; text that does not parse is reported and
    // nothing is stored.
    if (typed.compare(value, Qt::CaseInsensitive) != 0) {
        QKeyCombination key;
        if (!platform::GlobalHotkey::parse(typed, &key)) {
            MsgBox(QStringLiteral("\"%1\" is not a key combination such as Ctrl+Alt+P.").arg(typed));
            return;
        }
        value = QKeySequence(key).toString(QKeySequence::PortableText);
    }
    try {
        rs.MoveFirst();
        rs.Fields(column).setValue(value);
        rs.Update();
    } catch (const data::DbError& e) {
        // Kept for this run only when the file cannot be written.
        if (e.description() != data::ErrorText::ReadOnly)
            throw;
        if (!Module1::ReadOnlyMode) {
            Module1::ReadOnlyMode = true;
            MsgBox(Module1::NonWritableDisk);
        }
    }
    // The callback runs also when the file is read-only, so the key applies for this run.
    if (changed)
        changed(value);
}

void Form4::mAutoStartApllication_Click() {
    namespace reg = platform::registry;
    MsgBox(QStringLiteral("Administrator Privilege required for this Option. Click OK to continue."),
           vbOKOnly, vbInformation);
    try {
        // The program file itself: an installed program keeps its data elsewhere than beside it.
        const QString program = QCoreApplication::applicationFilePath();
        // Writes a PelmoraExp value under the machine-wide Run key, pointing at the program file;
        // a failure is shown together with the administrator hint.
        Regidtry::pRegSetValue(reg::HKEY_LOCAL_MACHINE, reg::RunKey, QStringLiteral("PelmoraExp"), program,
                               reg::REG_SZ);
    } catch (const std::exception& e) {
        MsgBox(QString::fromLocal8Bit(e.what()) +
               QStringLiteral(
                   "\r\nFor Newer Windows Versions as Windows Vista and Windows 7, Run Application One "
                   "Time as Administrator to be able to Access this Feature."));
    }
}

void Form4::mUndoAutoStart_Click() {
    namespace reg = platform::registry;
    // Removes the same value that mAutoStartApllication_Click writes; errors are not caught here.
    Regidtry::pRegDeleteValue(reg::HKEY_LOCAL_MACHINE, reg::RunKey, QStringLiteral("PelmoraExp"));
}

void Form4::mLockWhenIdle_Click() {
    // A choice of whoever may use the records: locked while logged out, as they are.
    if (!Label7[1]->isEnabled())
        return;
    const QString Options7 = QStringLiteral("Options7");
    rs.MoveFirst();
    // The dialog starts from the minutes stored in Options7. An empty optional means the dialog
    // was left without a choice.
    IdleLockChoice choice(IdleLockChoice::minutesFrom(rs.Fields(Options7).Value()), this);
    const std::optional<int> minutes = choice.ask();
    if (!minutes)
        return;
    // The choice holds for this run even where the file cannot keep it.
    LockHooks::idleMinutesChosen(*minutes);
    try {
        rs.MoveFirst();
        rs.Fields(Options7).setValue(IdleLockChoice::toStored(*minutes));
        rs.Update();
    } catch (const data::DbError& e) {
        // Only a read-only error is absorbed; others are rethrown, after the new minutes have
        // already been applied for this run.
        if (e.description() != data::ErrorText::ReadOnly)
            throw;
        if (!Module1::ReadOnlyMode) {
            Module1::ReadOnlyMode = true;
            MsgBox(Module1::NonWritableDisk);
        }
    }
}

// The other windows are closed first, and compacting is given the launcher's own open connection.
void Form4::mCompactDataBase_Click() {
    pUnload_Frms();
    Module1::CompactDataBaseFromLauncher(cn);
}
