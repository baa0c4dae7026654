/*
 * Builds the welcome window on a fixed 7200 by 6300 twip area: logo and icon, a name label with a
 * white shadow copy, a read-only welcome text, a clickable link label, and a bottom strip holding
 * a shadowed label and the OK button. Form_Load centres the window, paints grey ramps over the
 * window and the strip, fills the welcome text, and appends the version to both strip labels.
 * Clicking the link opens SiteAddress through the platform shell, and OK unloads the window.
 */
#include "windows/startup/Form8.h"

#include "app/Module1.h"
#include "platform/Shell.h"
#include "resources/common/Pictures.h"
#include "windows/common/ClickLabel.h"
#include "windows/common/Forms.h"
#include "windows/common/GreyRamp.h"
#include "windows/common/TwipsGeometry.h"
#include "windows/common/WindowLook.h"
#include "windows/startup/OkButton.h"
#include "windows/startup/ScreenTwips.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {
// DarkGrey is the text colour of the welcome box and of Label3.
const QColor DarkGrey(0x40, 0x40, 0x40);
const QColor Navy(0, 0, 0x80);

constexpr double ClientWidth = 7200;
constexpr double ClientHeight = 6300;
// The strip sits flush with the bottom edge, so its top is at 6300 - 500 = 5800 twips.
constexpr double StripHeight = 500;
constexpr double Shadow = 30; // the white copy of a label sits this far right and down

// Only the WindowText role changes, which QLabel uses for its text; every other role keeps the
// widget's palette.
void setTextColour(QWidget* w, const QColor& colour) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, colour);
    w->setPalette(p);
}

// Makes a named label with its font and text colour; the caller places it.
QLabel* label(QWidget* parent, const QString& name, const QString& text, const QFont& f,
              const QColor& colour) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setFont(f);
    setTextColour(l, colour);
    return l;
}

} // namespace

Form8::Form8() {
    // CustomizeWindowHint drops the default buttons, so the window has only a title and a close
    // button.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Pelmora Express"));
    setWindowIcon(Pictures::programIcon());
    look::setBackground(this, look::DialogGrey);
    resizeTwips(this, ClientWidth, ClientHeight);
    // The size reached from twips is frozen, so the window cannot be resized.
    setFixedSize(size());

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(Pictures::logo());
    setGeometryTwips(Image1, 360, 300, 4200, 1500);

    Image3 = new QLabel(this);
    Image3->setObjectName(QStringLiteral("Image3"));
    setGeometryTwips(Image3, 5520, 360, 720, 720);
    // The pixmap is requested after the geometry is set, so the icon is made at the label's
    // 720-twip width in pixels.
    Image3->setPixmap(Pictures::programIcon(Image3->width()));

    // The white copy first, so the navy one is drawn over it.
    Label2 = label(this, QStringLiteral("Label2"), QStringLiteral("Orvane Labs"),
                   look::timesNewRoman(14.25, true), Qt::white);
    Label2->setAlignment(Qt::AlignCenter);
    // The shadow sits at 4710,1230, 30 twips right of and below the navy copy at 4680,1200.
    setGeometryTwips(Label2, 4680 + Shadow, 1200 + Shadow, 2400, 420);
    Label1 = label(this, QStringLiteral("Label1"), QStringLiteral("Orvane Labs"),
                   look::timesNewRoman(14.25, true), Navy);
    Label1->setAlignment(Qt::AlignCenter);
    setGeometryTwips(Label1, 4680, 1200, 2400, 420);

    Text1 = new QPlainTextEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setReadOnly(true);
    // The scroll bar always shows, whether or not the welcome text overflows the box.
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1->setFont(look::arial(9.75));
    QPalette tp = Text1->palette();
    tp.setColor(QPalette::Base, Qt::white);
    tp.setColor(QPalette::Text, DarkGrey);
    Text1->setPalette(tp);
    Text1->setAccessibleName(QStringLiteral("Welcome"));
    setGeometryTwips(Text1, 360, 2040, 6480, 2280);

    Label3 = new QLabel(QStringLiteral("Visit Our Lady of Varnholt Web - Apparitions and Messages"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setAlignment(Qt::AlignCenter);
    setTextColour(Label3, DarkGrey);
    // This label spans the whole client width, so centring it centres it on the window.
    setGeometryTwips(Label3, 0, 4500, ClientWidth, 270);

    Label4 = new ClickLabel(this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setText(SiteName);
    Label4->setAlignment(Qt::AlignCenter);
    QFont link = Label4->font();
    link.setBold(true);
    link.setUnderline(true);
    Label4->setFont(link);
    setTextColour(Label4, Navy);
    Label4->setCursor(Qt::PointingHandCursor);
    Label4->setAccessibleName(SiteName);
    setGeometryTwips(Label4, 1860, 4800, 3480, 285);
    // The label shows SiteName, and a click runs Label4_Click, which opens SiteAddress.
    connect(Label4, &ClickLabel::clicked, this, &Form8::Label4_Click);

    PictureButtonsBack = new QWidget(this);
    PictureButtonsBack->setObjectName(QStringLiteral("PictureButtonsBack"));
    // The strip is a plain child widget, so the ramp painted in Form_Load covers only the bottom
    // 500 twips.
    setGeometryTwips(PictureButtonsBack, 0, ClientHeight - StripHeight, ClientWidth, StripHeight);

    // These labels are children of the strip, so their positions count from the strip's top-left
    // corner, not the window's.
    LabelButtom1 = label(PictureButtonsBack, QStringLiteral("LabelButtom1"), QStringLiteral("PelmoraExp"),
                         look::timesNewRoman(12, true), Qt::white);
    setGeometryTwips(LabelButtom1, 240 + Shadow, 75 + Shadow, 3000, 330);
    LabelButtom = label(PictureButtonsBack, QStringLiteral("LabelButtom"), QStringLiteral("PelmoraExp"),
                        look::timesNewRoman(12, true), Navy);
    setGeometryTwips(LabelButtom, 240, 75, 3000, 330);

    // The OK button sits in the strip too, near its right end (6060 + 900 = 6960 of 7200).
    CmdOK = makeOkButton(PictureButtonsBack);
    setGeometryTwips(CmdOK, 6060, 55, 900, 390);
    connect(CmdOK, &QPushButton::clicked, this, &Form8::CmdOK_Click);
}

void Form8::Form_Load() {
    centreOnScreen(this);
    // The window's background ramp spans its width in twips, with the settings standard() gives.
    GreyRamp::paint(this, GreyRamp::standard(int(widthTwips(this))));

    // The strip has its own ramp: horizontal lines from start 150 in steps of 0.28, drawn downward
    // over the strip's height.
    GreyRamp::Ramp strip;
    strip.start = 150;
    strip.step = 0.28;
    strip.lines = GreyRamp::Lines::Horizontal;
    strip.order = GreyRamp::Order::Down;
    strip.extentTwips = int(heightTwips(PictureButtonsBack));
    GreyRamp::paint(PictureButtonsBack, strip);

    Text1->setPlainText(
        QStringLiteral("Welcome to Pelmora Express") + QStringLiteral("\r\n\r\n") +
        QStringLiteral("Created Database 'Pelmora.mdb'. No Setup, and No Registration required for "
                       "this Software, and No Limitation.") +
        QStringLiteral("\r\n\r\n") +
        QStringLiteral("If you have used an earlier version: when application not running, copy "
                       "your DataBase over the existing one, and run the application. The System "
                       "will automatically update your DataBase.") +
        QStringLiteral(" Read ReadMe.chm") + QStringLiteral(" - Click OK to Start."));

    // With AppMajor 2 and AppMinor 5 this gives " V2.5". It is appended to both strip labels, so
    // the shadow and the navy copy still match.
    const QString version = QStringLiteral(" V") + QString::number(Module1::AppMajor) + QLatin1Char('.') +
                            QString::number(Module1::AppMinor);
    LabelButtom->setText(LabelButtom->text() + version);
    LabelButtom1->setText(LabelButtom1->text() + version);
}

void Form8::Label4_Click() {
    platform::shell::open(SiteAddress);
}

void Form8::CmdOK_Click() {
    // Unloading through the form registry closes the welcome window.
    forms::unload<Form8>();
}
