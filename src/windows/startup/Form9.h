// progress window: shows compaction and the version update; only its OK button closes it
#pragma once

#include "windows/common/Form.h"

class QLabel;
class QPushButton;

class Form9 : public Form {
    Q_OBJECT

public:
    Form9();

    void CmdOK_Click();

    QLabel* Image1;
    QLabel* Label1;
    QLabel* Label2;
    QPushButton* CmdOK;

protected:
    void Form_Load() override;
    void Form_QueryUnload(bool& cancel, UnloadMode mode) override;
};
