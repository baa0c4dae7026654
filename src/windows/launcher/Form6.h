// second flyout: the links or shortcuts of one subcategory, left of the first flyout
#pragma once

#include "windows/launcher/FlyoutForm.h"

class Form6 : public FlyoutForm {
    Q_OBJECT

public:
    Form6();

    QFrame* ShapeForm6;

    void Label7_Click(int index) override;
    void Label7_MouseMove(int index) override;
    void Timer1_Timer() override;

    void closeByKey(int key) override;

protected:
    void Form_Load() override;
    void Form_Unload(bool& cancel) override;
};
