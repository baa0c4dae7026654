// first flyout: the accounts, links or shortcuts of one category, or the subcategories of one
#pragma once

#include "windows/launcher/FlyoutForm.h"

class Form5 : public FlyoutForm {
    Q_OBJECT

public:
    Form5();

    QFrame* ShapeForm5;

    void Label7_Click(int index) override;
    void Label7_MouseMove(int index) override;
    void PictureSubCatArrow_Click(int index) override;
    void PictureArrowUp_DblClick() override;
    void PictureArrowDown_DblClick() override;
    void Timer1_Timer() override;
    // Opens the second level of subcategory i left of this one (by a key: see openedFromKeyboard).
    void openSecondLevel(int index, bool byKey = false);

protected:
    void openByKey(int index) override;
    void closeByKey(int key) override;
    void Form_Load() override;
    void Form_Unload(bool& cancel) override;
};
