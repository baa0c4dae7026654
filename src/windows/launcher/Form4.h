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

protected:
    void hideEvent(QHideEvent* event) override;
    // The settings row read anew; the check boxes show it.
    void reloadFromFile() override;
    void Form_Load() override;
    void Form_Unload(bool& cancel) override;

private:
    void showStoredSubCatOptions();
    void runItem(int index);
    void saveSubCatOption(const QString& column, bool checked);
};
