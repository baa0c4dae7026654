// Twips (1440 per inch) to pixels and back; positions in the windows are kept in twips.
#pragma once

namespace platform::twips {

// Twips per pixel of the primary screen: 1440 / logical DPI (15 at 96 DPI).
double perPixel();
// Overrides the screen's value (tests); 0 restores it.
void setPerPixelForTesting(double value);

int toPixels(double twips);    // rounded to the nearest pixel
double fromPixels(int pixels); // exact

} // namespace platform::twips
