// login window: the hidden window loaded at start; owns the tray icon, checks the database version and
// asks for the master password
#pragma once

#include "data/Connection.h"
#include "data/Recordset.h"
#include "windows/common/Form.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSystemTrayIcon;
class QTimer;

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

    // The dialog's modes are the texts of Label1.
    static inline const QString LoginPrompt = QStringLiteral("Please Enter Your Password");
    static inline const QString NewPasswordPrompt = QStringLiteral("Please Enter New Password");
    static inline const QString IdlePrompt = QStringLiteral("Password");

    // Tray events carry the mouse message that happened over the icon.
    enum TrayCode {
        LeftDown = 513,
        LeftUp = 514,
        LeftDouble = 515,
        RightDown = 516,
        RightUp = 517,
        RightDouble = 518,
        MiddleDown = 519
    };

    void CmdOK_Click();
    void mLog_Click();
    void mExit_Click();
    // A tray event: codes 513 and 516 bring up the launcher; everything else is ignored, and so is
    // every event while the progress window is visible.
    void pTrayNotify(int code);
    // The mouse-move route of tray events: x in twips carries the code in pixels.
    void Form_MouseMove(double xTwips);
    void Timer1_Timer();
    // Without a notification area the program would be out of reach: the running program turns this
    // on, and the launcher is then shown at start and whenever none of its windows is on screen.
    static inline bool LauncherWithoutTray = false;
    void keepReachableWithoutTray();

    // Places the launcher above the tray, on top, without activating it, and gives it the focus.
    void showLauncher();

    // Launcher placement in pixels: 100 twips from the right and 500 above the bottom of the screen.
    static QRect launcherPlacement(double screenWidthTwips, double screenHeightTwips, double widthTwips,
                                   double heightTwips, double twipsPerPixelX, double twipsPerPixelY);

    QLabel* Label1;
    QLineEdit* TextPwd;
    QPushButton* CmdOK;
    QSystemTrayIcon* pTrayIcon;
    QTimer* Timer1;
    QString pExitFlag;

    data::Connection cnVersion;
    data::Recordset rsVersion;

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Unload(bool& cancel) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void checkDataBaseVersion();
    // After a failed rebuild: the old version text goes back, so the next start offers the update again.
    void putVersionBack(const QString& version);
};
