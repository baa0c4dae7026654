// flyout lists: the records window as the flyouts see it, the data source that fills and runs them
#pragma once

#include <functional>

// The records window, loaded hidden while a flyout shows, lays out the flyout's items from its own
// description list: item i is entry i. The flyouts reach it through this, since it sits in a
// library above theirs.
class FlyoutSource {
public:
    virtual ~FlyoutSource();

    // Selects entry i of the description list, which makes its record current and shows it.
    virtual void selectEntry(int entry) = 0;
    // Runs the record shown: an account logs in, a link or shortcut opens.
    virtual void runEntry() = 0;
    // Shows the window at the right edge of the screen on entry i, for viewing and editing.
    virtual void showOnEntry(int entry) = 0;

    // The records window, created and loaded hidden when it is not loaded yet (its load fills the
    // flyout whose request is in force); nullptr when no records window class is linked in.
    static FlyoutSource* load();
    // The records window if it is loaded.
    static FlyoutSource* loaded();
    // Unloads the records window if it is loaded.
    static void unload();

    // How the records window's class makes and finds its one window.
    struct Maker {
        std::function<FlyoutSource*()> get;
        std::function<FlyoutSource*()> find;
        std::function<void()> unload;
    };
    static void setMaker(Maker maker);
};
