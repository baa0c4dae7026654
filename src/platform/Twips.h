// Twips (1440 per inch) to pixels and back; positions in the windows are kept in twips.
#pragma once

namespace platform::twips {

inline constexpr double PerInch = 1440.0;

// Twips per pixel of the primary screen: 1440 / logical DPI (15 at 96 DPI).
double perPixel();
// Overrides the screen's value (tests); 0 restores it.
void setPerPixelForTesting(double value);

int toPixels(double twips);    // rounded to the nearest pixel, halves away from zero
double fromPixels(int pixels); // exact

// The same conversions at a given twips-per-pixel, for layout arithmetic that must not
// depend on the screen.
int toPixels(double twips, double twipsPerPixel);
double fromPixels(int pixels, double twipsPerPixel);

} // namespace platform::twips
