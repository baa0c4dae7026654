/*
 * Computes where a window's outer frame goes by adding up sizes and gaps in twips against the
 * available area and only then converting to pixels. The area and the frame margins come from the
 * other two functions, which read the live screens and window.
 */
#include "windows/common/ScreenPlacement.h"

#include "platform/Twips.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace placement {

QRect outerFrame(const QRect& available, double twipsPerPixelX, double twipsPerPixelY,
                 const QSizeF& clientTwips, const QMargins& frame, const Rule& rule) {
    using platform::twips::toPixels;
    const double outerWidth = clientTwips.width() + (frame.left() + frame.right()) * twipsPerPixelX;
    const double outerHeight = clientTwips.height() + (frame.top() + frame.bottom()) * twipsPerPixelY;
    const double areaWidth = available.width() * twipsPerPixelX;
    const double areaHeight = available.height() * twipsPerPixelY;
    // Left edge in twips relative to the area: an area 1920 px wide at 15 twips per pixel is 28800
    // twips, so a 6000-twip frame with a 100-twip gap starts at 22700, which is 1513 px.
    const double left = areaWidth - outerWidth - rule.rightGapTwips;
    const double top = rule.vertical == Vertical::AboveBottom ? areaHeight - outerHeight - rule.bottomGapTwips
                                                              : areaHeight / 2 - outerHeight / 2;
    return QRect(available.x() + toPixels(left, twipsPerPixelX),
                 available.y() + toPixels(top, twipsPerPixelY),
                 toPixels(clientTwips.width(), twipsPerPixelX) + frame.left() + frame.right(),
                 toPixels(clientTwips.height(), twipsPerPixelY) + frame.top() + frame.bottom());
}

QRect screenAreaAtPointer() {
    const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // The fixed area is used only when the application has no screen at all.
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

QMargins frameMargins(const QWidget* window) {
    const QRect inside = window->geometry();
    const QRect outside = window->frameGeometry();
    // The right and bottom margins come from the inclusive right() and bottom() edges, which
    // differ by the same amounts as the widths and heights would.
    return QMargins(inside.left() - outside.left(), inside.top() - outside.top(),
                    outside.right() - inside.right(), outside.bottom() - inside.bottom());
}

} // namespace placement
