// The lock: the launcher's Logout and more (windows closed with their edits saved, every connection
// to the file closed, our secret taken off the clipboard, the key wiped), and what starts it by
// itself: time without use of our windows, the desktop session's lock and the machine's sleep.
#pragma once

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

class Locker : public QObject {
    Q_OBJECT

public:
    enum class Trigger {
        Request,     // lockNow() from code
        Logout,      // the launcher's Logout item
        Idle,        // no use of our windows for the idle time
        SessionLock, // logind: our session's Lock
        Sleep,       // logind: PrepareForSleep(true)
        ScreenSaver, // the session's screen saver became active
    };
    Q_ENUM(Trigger)

    // Sets the windows' lock hooks while it exists; one Locker at a time.
    explicit Locker(QObject* parent = nullptr);
    ~Locker() override;

    // Locks unless there is no master password (nothing to lock) or a lock is already in force. While
    // a compaction or update replaces the file, the lock waits for it to end. True when it locked now.
    bool lockNow(Trigger why = Trigger::Request);
    bool isLocked() const { return locked_; }

    // Run at each lock, after the windows and connections are closed: wipes the key derived from the
    // master password.
    void setKeyWiper(std::function<void()> wiper) { keyWiper_ = std::move(wiper); }

    // Time without use of our windows (keys, pointer, wheel) after which the program locks; zero is
    // never. The clock restarts with every use and at each unlock.
    void setIdleMinutes(int minutes);
    void setIdleTimeout(std::chrono::milliseconds timeout);
    std::chrono::milliseconds idleTimeout() const { return idleTimeout_; }
    std::chrono::milliseconds idleFor() const { return std::chrono::milliseconds(lastUse_.elapsed()); }
    // The idle setting kept in the settings row; the default when the file cannot be read.
    void readIdleSetting();

    // Listens where each bus has it: the screen saver's ActiveChanged on the session bus; logind's
    // PrepareForSleep and the Lock of our own session (asked of logind by our process id, else by
    // $XDG_SESSION_ID) on the system bus. A bus that is not connected is passed over.
    void watch(const QDBusConnection& sessionBus, const QDBusConnection& systemBus);
    // The desktop's buses; $DBUS_SYSTEM_BUS_ADDRESS and $DBUS_SESSION_BUS_ADDRESS point them elsewhere.
    void watchDesktop();
    // The object path of our logind session once logind has named it; empty before.
    QString loginSession() const { return loginSession_; }

Q_SIGNALS:
    // Every trigger that arrives, whether it locks or not.
    void triggered(Locker::Trigger why);
    void locked(Locker::Trigger why);
    void unlocked();
    void loginSessionFound(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private Q_SLOTS:
    // QtDBus hands bus signals only to slots named in a signature.
    void onSessionLock();
    void onPrepareForSleep(bool sleeping);
    void onScreenSaverActiveChanged(bool active);

private:
    void trigger(Trigger why);
    bool masterPasswordSet() const;
    // A compaction or version update is replacing the file.
    static bool fileBeingReplaced();
    void closeWindows();
    void unlock();
    void armIdle();
    void idleTimerFired();
    void askForLoginSession(const QString& method, const QVariant& argument);

    bool locked_ = false;
    bool lockWaiting_ = false;
    std::function<void()> keyWiper_;
    QTimer idleTimer_;
    QElapsedTimer lastUse_;
    std::chrono::milliseconds idleTimeout_{0};
    QDBusConnection systemBus_{QString()};
    QString loginSession_;
};
