// input dialog: asks for a description or a subcategory name and its type
#pragma once

#include "windows/common/Form.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Used modally: the caller sets the prompt, the value name, the start text and whether the type
// choice shows, calls showModal(), reads TextInput and unloads the dialog. An empty TextInput, or a
// dialog that is no longer loaded, means the user cancelled.
class Form11 : public Form {
    Q_OBJECT

public:
    static constexpr int MaxLength = 25;
    static constexpr int ClientWidth = 4695;  // twips
    static constexpr int ClientHeight = 2310; // twips

    Form11();

    QLabel* Label1;
    QLabel* Label4;
    QLineEdit* TextInput;
    QRadioButton* OptionLink;
    QRadioButton* OptionShortcut;
    QPushButton* CmdOK;

    void CmdOK_Click();

protected:
    void Form_Load() override;
};
