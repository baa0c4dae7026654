// The grey gradient backgrounds: one grey per twip line, painted at pixel resolution.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QSize>
#include <vector>

class QWidget;

namespace GreyRamp {

enum class Lines { Vertical, Horizontal }; // vertical lines step along x, horizontal ones along y
enum class Order { Up, Down };             // lines from 0 up to the extent, or from the extent down to 0

// One ramp as the windows draw it: the value starts at `start`; for each line position (0..extent
// twips inclusive, `spacing` apart, in `order`) the value grows by `step` first, then the line is drawn
// in grey toGrey(value); if `resetAbove` > 0, a value above it is set back to it after the line.
// E.g. a 500 twip strip lightening upwards:
//     {.start = 150, .step = 0.28, .lines = Lines::Horizontal, .order = Order::Down, .extentTwips = 500}
struct Ramp {
    double start = 200.0;
    double step = 0.05;
    Lines lines = Lines::Vertical;
    Order order = Order::Up;
    int extentTwips = 0;
    int spacingTwips = 1;
    double resetAbove = 0.0;
};

// The value rounded to a whole number (halves away from zero), 255 above 255, 0 below 0.
int toGrey(double value);

// Grey of the n-th line drawn (from 0): the value after n + 1 steps, without reset.
int greyAt(double start, double step, int line);

// Grey of the line at each twip position 0..extent; -1 where no line is drawn (spacing > 1).
std::vector<int> greyByTwip(const Ramp& ramp);

// The value once every line is drawn (windows reuse it as a background colour).
double endValue(const Ramp& ramp);

// Grey of each pixel column (vertical lines) or row (horizontal ones), 0..pixels-1: a line at twip t
// lands on pixel round(t / twipsPerPixel) and the line drawn last there wins; -1 where none lands.
std::vector<int> greyByPixel(const Ramp& ramp, int pixels, double twipsPerPixel);

// The ramp over a whole picture of pixelSize, lines across its full other dimension, background
// where no line lands.
QPixmap render(const Ramp& ramp, QSize pixelSize, double twipsPerPixel, const QColor& background);

// Draws the ramp into the kept drawing of w (see KeptDrawing) at the screen's twips per pixel.
void paint(QWidget* w, const Ramp& ramp);

// The shared background of the login, welcome, compaction and input windows: vertical lines from 200
// by 0.05 over widthTwips.
Ramp standard(int widthTwips);

} // namespace GreyRamp
