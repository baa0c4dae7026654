/*
 * Converts between twips and pixels. perPixel takes the test override when one is set, otherwise
 * the primary screen's logical DPI, using 96 when there is no screen or no DPI.
 */
#include "platform/Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace platform::twips {
namespace {
// A value of 0 or less means the screen decides.
double overrideValue = 0.0;
}

double perPixel() {
    if (overrideValue > 0.0)
        return overrideValue;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    // e.g. 144 DPI gives 1440 / 144 = 10 twips per pixel.
    return PerInch / (dpi > 0.0 ? dpi : 96.0);
}

void setPerPixelForTesting(double value) {
    overrideValue = value;
}

int toPixels(double twips) {
    return toPixels(twips, perPixel());
}

double fromPixels(int pixels) {
    return fromPixels(pixels, perPixel());
}

int toPixels(double twips, double twipsPerPixel) {
    // e.g. 22 twips at 15 per pixel is 1.47, which rounds to 1.
    return int(std::lround(twips / twipsPerPixel));
}

double fromPixels(int pixels, double twipsPerPixel) {
    return pixels * twipsPerPixel;
}

} // namespace platform::twips
