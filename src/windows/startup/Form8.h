// welcome window: shown once, on the first start, after the database is created
#pragma once

#include "windows/common/Form.h"

class ClickLabel;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class Form8 : public Form {
    Q_OBJECT

public:
    // The maker's information site that Label4 shows and opens.
    static inline const QString SiteName = QStringLiteral("www.varnholt.example");
    static inline const QString SiteAddress = QStringLiteral("https://www.varnholt.example/");

    Form8();

    void Label4_Click();
    void CmdOK_Click();

    QLabel* Image1;
    QLabel* Image3;
    QLabel* Label2;
    QLabel* Label1;
    QPlainTextEdit* Text1;
    QLabel* Label3;
    ClickLabel* Label4;
    QWidget* PictureButtonsBack;
    QLabel* LabelButtom1;
    QLabel* LabelButtom;
    QPushButton* CmdOK;

protected:
    void Form_Load() override;
};
