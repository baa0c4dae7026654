#include "windows/login/Form2.h"

#include "app/Module1.h"
#include "data/DbError.h"
#include "data/KeyRing.h"
#include "data/Maintenance.h"
#include "data/SqliteDb.h"
#include "platform/DoEvents.h"
#include "platform/PasswordHash.h"
#include "platform/Twips.h"
#include "resources/common/Pictures.h"
#include "windows/common/Forms.h"
#include "windows/common/FramePin.h"
#include "windows/common/GreyRamp.h"
#include "windows/common/Guarded.h"
#include "windows/common/LockHooks.h"
#include "windows/common/MsgBox.h"
#include "windows/common/TwipsGeometry.h"
#include "windows/common/WindowLook.h"
#include "windows/common/WipeText.h"
#include "windows/launcher/Form4.h"
#include "windows/startup/Form9.h"
#include "windows/startup/OkButton.h"
#include "windows/startup/ScreenTwips.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTimer>
#include <cmath>

namespace {
const QColor DarkGrey(0x40, 0x40, 0x40);
const QString Options1 = QStringLiteral("Options1");
} // namespace

Form2::Form2() {
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Login"));
    setWindowIcon(Pictures::programIcon());
    look::setBackground(this, look::DialogGrey);
    resizeTwips(this, 3900, 1320);
    setFixedSize(size());

    Label1 = new QLabel(IdlePrompt, this);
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

    // Decoration left of the password box; the only element of its picture array.
    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1(1)"));
    image->setPixmap(Pictures::programIcon().pixmap(platform::twips::toPixels(480)));
    setGeometryTwips(image, 240, 420, 480, 480);

    CmdOK = makeOkButton(this);
    setGeometryTwips(CmdOK, 2820, 510, 900, 390);
    connect(CmdOK, &QPushButton::clicked, this, handlers::guarded(this, &Form2::CmdOK_Click));
    connect(TextPwd, &QLineEdit::returnPressed, this, handlers::guarded(this, &Form2::CmdOK_Click));
    setMouseTracking(true);

    pTrayIcon = new QSystemTrayIcon(Pictures::programIcon(), this);
    pTrayIcon->setObjectName(QStringLiteral("pTrayIcon"));
    connect(pTrayIcon, &QSystemTrayIcon::activated, this,
            handlers::guarded([this](QSystemTrayIcon::ActivationReason reason) {
                switch (reason) {
                case QSystemTrayIcon::Trigger:
                    pTrayNotify(LeftDown);
                    break;
                case QSystemTrayIcon::Context:
                    pTrayNotify(RightDown);
                    break;
                case QSystemTrayIcon::DoubleClick:
                    pTrayNotify(LeftDouble);
                    break;
                case QSystemTrayIcon::MiddleClick:
                    pTrayNotify(MiddleDown);
                    break;
                default:
                    break;
                }
            }));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(7000);
    connect(Timer1, &QTimer::timeout, this, handlers::guarded(this, &Form2::Timer1_Timer));
}

void Form2::Form_Load() {
    centreOnScreen(this);
    GreyRamp::paint(this, GreyRamp::standard(int(widthTwips(this))));
    if (!unlockAtStart()) {
        Module1::End();
        return;
    }
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        pTrayIcon->setToolTip(QStringLiteral("Pelmora Express"));
        pTrayIcon->show();
    }
    Timer1->start();
    platform::doEvents();
    checkDataBaseVersion();
}

void Form2::hideEvent(QHideEvent* event) {
    // However the dialog goes (answered, closed, or by a lock), the password typed into it goes too;
    // the desktop hiding it on its own (another workspace) leaves it.
    if (!event->spontaneous())
        wipeText(TextPwd);
    Form::hideEvent(event);
}

void Form2::Form_Activate() {
    TextPwd->setFocus();
}

void Form2::Timer1_Timer() {
    // The icon comes back after the tray host has lost it (restarted, or missing at start).
    if (QSystemTrayIcon::isSystemTrayAvailable() && !pTrayIcon->isVisible()) {
        pTrayIcon->setToolTip(QStringLiteral("PelmoraExp"));
        pTrayIcon->show();
    }
}

void Form2::showLauncherWithoutTray() {
    if (QSystemTrayIcon::isSystemTrayAvailable())
        return;
    const QString failure = bringUpLauncher();
    // The start's version check has just said the same about the same file.
    if (!failure.isEmpty() && failure != versionCheckFailure_)
        MsgBox(failure);
}

void Form2::showLauncher() {
    // After a lock the launcher comes back only with the password: the Login path loads it logged out
    // and asks.
    if (LockHooks::locked()) {
        if (keyNeeded()) {
            // The key went with the lock: nothing can read the file before the password is typed.
            Label1->setText(LoginPrompt);
            wipeText(TextPwd);
            show();
            activateWindow();
            return;
        }
        try {
            mLog_Click();
        } catch (const data::DbError& e) {
            MsgBox(e.description());
            return;
        }
        if (isVisible())
            return;
        // No password to ask for (the file has none now): nothing stays locked.
        LockHooks::unlocked();
    }
    const QString failure = bringUpLauncher();
    if (!failure.isEmpty())
        MsgBox(failure);
}

QString Form2::bringUpLauncher() {
    Form4* launcher = nullptr;
    try {
        const bool loaded = forms::isLoaded<Form4>();
        launcher = forms::get<Form4>();
        if (!loaded && startLoggedIn_)
            launcher->pEnableMenu();
        startLoggedIn_ = false;
    } catch (const data::DbError& e) {
        return e.description();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    }
    // On the screen the user is looking at, by the outer frame, and kept there.
    const QRect area = placement::screenAreaAtPointer();
    const double tpp = platform::twips::perPixel();
    FramePin::pin(launcher, [area, tpp](const QMargins& frame) {
        return placement::outerFrame(area, tpp, tpp, QSizeF(Form4::WidthTwips, Form4::HeightTwips), frame,
                                     LauncherPlace);
    });
    launcher->show();
    launcher->raise();
    launcher->Shape2->hide();
    launcher->activateWindow();
    launcher->setFocus();
    return {};
}

void Form2::pTrayNotify(int code) {
    if (Form* progress = forms::named(QStringLiteral("Form9")); progress && progress->isVisible())
        return;
    if (code == LeftDown || code == RightDown)
        showLauncher();
}

void Form2::Form_MouseMove(double xTwips) {
    pTrayNotify(int(std::lround(xTwips / platform::twips::perPixel())));
}

void Form2::mouseMoveEvent(QMouseEvent* event) {
    Form_MouseMove(platform::twips::fromPixels(int(event->position().x())));
    Form::mouseMoveEvent(event);
}

void Form2::mExit_Click() {
    if (MsgBox(QStringLiteral("Exit PelmoraExp and Remove from the Tray?"), vbOKCancel, vbExclamation) !=
        vbOK)
        return;
    pExitFlag = QStringLiteral("End");
    unloadForm(vbFormCode);
}

void Form2::Form_Unload(bool& cancel) {
    cancel = true;
    hide();
    if (waitingForKey_) {
        waitingForKey_ = false; // closed instead of unlocked: the start ends
        return;
    }
    if (pExitFlag != QLatin1String("End"))
        return;
    pTrayIcon->hide();
    for (const QString& name : {QStringLiteral("Form1"), QStringLiteral("Form7")}) {
        if (Form* f = forms::named(name))
            f->unloadForm(vbFormCode);
    }
    Module1::End();
}

void Form2::mLog_Click() {
    Form4* launcher = forms::get<Form4>();
    ClickLabel* item = launcher->Label7[7];
    if (!item->isEnabled())
        return;
    if (item->text() == QLatin1String("Login")) {
        Label1->setText(LoginPrompt);
        wipeText(TextPwd);
        show();
        activateWindow();
    } else if (item->text() == QLatin1String("Logout")) {
        item->setText(QStringLiteral("Login"));
        launcher->pDisableMenu();
        platform::doEvents();
        LockHooks::lockNow();
    }
}

void Form2::CmdOK_Click() {
    namespace hash = platform::passwordhash;
    const QString mode = Label1->text();
    if (mode != LoginPrompt && mode != NewPasswordPrompt)
        return;
    // Taken once: the box is wiped whenever the dialog hides, and loading the launcher hides it.
    const QString password = TextPwd->text();
    bool keyDerived = false;
    if (mode == LoginPrompt && keyNeeded()) {
        if (password.isEmpty())
            return;
        keyDerived = true;
        try {
            if (!unlockWith(password)) {
                MsgBox(QStringLiteral("Incorrect Password"));
                wipeText(TextPwd);
                TextPwd->setFocus();
                return;
            }
        } catch (const data::DbError& e) {
            MsgBox(e.description());
            return;
        }
        if (waitingForKey_) {
            // The start goes on with the file open; the password given here is the login.
            unlocked_ = true;
            startLoggedIn_ = true;
            wipeText(TextPwd);
            hide();
            waitingForKey_ = false;
            return;
        }
        // After a lock: the launcher reads the file again under the key just derived.
        Form4* launcher = forms::get<Form4>();
        try {
            if (launcher->rs.State() != data::Recordset::adStateOpen) {
                if (launcher->cn.State() == data::Connection::adStateOpen)
                    launcher->cn.Close();
                launcher->cn.Open(Module1::connectionString());
                launcher->rs.Open(QStringLiteral("Select * from Options"), launcher->cn);
            }
        } catch (const data::DbError& e) {
            MsgBox(e.description());
            return;
        }
    }
    Form4* launcher = forms::get<Form4>();
    data::Recordset& rs = launcher->rs;
    const QString Options2 = QStringLiteral("Options2");
    try {
        if (mode == LoginPrompt) {
            if (password.isEmpty())
                return;
            rs.MoveFirst();
            const QVariant stored = rs.Fields(Options2).Value();
            // A key derived from the password that opened the file has proved it already.
            if (!keyDerived && (stored.isNull() || !hash::matches(password, stored.toString()))) {
                MsgBox(QStringLiteral("Incorrect Password"));
                wipeText(TextPwd);
                TextPwd->setFocus();
                return;
            }
            if (!keyByPassword(password) && !hash::isHash(stored.toString()))
                rewriteAsHash(rs, password);
            hide();
            LockHooks::unlocked();
            launcher->pEnableMenu();
            if (launcher->Label7[7]->text() == QLatin1String("Logout")) {
                launcher->show();
                launcher->Shape2->hide();
            }
            return;
        }
        rs.MoveFirst();
        if (password.isEmpty()) {
            if (rs.Fields(Options2).ActualSize() == 0)
                return;
            if (MsgBox(QStringLiteral("This will Remove your Password. Do you want to Continue?"), vbOKCancel,
                       vbCritical) != vbOK)
                return;
            rekeyTo(QString());
            hide();
            platform::doEvents();
            launcher->pInitlFrm();
            return;
        }
        rekeyTo(password);
        hide();
        launcher->pInitlFrm();
    } catch (const data::DbError& e) {
        MsgBox(e.description());
    } catch (const std::exception& e) {
        MsgBox(QString::fromLocal8Bit(e.what()));
    }
}

bool Form2::keyByPassword(const QString& password) {
    // A file whose password was set by an earlier version is still on the built-in key. Only where
    // the file can be written; the login never depends on it, and the next login tries again.
    if (data::KeyRing::find(Module1::DbPassword) || Module1::ReadOnlyMode ||
        !QFileInfo(Module1::appFile(Module1::DatabaseFile)).isWritable())
        return false;
    try {
        rekeyTo(password);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void Form2::rewriteAsHash(data::Recordset& rs, const QString& password) {
    // Only where the file can be written: the login itself never depends on it, and the next login on
    // a writable medium tries again.
    if (Module1::ReadOnlyMode || !QFileInfo(Module1::appFile(Module1::DatabaseFile)).isWritable())
        return;
    try {
        rs.Fields(QStringLiteral("Options2")).setValue(platform::passwordhash::hash(password));
        rs.Update();
    } catch (const std::exception&) {
    }
}

void Form2::checkDataBaseVersion() {
    QString oldVersion;
    try {
        closeVersionCheck();
        cnVersion.Open(Module1::connectionString());
        rsVersion.Open(QStringLiteral("Select * from Options"), cnVersion, data::Recordset::adOpenKeyset,
                       data::Recordset::adLockOptimistic);
        rsVersion.setAbsolutePosition(1);
        const QVariant stored = rsVersion.Fields(Options1).Value();
        if (stored.isNull() || stored.toString() == Module1::versionText()) {
            closeVersionCheck();
            return;
        }
        oldVersion = stored.toString();
        if (MsgBox(UpdateQuestion, vbOKCancel, vbInformation) != vbOK) {
            closeVersionCheck();
            Module1::End();
            return;
        }
        // The backup is the file as it was, its old version text included. On a medium that cannot be
        // written this is the first write, and it fails as the version's save would.
        data::Maintenance::takeBackup(Module1::AppPath);
        rsVersion.Fields(Options1).setValue(Module1::versionText());
        rsVersion.Update();
        closeVersionCheck();
        platform::doEvents();

        Form9* progress = forms::get<Form9>();
        progress->setWindowTitle(QStringLiteral("DataBase Update"));
        progress->Label1->setText(QStringLiteral("Updating DataBase"));
        progress->show();
        platform::doEvents();
    } catch (const data::DbError& e) {
        closeVersionCheck();
        if (e.description() == data::ErrorText::ReadOnly && !Module1::ReadOnlyMode) {
            Module1::ReadOnlyMode = true;
            MsgBox(Module1::NonWritableDisk);
        } else {
            versionCheckFailure_ = e.description();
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
    // The version check took the backup before it wrote the new version text.
    return data::Maintenance::rebuildOnTemplate(
        Module1::AppPath, Module1::DbPassword, [](const QString& description) { MsgBox(description); },
        data::Maintenance::BackupStep::AlreadyTaken);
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
    closeVersionCheck();
}

void Form2::closeVersionCheck() {
    // The recordset keeps its rows after its connection closes: the settings row, with a password an
    // earlier version kept in clear.
    rsVersion.Close();
    if (cnVersion.State() == data::Connection::adStateOpen)
        cnVersion.Close();
}

bool Form2::keyNeeded() const {
    const data::KeyRing* ring = data::KeyRing::find(Module1::DbPassword);
    return waitingForKey_ || (ring && !ring->isKeyed());
}

bool Form2::unlockAtStart() {
    unlocked_ = false;
    if (data::KeyRing::find(Module1::DbPassword))
        return true;
    try {
        data::SqliteDb probe(Module1::appFile(Module1::DatabaseFile), Module1::DbPassword);
        return true;
    } catch (const data::DbError& e) {
        // Anything but a refused key (a damaged or missing file) is the version check's to report, and
        // so is a file without any key, which no password would open.
        if (e.kind() != data::DbError::Kind::WrongPassword ||
            data::KeyRing::fileSalt(Module1::appFile(Module1::DatabaseFile)) ==
                QByteArray("SQLite format 3\0", 16))
            return true;
    }
    Label1->setText(LoginPrompt);
    wipeText(TextPwd);
    show();
    activateWindow();
    // Events run until the dialog is answered or closed. Not a QEventLoop: after an exit request
    // (another run in the same process) its exec would return at once.
    waitingForKey_ = true;
    while (waitingForKey_)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    hide();
    Label1->setText(IdlePrompt);
    return unlocked_;
}

bool Form2::unlockWith(const QString& password) {
    const QString database = Module1::appFile(Module1::DatabaseFile);
    const QByteArray salt = data::KeyRing::fileSalt(database);
    if (salt.isEmpty())
        throw data::DbError(data::DbError::Kind::Damaged, data::ErrorText::unrecognizedFormat(database));
    data::KeyRing candidate;
    candidate.derive(password, salt);
    try {
        data::SqliteDb probe(database, candidate.token());
    } catch (const data::DbError& e) {
        if (e.kind() == data::DbError::Kind::WrongPassword)
            return false;
        throw;
    }
    data::KeyRing& ring = data::KeyRing::current();
    ring.takeFrom(candidate);
    Module1::DbPassword = ring.token();
    return true;
}

void Form2::rekeyTo(const QString& password) {
    QString builtIn = Module1::BuiltInKey;
    if (builtIn.isEmpty() && !data::KeyRing::find(Module1::DbPassword))
        builtIn = Module1::DbPassword;
    if (password.isEmpty() && builtIn.isEmpty())
        throw data::DbError(data::DbError::Kind::Usage, QStringLiteral("The built-in key is not known."));
    data::KeyRing next;
    QVariant stored;
    if (!password.isEmpty()) {
        stored = platform::passwordhash::hash(password);
        next.deriveWithNewSalt(password);
    }
    const QString newKey = password.isEmpty() ? builtIn : next.token();

    // The file is replaced under every connection: each window that holds one goes first (edits saved).
    for (const QString& name : {QStringLiteral("Form7"), QStringLiteral("Form38"), QStringLiteral("Form6"),
                                QStringLiteral("Form5"), QStringLiteral("Form1")}) {
        if (Form* f = forms::named(name))
            f->unloadForm();
    }
    Form4* launcher = forms::get<Form4>();
    const auto reopen = [launcher] {
        if (launcher->cn.State() == data::Connection::adStateOpen)
            launcher->cn.Close();
        if (launcher->rs.State() == data::Recordset::adStateOpen)
            launcher->rs.Close();
        launcher->cn.Open(Module1::connectionString());
        launcher->rs.Open(QStringLiteral("Select * from Options"), launcher->cn);
        launcher->rs.MoveFirst();
    };
    if (launcher->rs.State() == data::Recordset::adStateOpen)
        launcher->rs.Close();
    if (launcher->cn.State() == data::Connection::adStateOpen)
        launcher->cn.Close();
    try {
        data::Maintenance::rekeyInPlace(Module1::AppPath, Module1::DbPassword, newKey, stored);
    } catch (...) {
        try {
            reopen(); // the old file, under the old key, is still in place
        } catch (const data::DbError&) {
        }
        throw;
    }
    data::KeyRing& ring = data::KeyRing::current();
    if (password.isEmpty()) {
        ring.forget();
        Module1::DbPassword = builtIn;
    } else {
        ring.takeFrom(next);
        Module1::DbPassword = ring.token();
    }
    reopen();
}
