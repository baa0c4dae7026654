// splash window: the logo that slides off the bottom of the screen at start
#pragma once

#include "windows/common/Form.h"

#include <functional>

class QLabel;

class Form3 : public Form {
    Q_OBJECT

public:
    static constexpr double SlideStepTwips = 100;

    Form3();

    // Moves the window 100 twips down and 100 to the right at a time; after the first move that puts
    // its top below screenHeightTwips it unloads the window. between() runs between two moves (the
    // start waits 10 ms there). Returns the number of moves.
    int slideOff(double screenHeightTwips, const std::function<void()>& between);

    QLabel* Image1;
    QLabel* Image2;

protected:
    void Form_Load() override;
};
