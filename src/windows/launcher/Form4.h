// launcher window: the tray's pop-up menu of items, flyout arrows, login state and settings row
#pragma once

#include "data/Connection.h"
#include "data/Recordset.h"
#include "windows/common/ClickLabel.h"
#include "windows/common/ControlArray.h"
#include "windows/common/Form.h"

#include <QVariant>
#include <functional>

class QCheckBox;
class QFrame;
class QMenu;
class QAction;

class Form4 : public Form {
    Q_OBJECT

public:
    // Outer size of the window, in twips.
    static constexpr double WidthTwips = 2505;
    static constexpr double HeightTwips = 3495;

    Form4();
    ~Form4() override;

    void pInitlFrm();
    void pEnableMenu();
    void pDisableMenu();
    void pUnload_Frms();

    void Label7_Click(int index);
    void PictureMenuArrow_Click(int index);
    void Label7_MouseMove(int index);
    void Picture3_MouseMove(double x, double y);
    void CheckLinksSubCat_Click();
    void CheckShortcutsSubCat_Click();
    void mAutoStartApllication_Click();
    void mUndoAutoStart_Click();
    void mCompactDataBase_Click();
    // Asks after how many minutes without use the program locks itself, and keeps it in Options7.
    void mLockWhenIdle_Click();
    // Tools menu "Hotkey…": the key that brings up the search palette, or Off.
    void mHotkey_Click();
    // Told the new hotkey setting once it is chosen (the palette takes the key).
    static inline std::function<void(const QString&)> hotkeyChanged;
    // Tools menu "Launcher Hotkey…": the key that opens this window from anywhere, or Off.
    void mLauncherHotkey_Click();
    static inline std::function<void(const QString&)> launcherHotkeyChanged;
    // Opened from the keyboard: the first item that can be chosen takes the focus.
    void focusFirstItem();
    // The Tools menu, under its item (from the keyboard) or at the pointer.
    void showToolsMenu(bool underItem);

    data::Connection cn;
    data::Recordset rs;
    QVariant LastHiliteIdx;

    ClickLabel* Picture3;
    QFrame* Shape3;
    QFrame* Shape2;
    ControlArray<ClickLabel> Label7;
    ControlArray<ClickLabel> PictureMenuArrow;
    QCheckBox* CheckLinksSubCat;
    QCheckBox* CheckShortcutsSubCat;
    QFrame* Line1;
    QFrame* Line2;
    QFrame* Line3;
    ClickLabel* Image1;
    ClickLabel* ImageHtml;
    ClickLabel* ImageMenu;
    ControlArray<ClickLabel> Image2;
    ClickLabel* Image3;
    QMenu* mFile;
    QAction* mAutoStartApllication;
    QAction* mUndoAutoStart;
    QAction* mCompactDataBase;
    QAction* mLockWhenIdle;
    QAction* mHotkey;
    QAction* mLauncherHotkey;

protected:
    void hideEvent(QHideEvent* event) override;
    // Up and Down go from item to item, Left opens an item's flyout, Esc closes the window.
    void keyPressEvent(QKeyEvent* event) override;
    // The settings row read anew; the check boxes show it.
    void reloadFromFile() override;
    void Form_Load() override;
    void Form_Unload(bool& cancel) override;

private:
    void showStoredSubCatOptions();
    void runItem(int index);
    void saveSubCatOption(const QString& column, bool checked);
    // Asks for a global key kept in a column of the settings row and tells `changed` what was chosen.
    void askHotkey(const QString& column, const QString& prompt, const QString& defaultKey,
                   const std::function<void(const QString&)>& changed);
    // The items that can be chosen now, top to bottom.
    QList<ClickLabel*> choosableItems() const;
};
