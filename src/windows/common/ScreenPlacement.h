// Where a window goes on the screen: the arithmetic from twips to pixels, and the screen area to use.
#pragma once

#include <QMargins>
#include <QRect>
#include <QSizeF>

class QWidget;

namespace placement {

enum class Vertical {
    AboveBottom, // the frame's bottom edge bottomGapTwips above the bottom of the area
    Centred,     // the frame in the middle of the area's height
};

struct Rule {
    double rightGapTwips; // from the frame's right edge to the right edge of the area
    Vertical vertical;
    double bottomGapTwips = 0;
};

// The outer frame, in pixels, of a window whose inside measures clientTwips and whose window manager
// adds the frame margins (pixels), placed by rule in the screen area `available` (pixels; its origin
// counts, so a second monitor or a panel at the left or top moves the window with it). Positions and
// sizes are converted from twips each on its own, to the nearest pixel. Give the window the frame's
// top left with QWidget::move, which places the outer frame.
QRect outerFrame(const QRect& available, double twipsPerPixelX, double twipsPerPixelY,
                 const QSizeF& clientTwips, const QMargins& frame, const Rule& rule);

// The available area (without panels) of the screen that holds the pointer, else of the primary screen.
QRect screenAreaAtPointer();
// The margins the window manager draws around the window; zero without one, or before it has framed it.
QMargins frameMargins(const QWidget* window);

} // namespace placement
