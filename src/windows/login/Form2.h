// login window: the hidden window loaded at start; its load checks the database version
#pragma once

#include "data/Connection.h"
#include "data/Recordset.h"
#include "windows/common/Form.h"

class QLabel;
class QLineEdit;
class QPushButton;

class Form2 : public Form {
    Q_OBJECT

public:
    static inline const QString UpdateQuestion = QStringLiteral(
        "The System needs to Automatically Update your DataBase from an Older Version. Make sure you have a "
        "Backup of your DataBase before you Proceed. A copy of the older DataBase will also be created "
        "'PelmoraWas.mdb'.");

    Form2();

    // Rebuilds the database on the program's template with every row of the old file; each failure is
    // shown. True when Pelmora.mdb holds the rebuilt database.
    bool pUpdateDataBase();

    QLabel* Label1;
    QLineEdit* TextPwd;
    QPushButton* CmdOK;

    data::Connection cnVersion;
    data::Recordset rsVersion;

protected:
    void Form_Load() override;

private:
    void checkDataBaseVersion();
    // After a failed rebuild: the old version text goes back, so the next start offers the update again.
    void putVersionBack(const QString& version);
};
