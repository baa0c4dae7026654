// flyout lists: what the two flyout windows share (controls, highlight, scrolling, closing timer)
#pragma once

#include "windows/common/ClickLabel.h"
#include "windows/common/ControlArray.h"
#include "windows/common/Form.h"

#include <QPair>
#include <QPixmap>
#include <QPoint>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

namespace flyoutlayout {
struct Size;
}

class QFrame;
class QTimer;

// A small topmost list window left of the launcher (Form5) or of the first flyout (Form6). Its items
// are laid out by the records window (see FlyoutSource); item i stands for entry i of its list.
class FlyoutForm : public Form {
    Q_OBJECT

public:
    // Kinds of item icon, each a control array of its own.
    enum class Icon { Accounts, Links, Shortcuts, LinkCateg, SCCateg };

    ~FlyoutForm() override;

    ClickLabel* PictureMenuCont; // the viewport of the list
    ClickLabel* PictureMenu;     // the list; scrolling moves its top
    ControlArray<ClickLabel> Label7;
    ControlArray<ClickLabel> ImageAccounts;
    ControlArray<ClickLabel> ImageLinks;
    ControlArray<ClickLabel> ImageShortcuts;
    ControlArray<ClickLabel> ImageLinkCateg;
    ControlArray<ClickLabel> ImageSCCateg;
    ControlArray<ClickLabel> PictureSubCatArrow;
    ClickLabel* ImageNotes; // hidden: the picture of a shortcut without an icon
    QLabel* PicLogo;        // shown instead of items when the list is empty
    ClickLabel* PictureArrowUp;
    ClickLabel* PictureArrowDown;
    QFrame* ShapeForm; // the window's grey strip (ShapeForm5 or ShapeForm6)
    QFrame* ShapePictureMenuCont;
    QFrame* ShapePictureMenu;
    QTimer* Timer1;

    ControlArray<ClickLabel>& icons(Icon kind);

    // Handlers, as the user's pointer runs them.
    virtual void Label7_Click(int index) = 0;
    void Icon_Click(int index);
    virtual void PictureSubCatArrow_Click(int index) { Q_UNUSED(index); }
    virtual void Label7_MouseMove(int index);
    void Icon_MouseMove(Icon kind, int index);
    void PictureMenu_MouseMove(double x, double y);
    void PictureArrowUp_Click();
    void PictureArrowDown_Click();
    void PictureArrowUp_MouseMove();
    void PictureArrowDown_MouseMove();
    virtual void PictureArrowUp_DblClick() {}
    virtual void PictureArrowDown_DblClick() {}
    virtual void Timer1_Timer() = 0;
    // The keys: Up and Down move the highlight, scrolling it into view; Enter runs the highlighted
    // item as its click does; Right opens a subcategory's second level; Left and Esc close a level.
    virtual void Form_KeyDown(int key);
    // The item highlighted, by the pointer or the keys; -1 for none.
    int highlighted() const { return hilited_; }

    // The list's top in twips: 0 at the start, negative once scrolled down.
    double listTop() const;
    // How far the list can move up.
    double listReach() const;
    // Shows the logo instead of items.
    void showLogo();
    // The window lists subcategories, each with an arrow that opens the second level.
    bool listsSubCategories() const { return listsSubCategories_; }
    void setListsSubCategories(bool on) { listsSubCategories_ = on; }

    // What the window lists: count items, item i with the description and the picture its source
    // gives for i. Only the items in view have elements (element i of each array is item i): their
    // text shows the first 25 characters of the description, their icon sits 20 twips above the text,
    // their arrow 40 below; a picture given replaces the icon's own. Elements of items gone out of
    // sight are reused for those coming into it, so a list costs what it shows, not what it holds.
    struct Items {
        int count = 0;
        Icon icon = Icon::Accounts;
        std::function<QString(int)> description;
        std::function<QPixmap(int)> picture; // none: the icon's own picture
        bool subCategoryArrows = false;
    };
    void setItems(Items items);
    int itemCount() const { return items_.count; }
    // The whole description of item i.
    QString itemDescription(int index) const;
    // Sizes the viewport, the list, the arrows, the strips and the window's height.
    void applySize(const flyoutlayout::Size& size);
    void setHeightTwips(double height);
    // The window's height as it was set, in twips (the pixels are rounded).
    double windowHeightTwips() const { return height_; }
    // Every subcategory shows its arrow again; the second level of none is open.
    void showSubCatArrows();
    // The second level of subcategory i is open: its arrow hides, every other shows.
    void markOpenSubCategory(int index);

    // The window goes left of owner (a window on the screen), as tall as heightTwips, its bottom 500
    // twips above the bottom of the screen; then, once filled, its top lines up with the launcher's
    // while the launcher is the taller.
    void placeLeftOf(const QWidget* owner, double heightTwips);
    void placeFilled();

    // Opened by a key: the pointer, wherever it rests, does not close the window until it moves.
    void openedFromKeyboard();

    // The pointer on the screen, in pixels, and a clock in milliseconds; tests give their own.
    static QPoint pointer();
    static qint64 now();
    static void setPointerForTesting(std::function<QPoint()> pointer);
    static void setClockForTesting(std::function<qint64()> clock);
    // The flyouts' short blocking pauses (Sleep); tests count them instead of waiting.
    static void pause(int ms);
    static void setPauseForTesting(std::function<void(int)> pause);

    // The launcher, read by name: it sits in a library above the flyouts'.
    static QWidget* launcher();
    static void hideLauncher();
    static double launcherHeightTwips();
    // "Links" or "Shortcuts" while the first flyout is asked for that category's subcategories and
    // the launcher's "Show by SubCategory" box of it is ticked; empty otherwise.
    static QString subCategoryMode();
    // The launcher's "Show by SubCategory" box of a category is ticked.
    static bool showsBySubCategory(const QString& category);

protected:
    FlyoutForm(const QString& stripName, double logoLeft, double subCatArrowTop);

    void Form_Load() override;
    void hideEvent(QHideEvent* event) override;
    // One 300-twip step, as a pointer resting on an arrow makes.
    void scrollStep(bool towardsStart);
    // A click on an arrow: the viewport's height less one step.
    void page(bool towardsStart);
    // A double click on an arrow: straight to the start or the end.
    void jumpTo(bool start);
    void moveList(double top);
    void showArrowsFor(double top);
    void resetHighlight();
    // Highlights item i as the pointer over its text does.
    void hilite(int index);
    // What Left and Esc do; the first level closes with Esc only.
    virtual void closeByKey(int key) = 0;
    // What Right does on item i.
    virtual void openByKey(int index) { Q_UNUSED(index); }
    // Reads the pointer into CursorPos: true when it lies left of this window, where a mouse user
    // leaves the flyouts.
    bool pointerLeftOfIt();
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void hoverRepeat();
    void paintArrow(ClickLabel* arrow, bool up);
    // Gives the items in view their elements, reusing those of items that left it.
    void showItemsInView();
    void bindItem(int index);
    void paintText(int index);
    void scrollIntoView(int index);
    // A turn of the wheel over the list, 120 a notch, positive towards the start.
    void turnWheel(int angle);
    void takeWheel(QWidget* part);

    bool listsSubCategories_ = false;
    Items items_;
    QPair<int, int> inView_{0, -1};
    QSet<int> bound_; // items whose elements show them now
    double height_ = 0;
    int hilited_ = -1;
    bool hiliteBar_ = false;   // the highlighted text shows its bar (the pointer is not over an icon)
    int openSubCategory_ = -1; // whose second level is open: its arrow stays hidden
    int wheel_ = 0;            // a wheel's turn not yet worth a whole notch
    std::optional<QPoint> keyOpenPointer_; // where the pointer rested when a key opened the window
    QList<QPair<Icon, int>> bordered_;
    QTimer* hover_;
    ClickLabel* hoverArrow_ = nullptr;
};
