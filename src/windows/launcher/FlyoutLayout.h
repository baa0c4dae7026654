// flyout lists: their layout in twips, worked out without widgets
#pragma once

namespace flyoutlayout {

inline constexpr double ItemPitch = 280;        // item i has top 280 * i
inline constexpr double ItemHeight = 255;       // an item text's height
inline constexpr double IconOffset = -20;       // an icon's top from its item's top
inline constexpr double SubCatArrowOffset = 40; // a subcategory arrow's top from its item's top
inline constexpr int TextLength = 25;           // characters of a description an item shows
inline constexpr double MaxViewport = 7000;     // the list container is never taller
inline constexpr double ArrowUpTop = 30;
inline constexpr double ArrowUpHeight = 75;
inline constexpr double ScrollStep = 300;   // a step of resting the pointer on an arrow
inline constexpr double Width = 2730;       // every flyout's width
inline constexpr double StartHeight = 3765; // a flyout's height before it is sized
inline constexpr double Gap = 30;           // between a flyout and the window at its right
inline constexpr double BottomGap = 500;    // between a flyout's bottom and the screen's

inline double itemTop(int index) {
    return ItemPitch * index;
}

// A flyout sized to its items.
struct Size {
    double containerTop;    // of the viewport, below the up arrow
    double listHeight;      // of the list inside it
    double containerHeight; // of the viewport
    bool downArrow;         // the list is longer than the viewport
    double downArrowTop;    // where the down arrow goes when shown
    double windowHeight;
    double stripHeight; // the window's grey strip
    double containerStripHeight;
    double listStripHeight;
};

// The size for a list whose last item lies at lastTop and is lastHeight tall, beside a launcher
// launcherHeight tall: no flyout is shorter than the launcher.
Size size(double lastTop, double lastHeight, double launcherHeight);

// Scrolling: the list's top runs from 0 (start) to -reach (end); reach is how far it can move up.
double reach(double listHeight, double viewportHeight);

// Where a list's top goes after a step, never beyond either end.
struct Scroll {
    double top;
    bool upArrow;   // more of the list lies above
    bool downArrow; // more of the list lies below
};
Scroll scrolled(double top, double delta, double reach);
// A click on an arrow moves the list by the viewport less one step (towards the start: delta > 0).
double pageDelta(double viewportHeight, bool towardsStart);

// A flyout's place, in twips from the screen's top left: to the left of the window at ownerLeft, its
// bottom 500 twips above the screen's bottom.
double leftOf(double ownerLeft, double width);
double above(double screenHeight, double height);
// Its top once it is filled: the launcher's top while the launcher is taller, else above the bottom.
double filledTop(double launcherTop, double launcherHeight, double screenHeight, double height);

} // namespace flyoutlayout
