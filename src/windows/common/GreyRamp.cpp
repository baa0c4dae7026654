#include "windows/common/GreyRamp.h"

#include <algorithm>
#include <cmath>

namespace GreyRamp {

int greyAt(double start, double step, int line) {
    return std::min(255, int(std::lround(start + line * step)));
}

} // namespace GreyRamp
