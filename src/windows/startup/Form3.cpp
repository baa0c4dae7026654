#include "windows/startup/Form3.h"

#include "platform/DoEvents.h"
#include "resources/common/Pictures.h"
#include "windows/common/Forms.h"
#include "windows/common/TwipsGeometry.h"
#include "windows/startup/ScreenTwips.h"

#include <QLabel>

Form3::Form3() {
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    const QPixmap logo = Pictures::logo();
    Image1->setPixmap(logo);
    Image1->resize(logo.size());

    // The icon overlaps the logo's corner and is cut by the window's edge.
    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setScaledContents(true);
    setGeometryTwips(Image2, -50, -70, 480, 480);
    Image2->setPixmap(Pictures::programIcon(Image2->width()));
}

void Form3::Form_Load() {
    resizeTwips(this, widthTwips(Image1), heightTwips(Image1));
    centreOnScreen(this);
    platform::doEvents();
}

int Form3::slideOff(double screenHeightTwips, const std::function<void()>& between) {
    // The position is carried here rather than read back: a window manager that keeps windows on
    // the screen must not hold the splash in the loop.
    QPointF at = geometryTwips(this).topLeft();
    int moves = 0;
    for (;;) {
        at += QPointF(SlideStepTwips, SlideStepTwips);
        moveTwips(this, at.x(), at.y());
        ++moves;
        if (at.y() > screenHeightTwips) {
            forms::unload<Form3>();
            return moves;
        }
        between();
    }
}
