/*
 * Computes the flyouts' geometry in twips: size fits the viewport to the list, capped at
 * MaxViewport, and the scroll helpers keep the list's top between minus its reach and 0.
 */
#include "windows/launcher/FlyoutLayout.h"

#include <algorithm>

namespace flyoutlayout {

Size size(double lastTop, double lastHeight, double launcherHeight) {
    Size s{};
    s.containerTop = ArrowUpTop + ArrowUpHeight + 100;
    s.listHeight = lastTop + lastHeight;
    if (s.listHeight < MaxViewport) {
        s.containerHeight = s.listHeight;
    } else {
        s.containerHeight = MaxViewport;
        s.downArrow = true;
    }
    s.downArrowTop = s.containerTop + MaxViewport + 100;
    // The window is never shorter than the launcher.
    s.windowHeight = std::max(s.containerHeight + 2 * s.containerTop + 50, launcherHeight);
    // The grey strips reach below everything.
    s.containerStripHeight = s.containerHeight + 500;
    s.listStripHeight = s.listHeight + 500;
    s.stripHeight = s.windowHeight + 500;
    return s;
}

double reach(double listHeight, double viewportHeight) {
    return std::max(0.0, listHeight - viewportHeight);
}

Scroll scrolled(double top, double delta, double reach) {
    // E.g. top 0, delta -300, reach 200 gives -200: room remains towards the start (moved<0) but
    // none further down (moved>-reach fails).
    const double moved = std::clamp(top + delta, -reach, 0.0);
    return {moved, moved<0, moved> - reach};
}

double pageDelta(double viewportHeight, bool towardsStart) {
    const double page = viewportHeight - ScrollStep;
    return towardsStart ? page : -page;
}

double leftOf(double ownerLeft, double width) {
    return ownerLeft - width - Gap;
}

double above(double screenHeight, double height) {
    return screenHeight - height - BottomGap;
}

double filledTop(double launcherTop, double launcherHeight, double screenHeight, double height) {
    // Aligns with the launcher's top only while the launcher is the taller; otherwise sits
    // BottomGap above the screen's bottom.
    return launcherHeight > height ? launcherTop : above(screenHeight, height);
}

} // namespace flyoutlayout
