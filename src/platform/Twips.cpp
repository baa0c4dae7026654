#include "platform/Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace platform::twips {
namespace {
double overrideValue = 0.0;
}

double perPixel() {
    if (overrideValue > 0.0)
        return overrideValue;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    return 1440.0 / (dpi > 0.0 ? dpi : 96.0);
}

void setPerPixelForTesting(double value) { overrideValue = value; }

int toPixels(double twips) { return int(std::lround(twips / perPixel())); }

double fromPixels(int pixels) { return pixels * perPixel(); }

} // namespace platform::twips
