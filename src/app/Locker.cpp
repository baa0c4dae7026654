#include "app/Locker.h"

#include "app/Module1.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/KeyRing.h"
#include "data/Recordset.h"
#include "windows/common/Clipboard.h"
#include "windows/common/Forms.h"
#include "windows/common/Guarded.h"
#include "windows/common/LockHooks.h"
#include "windows/common/WipeText.h"
#include "windows/launcher/Form4.h"
#include "windows/launcher/IdleLockChoice.h"
#include "windows/login/Form2.h"

#include <QApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <algorithm>
#include <unistd.h>

namespace {

const QString Login1 = QStringLiteral("org.freedesktop.login1");
const QString Login1Path = QStringLiteral("/org/freedesktop/login1");
const QString ManagerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString SessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString ScreenSaverInterface = QStringLiteral("org.freedesktop.ScreenSaver");
// Where desktops put their screen saver object.
const QString ScreenSaverPaths[] = {QStringLiteral("/org/freedesktop/ScreenSaver"),
                                    QStringLiteral("/ScreenSaver")};

constexpr std::chrono::milliseconds RetryWhileReplaced{500};

QVariant settingsColumn(const QString& column) {
    data::Connection cn;
    cn.Open(Module1::connectionString());
    data::Recordset rs;
    rs.Open(QStringLiteral("Select * from Options"), cn);
    rs.MoveFirst();
    return rs.Fields(column).Value();
}

} // namespace

Locker::Locker(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("Locker"));
    idleTimer_.setSingleShot(true);
    connect(&idleTimer_, &QTimer::timeout, this, handlers::guarded(this, &Locker::idleTimerFired));
    lastUse_.start();
    qApp->installEventFilter(this);
    LockHooks::set({
        .lockNow = [this] { trigger(Trigger::Logout); },
        .locked = [this] { return locked_; },
        .unlocked = [this] { unlock(); },
        .idleMinutesChosen = [this](int minutes) { setIdleMinutes(minutes); },
    });
}

Locker::~Locker() {
    LockHooks::set({});
    qApp->removeEventFilter(this);
}

// ---- The lock

void Locker::trigger(Trigger why) {
    emit triggered(why);
    lockNow(why);
}

bool Locker::lockNow(Trigger why) {
    if (locked_ || !masterPasswordSet())
        return false;
    if (fileBeingReplaced()) {
        // Its windows and connections belong to the replacement; lock once it is done.
        if (!lockWaiting_) {
            lockWaiting_ = true;
            QTimer::singleShot(RetryWhileReplaced, this, handlers::guarded([this, why] {
                                   lockWaiting_ = false;
                                   lockNow(why);
                               }));
        }
        return false;
    }
    // Set first: the windows' closing steps let events run, and a trigger meanwhile finds it locked.
    locked_ = true;
    idleTimer_.stop();
    if (Form4* launcher = forms::find<Form4>()) {
        launcher->Label7[7]->setText(QStringLiteral("Login"));
        launcher->pDisableMenu();
    }
    closeWindows();
    Clipboard::instance()->clearSecret();
    if (keyWiper_)
        keyWiper_();
    emit locked(why);
    return true;
}

bool Locker::masterPasswordSet() const {
    // A keyed file has one, even with its key wiped.
    if (data::KeyRing::find(Module1::DbPassword))
        return true;
    const QString Options2 = QStringLiteral("Options2");
    try {
        // The launcher's settings row is the one every password change goes through.
        if (Form4* launcher = forms::find<Form4>();
            launcher && launcher->rs.State() == data::Recordset::adStateOpen) {
            launcher->rs.MoveFirst();
            return launcher->rs.Fields(Options2).ActualSize() > 0;
        }
        return !settingsColumn(Options2).toString().isEmpty();
    } catch (const std::exception&) {
        // A file we cannot read now has nothing open to close.
        return false;
    }
}

bool Locker::fileBeingReplaced() {
    const Form* progress = forms::named(QStringLiteral("Form9"));
    return progress && progress->isVisible();
}

void Locker::closeWindows() {
    // Menus and boxes first: they stand over the windows about to close, and give their callers the
    // answer of Cancel.
    for (int i = 0; i < 16 && QApplication::activePopupWidget(); ++i)
        QApplication::activePopupWidget()->close();
    // Dialogs only: the tray icon has a window of its own, and it stays.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible())
            dialog->reject();

    Form2* login = forms::find<Form2>();
    if (login) {
        login->hide();
        wipeText(login->TextPwd);
        login->Label1->setText(Form2::IdlePrompt);
        login->closeVersionCheck();
    }
    // The last loaded first, as the program's exit closes them; their unload steps save what was typed
    // and close their connections.
    QList<QPointer<Form>> windows;
    for (Form* f : forms::loaded())
        if (f != login && !qobject_cast<Form4*>(f))
            windows.prepend(f);
    for (const QPointer<Form>& f : windows) {
        if (!f || !forms::loaded().contains(f.data()))
            continue;
        if (!f->unloadForm(Form::vbFormCode))
            forms::drop(f.data()); // a window that refused to close goes all the same
    }
    // The launcher keeps its connection while loaded: it is closed and the launcher forgotten, so the
    // next use loads it afresh, logged out.
    if (const QPointer<Form4> launcher = forms::find<Form4>()) {
        launcher->unloadForm(Form::vbFormCode);
        if (launcher) {
            launcher->rs.Close();
            launcher->cn.Close();
            forms::drop(launcher.data());
        }
    }
}

void Locker::unlock() {
    if (!locked_)
        return;
    locked_ = false;
    lastUse_.restart();
    armIdle();
    emit unlocked();
}

// ---- Idle time

void Locker::setIdleMinutes(int minutes) {
    setIdleTimeout(std::chrono::minutes(std::max(minutes, 0)));
}

void Locker::setIdleTimeout(std::chrono::milliseconds timeout) {
    idleTimeout_ = timeout;
    armIdle();
}

void Locker::readIdleSetting() {
    QVariant stored;
    try {
        stored = settingsColumn(QStringLiteral("Options7"));
    } catch (const std::exception&) {
    }
    setIdleMinutes(IdleLockChoice::minutesFrom(stored));
}

void Locker::armIdle() {
    if (locked_ || idleTimeout_.count() <= 0) {
        idleTimer_.stop();
        return;
    }
    idleTimer_.start(std::max(idleTimeout_ - idleFor(), std::chrono::milliseconds(0)));
}

void Locker::idleTimerFired() {
    if (idleFor() < idleTimeout_) {
        armIdle(); // used meanwhile: the rest of the time from the last use
        return;
    }
    trigger(Trigger::Idle);
    if (!locked_) {
        // Nothing to lock now: look again after another idle time.
        lastUse_.restart();
        armIdle();
    }
}

bool Locker::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
        // Only the program's own windows and widgets get these: any of them is use of our windows.
        if (watched->isWidgetType() || watched->isWindowType())
            lastUse_.restart();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// ---- The desktop's signals

void Locker::watch(const QDBusConnection& sessionBus, const QDBusConnection& systemBus) {
    if (sessionBus.isConnected()) {
        // Any sender: the session bus is the user's own.
        QDBusConnection bus = sessionBus;
        for (const QString& path : ScreenSaverPaths)
            bus.connect(QString(), path, ScreenSaverInterface, QStringLiteral("ActiveChanged"), this,
                        SLOT(onScreenSaverActiveChanged(bool)));
    }
    systemBus_ = systemBus;
    if (systemBus_.isConnected()) {
        // Only logind itself: every user's processes reach the system bus.
        systemBus_.connect(Login1, Login1Path, ManagerInterface, QStringLiteral("PrepareForSleep"), this,
                           SLOT(onPrepareForSleep(bool)));
        askForLoginSession(QStringLiteral("GetSessionByPID"), QVariant::fromValue(uint(::getpid())));
    }
}

void Locker::watchDesktop() {
    watch(QDBusConnection::sessionBus(), QDBusConnection::systemBus());
}

void Locker::askForLoginSession(const QString& method, const QVariant& argument) {
    QDBusMessage call = QDBusMessage::createMethodCall(Login1, Login1Path, ManagerInterface, method);
    call << argument;
    auto* watcher = new QDBusPendingCallWatcher(systemBus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            handlers::guarded([this, method](QDBusPendingCallWatcher* done) {
                done->deleteLater();
                const QDBusPendingReply<QDBusObjectPath> reply = *done;
                if (reply.isError()) {
                    // A process outside the session's scope (started by the user's service manager)
                    // still knows its session by name.
                    const QString id = qEnvironmentVariable("XDG_SESSION_ID");
                    if (method == QLatin1String("GetSessionByPID") && !id.isEmpty())
                        askForLoginSession(QStringLiteral("GetSession"), id);
                    return;
                }
                loginSession_ = reply.value().path();
                systemBus_.connect(Login1, loginSession_, SessionInterface, QStringLiteral("Lock"), this,
                                   SLOT(onSessionLock()));
                emit loginSessionFound(loginSession_);
            }));
}

void Locker::onSessionLock() {
    handlers::guarded([this] { trigger(Trigger::SessionLock); })();
}

void Locker::onPrepareForSleep(bool sleeping) {
    if (sleeping)
        handlers::guarded([this] { trigger(Trigger::Sleep); })();
}

void Locker::onScreenSaverActiveChanged(bool active) {
    if (active)
        handlers::guarded([this] { trigger(Trigger::ScreenSaver); })();
}
