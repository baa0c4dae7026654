// login window: the hidden window loaded at start; owns the tray icon, checks the database version and
// asks for the master password
#pragma once

#include "data/Connection.h"
#include "data/Recordset.h"
#include "windows/common/Form.h"
#include "windows/common/ScreenPlacement.h"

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
    // Without a notification area the launcher is shown once at start; a later start of the program
    // brings it back (one running copy). Nothing when there is a tray.
    void showLauncherWithoutTray();

    // Places the launcher above the tray, on top, without activating it, and gives it the focus. A
    // launcher that cannot load (its database does not open) is reported and not shown.
    void showLauncher();

    // 100 twips from the right and 500 above the bottom of the screen's free area.
    static constexpr placement::Rule LauncherPlace{100, placement::Vertical::AboveBottom, 500};

    QLabel* Label1;
    QLineEdit* TextPwd;
    QPushButton* CmdOK;
    QSystemTrayIcon* pTrayIcon;
    QTimer* Timer1;
    QString pExitFlag;

    data::Connection cnVersion;
    data::Recordset rsVersion;
    // Closes the version check's recordset and connection.
    void closeVersionCheck();

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Unload(bool& cancel) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void checkDataBaseVersion();
    // After a failed rebuild: the old version text goes back, so the next start offers the update again.
    void putVersionBack(const QString& version);
    // A password kept in clear by an older file is replaced by its hash once it has matched.
    void rewriteAsHash(data::Recordset& rs, const QString& password);
    // Loads, places and shows the launcher; the error's description when that failed.
    QString bringUpLauncher();
    // A file the built-in key does not open is keyed by its master password: asks for it before
    // anything reads the file. False when the user closed the dialog instead.
    bool unlockAtStart();
    // True when the file is keyed and its key is not held (at start, or after a lock).
    bool keyNeeded() const;
    // Derives the key from password and the file's salt and tries it on the file: true and the key
    // held when it opens the file, false for a wrong password. Throws DbError for other failures.
    bool unlockWith(const QString& password);
    // Writes the file anew under the key of password (empty: the built-in key) with its hash (or none)
    // stored, every connection closed meanwhile; the launcher's recordset is open again afterwards.
    void rekeyTo(const QString& password);
    // After a login on a file still on the built-in key: keys it by the password. True when done.
    bool keyByPassword(const QString& password);

    bool waitingForKey_ = false; // the start waits for the master password
    bool unlocked_ = false;
    bool startLoggedIn_ = false; // the password given at start also logs the launcher in

    QString versionCheckFailure_; // what the start's version check reported, if it failed
};
