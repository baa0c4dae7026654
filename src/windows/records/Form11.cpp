/*
 * Builds a fixed-size input dialog laid out in twips: a prompt, a named text box, two hidden type
 * buttons and an OK button. Both the OK button and Enter in the text box go through CmdOK_Click.
 * CmdOK_Click keeps the dialog open while the type buttons show, text is typed and neither button
 * is checked. Otherwise it hides the dialog, and the caller reads TextInput. Form_Load paints the
 * grey ramp and centres the window.
 */
#include "windows/records/Form11.h"

#include "windows/common/GreyRamp.h"
#include "windows/common/Guarded.h"
#include "windows/common/MsgBox.h"
#include "windows/common/TabOrder.h"
#include "windows/common/TwipsGeometry.h"
#include "windows/common/WindowLook.h"
#include "windows/records/RecordsPictures.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

Form11::Form11() {
    initRecordsPictures();
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Input"));
    setFont(look::arial(8.25));
    look::setBackground(this, look::DialogGrey);
    setAutoFillBackground(true);
    resizeTwips(this, ClientWidth, ClientHeight);
    // Fixing the size must come after the twips resize, so the dialog stays at the size that
    // resize gave it.
    setFixedSize(size());

    Label1 = new QLabel(QStringLiteral("Input"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    setGeometryTwips(Label1, 240, 180, 4215, 285);

    Label4 = new QLabel(QStringLiteral("Description"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    // The prompt and the value's name are shown as they stand, never read as markup.
    Label1->setTextFormat(Qt::PlainText);
    Label4->setTextFormat(Qt::PlainText);
    Label4->setFont(look::arial(9));
    setGeometryTwips(Label4, 240, 690, 1300, 285);

    TextInput = new QLineEdit(this);
    TextInput->setObjectName(QStringLiteral("TextInput"));
    // QLineEdit also cuts text set in code to this length, so a start text of 30 characters shows
    // only its first 25.
    TextInput->setMaxLength(MaxLength);
    setGeometryTwips(TextInput, 1560, 645, 2895, 330);
    // Read out by the value's name, which the caller sets in Label4.
    Label4->setBuddy(TextInput);

    OptionLink = new QRadioButton(QStringLiteral("Links"), this);
    OptionLink->setObjectName(QStringLiteral("OptionLink"));
    setGeometryTwips(OptionLink, 1560, 1140, 1200, 285);
    // The caller shows both type buttons only when a type is wanted; CmdOK_Click checks whether
    // OptionLink is hidden to know this.
    OptionLink->hide();

    OptionShortcut = new QRadioButton(QStringLiteral("Shortcuts"), this);
    OptionShortcut->setObjectName(QStringLiteral("OptionShortcut"));
    setGeometryTwips(OptionShortcut, 2880, 1140, 1500, 285);
    OptionShortcut->hide();

    CmdOK = new QPushButton(this);
    CmdOK->setObjectName(QStringLiteral("CmdOK"));
    CmdOK->setIcon(QIcon(QStringLiteral(":/records/ok.png")));
    CmdOK->setIconSize(QSize(24, 24));
    CmdOK->setToolTip(QStringLiteral("OK"));
    CmdOK->setAccessibleName(QStringLiteral("OK"));
    setGeometryTwips(CmdOK, 3675, 1635, 780, 495);

    connect(CmdOK, &QPushButton::clicked, this, handlers::guarded(this, &Form11::CmdOK_Click));
    // Enter in the text box is the OK button.
    connect(TextInput, &QLineEdit::returnPressed, this, handlers::guarded(this, &Form11::CmdOK_Click));
    // Runs after every widget exists, so all of them get a place in the tab order.
    taborder::followLayout(this);
}

void Form11::Form_Load() {
    GreyRamp::paint(this, GreyRamp::standard(ClientWidth));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // Centres on the whole screen, taskbar included: a 400×200 window on a 1920×1080 screen
        // goes to about (760, 440).
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

void Form11::CmdOK_Click() {
    // Empty text skips the type check, so the dialog closes and the caller reads this as a cancel.
    if (!OptionLink->isHidden() && !TextInput->text().isEmpty() && !OptionLink->isChecked() &&
        !OptionShortcut->isChecked()) {
        MsgBox(QStringLiteral("Please Check Sub Category Type"));
        return;
    }
    hide();
}
