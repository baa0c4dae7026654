// hidden window, never shown: the width of its text box is one input of the database key
#pragma once

#include "windows/common/Form.h"

class QLineEdit;

class Form100 : public Form {
    Q_OBJECT

public:
    Form100();

    QLineEdit* Text1;
};
