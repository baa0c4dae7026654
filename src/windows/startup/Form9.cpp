/*
 * Builds the progress window shown during compaction: a scaled logo and two centred grey lines on
 * a fixed 4800 by 1800 twip area. The OK button starts hidden; pCompactDataBase rewrites Label2
 * and shows the button when compaction succeeds. The window gets no close button, and
 * Form_QueryUnload cancels a close from the control menu, so OK is the user's way out.
 */
#include "windows/startup/Form9.h"

#include "resources/common/Pictures.h"
#include "windows/common/Forms.h"
#include "windows/common/GreyRamp.h"
#include "windows/common/TwipsGeometry.h"
#include "windows/common/WindowLook.h"
#include "windows/startup/OkButton.h"
#include "windows/startup/ScreenTwips.h"

#include <QLabel>
#include <QPushButton>

namespace {
const QColor DarkGrey(0x40, 0x40, 0x40);

// Each line is centred, in Arial, in dark grey, and placed by the caller.
QLabel* line(QWidget* parent, const QString& name, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(look::arial(9.75));
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, DarkGrey);
    label->setPalette(p);
    return label;
}
} // namespace

Form9::Form9() {
    // Unlike the welcome window, no close-button hint is given, so the title bar has no close box.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("Compact DataBase"));
    setWindowIcon(Pictures::programIcon());
    look::setBackground(this, look::DialogGrey);
    resizeTwips(this, 4800, 1800);
    setFixedSize(size());

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(Pictures::logo());
    Image1->setScaledContents(true);
    setGeometryTwips(Image1, 180, 555, 1800, 645);

    Label1 = line(this, QStringLiteral("Label1"), QStringLiteral("Compacting DataBase"));
    setGeometryTwips(Label1, 2100, 360, 2520, 300);
    Label2 = line(this, QStringLiteral("Label2"), QStringLiteral("Please Wait ..."));
    setGeometryTwips(Label2, 2100, 720, 2520, 300);

    CmdOK = makeOkButton(this);
    setGeometryTwips(CmdOK, 2910, 1170, 900, 420);
    // OK stays hidden during the work, so the user cannot dismiss the window mid-compaction.
    CmdOK->setVisible(false);
    connect(CmdOK, &QPushButton::clicked, this, &Form9::CmdOK_Click);
}

void Form9::Form_Load() {
    centreOnScreen(this);
    GreyRamp::paint(this, GreyRamp::standard(int(widthTwips(this))));
}

void Form9::Form_QueryUnload(bool& cancel, UnloadMode mode) {
    // No close box: the window stays until OK is pressed.
    if (mode == vbFormControlMenu)
        cancel = true;
}

void Form9::CmdOK_Click() {
    // Unloading goes through the form registry, the same way the failure path drops Form9.
    forms::unload<Form9>();
}
