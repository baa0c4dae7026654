#include "windows/login/Form2.h"

#include "app/Module1.h"
#include "data/DbError.h"
#include "data/Maintenance.h"
#include "platform/DoEvents.h"
#include "resources/common/Pictures.h"
#include "windows/common/Forms.h"
#include "windows/common/GreyRamp.h"
#include "windows/common/MsgBox.h"
#include "windows/common/TwipsGeometry.h"
#include "windows/startup/Form9.h"
#include "windows/startup/OkButton.h"
#include "windows/startup/ScreenTwips.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
const QColor Background(0xe6, 0xe6, 0xe6);
const QColor DarkGrey(0x40, 0x40, 0x40);
const QString Options1 = QStringLiteral("Options1");
} // namespace

Form2::Form2() {
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Login"));
    setWindowIcon(Pictures::programIcon());
    QPalette p = palette();
    p.setColor(QPalette::Window, Background);
    setPalette(p);
    resizeTwips(this, 3900, 1320);
    setFixedSize(size());

    Label1 = new QLabel(QStringLiteral("Password"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QPalette lp = Label1->palette();
    lp.setColor(QPalette::WindowText, DarkGrey);
    Label1->setPalette(lp);
    setGeometryTwips(Label1, 900, 240, 2400, 255);

    TextPwd = new QLineEdit(this);
    TextPwd->setObjectName(QStringLiteral("TextPwd"));
    TextPwd->setEchoMode(QLineEdit::Password);
    TextPwd->setStyleSheet(
        QStringLiteral("QLineEdit { lineedit-password-character: 42; background: white; color: black; }"));
    TextPwd->setAccessibleName(QStringLiteral("Password"));
    setGeometryTwips(TextPwd, 900, 540, 1800, 330);

    CmdOK = makeOkButton(this);
    setGeometryTwips(CmdOK, 2820, 510, 900, 390);
}

void Form2::Form_Load() {
    centreOnScreen(this);
    GreyRamp::paint(this, GreyRamp::standard(int(widthTwips(this))));
    checkDataBaseVersion();
}

void Form2::checkDataBaseVersion() {
    QString oldVersion;
    try {
        if (cnVersion.State() == data::Connection::adStateOpen)
            cnVersion.Close();
        cnVersion.Open(Module1::connectionString());
        rsVersion.Open(QStringLiteral("Select * from Options"), cnVersion, data::Recordset::adOpenKeyset,
                       data::Recordset::adLockOptimistic);
        rsVersion.setAbsolutePosition(1);
        const QVariant stored = rsVersion.Fields(Options1).Value();
        if (stored.isNull() || stored.toString() == Module1::versionText()) {
            cnVersion.Close();
            return;
        }
        oldVersion = stored.toString();
        if (MsgBox(UpdateQuestion, vbOKCancel, vbInformation) != vbOK) {
            cnVersion.Close();
            Module1::End();
            return;
        }
        rsVersion.Fields(Options1).setValue(Module1::versionText());
        rsVersion.Update();
        cnVersion.Close();
        platform::doEvents();

        Form9* progress = forms::get<Form9>();
        progress->setWindowTitle(QStringLiteral("DataBase Update"));
        progress->Label1->setText(QStringLiteral("Updating DataBase"));
        progress->show();
        platform::doEvents();
    } catch (const data::DbError& e) {
        cnVersion.Close();
        if (e.description() == data::ErrorText::ReadOnly && !Module1::ReadOnlyMode) {
            Module1::ReadOnlyMode = true;
            MsgBox(Module1::NonWritableDisk);
        } else {
            MsgBox(e.description());
        }
        return;
    }

    const bool updated = pUpdateDataBase();
    platform::doEvents();
    if (!updated) {
        // The failure has been shown; "Updated" would report it as a success.
        putVersionBack(oldVersion);
        forms::unload<Form9>();
        return;
    }
    Form9* progress = forms::get<Form9>();
    progress->Label1->setText(QStringLiteral("DataBase Updated"));
    progress->Label2->setText(QStringLiteral("Please Check all Records"));
    progress->CmdOK->setVisible(true);
}

bool Form2::pUpdateDataBase() {
    return data::Maintenance::rebuildOnTemplate(Module1::AppPath, Module1::DbPassword,
                                                [](const QString& description) { MsgBox(description); });
}

void Form2::putVersionBack(const QString& version) {
    try {
        cnVersion.Open(Module1::connectionString());
        rsVersion.Open(QStringLiteral("Select * from Options"), cnVersion);
        rsVersion.setAbsolutePosition(1);
        rsVersion.Fields(Options1).setValue(version);
        rsVersion.Update();
    } catch (const data::DbError& e) {
        MsgBox(e.description());
    }
    cnVersion.Close();
}
