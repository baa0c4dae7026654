/*
 * Converts the primary screen's pixel size to twips and centres windows on that screen.
 */
#include "windows/startup/ScreenTwips.h"

#include "platform/Twips.h"
#include "windows/common/TwipsGeometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {
QSize screenPixels() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no primary screen, a 1024 by 768 pixel screen is assumed.
    return screen ? screen->geometry().size() : QSize(1024, 768);
}
} // namespace

double screenWidthTwips() {
    return platform::twips::fromPixels(screenPixels().width());
}

double screenHeightTwips() {
    return platform::twips::fromPixels(screenPixels().height());
}

void centreOnScreen(QWidget* window) {
    const QRectF g = geometryTwips(window);
    // On a screen 15360 twips wide, a window 7200 twips wide goes to x = (15360 - 7200) / 2 =
    // 4080.
    moveTwips(window, (screenWidthTwips() - g.width()) / 2, (screenHeightTwips() - g.height()) / 2);
}
