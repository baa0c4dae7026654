// The grey gradient backgrounds: one grey per twip line, painted at pixel resolution.
#pragma once

#include <QPixmap>

namespace GreyRamp {

// Grey of line n: start + n * step, rounded, 255 above 255.
int greyAt(double start, double step, int line);

} // namespace GreyRamp
