/*
 * Builds the grey gradients. walk steps the value once per line position and hands each position
 * and grey to a callback, and greyByTwip, endValue and greyByPixel are three collectors over that
 * one walk. render turns the pixel greys into a pixmap, and paint lays that pixmap over a widget's
 * kept drawing.
 */
#include "windows/common/GreyRamp.h"

#include "platform/Twips.h"
#include "windows/common/KeptDrawing.h"

#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace GreyRamp {
namespace {

// Walks the lines in drawing order, exactly as the windows' loops do (value grows by repeated
// addition, not by multiplication), calling f(position, grey) for each.
template <class F> double walk(const Ramp& ramp, F&& f) {
    double v = ramp.start;
    const int spacing = std::max(1, ramp.spacingTwips);
    const int extent = std::max(0, ramp.extentTwips);
    // The line count includes position 0. With extent 10 and spacing 3 there are 4 lines, at 0, 3,
    // 6, 9 going Up, or at 10, 7, 4, 1 going Down.
    const int lineCount = extent / spacing + 1;
    for (int n = 0; n < lineCount; ++n) {
        const int position = ramp.order == Order::Up ? n * spacing : extent - n * spacing;
        // The step comes before the line is drawn, so the first line of standard() already has
        // 200.05 and shows grey 200.
        v += ramp.step;
        f(position, toGrey(v));
        // The reset comes after the line is drawn, so a line whose value passed resetAbove still
        // shows that value. With resetAbove 210 and value 210.05, the line is grey 210, and the
        // next step starts from 210.
        if (ramp.resetAbove > 0.0 && v > ramp.resetAbove)
            v = ramp.resetAbove;
    }
    return v;
}

} // namespace

int toGrey(double value) {
    // Clamping is done on the long before narrowing, so the int never receives a value outside
    // 0..255.
    return int(std::clamp<long>(std::lround(value), 0, 255));
}

// The value is summed line + 1 times to round exactly as walk does, instead of computing start +
// (line + 1) * step. A negative line gives toGrey(start).
int greyAt(double start, double step, int line) {
    double v = start;
    for (int n = 0; n <= line; ++n)
        v += step;
    return toGrey(v);
}

std::vector<int> greyByTwip(const Ramp& ramp) {
    // There are extent + 1 slots so that position extent fits, and walk clamps the extent the same
    // way, so every position it reports is in range.
    std::vector<int> greys(size_t(std::max(0, ramp.extentTwips) + 1), -1);
    walk(ramp, [&](int position, int grey) { greys[size_t(position)] = grey; });
    return greys;
}

double endValue(const Ramp& ramp) {
    return walk(ramp, [](int, int) {});
}

std::vector<int> greyByPixel(const Ramp& ramp, int pixels, double twipsPerPixel) {
    std::vector<int> greys(size_t(std::max(0, pixels)), -1);
    // Lines later in the walk overwrite earlier ones on a shared pixel. Going Down, the line
    // nearest 0 is the one kept.
    walk(ramp, [&](int position, int grey) {
        const int p = platform::twips::toPixels(position, twipsPerPixel);
        if (p >= 0 && p < pixels)
            greys[size_t(p)] = grey;
    });
    return greys;
}

QPixmap render(const Ramp& ramp, QSize pixelSize, double twipsPerPixel, const QColor& background) {
    QPixmap pixmap(pixelSize);
    pixmap.fill(background);
    const bool vertical = ramp.lines == Lines::Vertical;
    // The greys run along the width for vertical lines and along the height for horizontal ones.
    const std::vector<int> greys =
        greyByPixel(ramp, vertical ? pixelSize.width() : pixelSize.height(), twipsPerPixel);
    QPainter painter(&pixmap);
    for (size_t p = 0; p < greys.size(); ++p) {
        if (greys[p] < 0)
            continue;
        const QColor c(greys[p], greys[p], greys[p]);
        if (vertical)
            painter.fillRect(int(p), 0, 1, pixelSize.height(), c);
        else
            painter.fillRect(0, int(p), pixelSize.width(), 1, c);
    }
    return pixmap;
}

void paint(QWidget* w, const Ramp& ramp) {
    KeptDrawing* drawing = KeptDrawing::of(w);
    QPixmap& image = drawing->image();
    // The transparent background leaves the kept image as it was wherever no line lands.
    const QPixmap lines = render(ramp, image.size(), platform::twips::perPixel(), Qt::transparent);
    {
        QPainter painter(&image);
        painter.drawPixmap(0, 0, lines);
    }
    // Drawing into the image does not repaint the widget by itself.
    w->update();
}

Ramp standard(int widthTwips) {
    Ramp r;
    r.start = 200.0;
    r.step = 0.05;
    r.lines = Lines::Vertical;
    r.order = Order::Up;
    r.extentTwips = widthTwips;
    return r;
}

} // namespace GreyRamp
