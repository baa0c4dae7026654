// A stand-in for the desktop portal's GlobalShortcuts on a private session bus, for the hotkey tests.
// Answers CreateSession and BindShortcuts as the portal does (a Response signal on the request
// path), and offers the test two calls of its own: Press(id) sends Activated, Trigger() tells the key
// the program asked for. With --refuse it answers BindShortcuts with "cancelled".
#include "platform/PortalHotkey.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QTimer>

using platform::PortalShortcut;

// Exported at the portal's desktop path with the GlobalShortcuts interface. Its session and
// trigger fields keep the last session made and the last key asked for, which TestControl reads.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.GlobalShortcuts")
    Q_PROPERTY(uint version READ version)

public:
    explicit FakePortal(bool refuse) : refuse_(refuse) {}
    // Exported as the interface's version property.
    uint version() const { return 1; }
    QString trigger;
    QString session;

public Q_SLOTS:
    // Builds the session path from the caller's bus name and its session token, then answers on
    // the request path.
    QDBusObjectPath CreateSession(const QVariantMap& options, const QDBusMessage& message) {
        session = QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
                      .arg(sender(message), options.value(QStringLiteral("session_handle_token")).toString());
        const QString request = requestPath(message, options);
        answer(request, 0, {{QStringLiteral("session_handle"), session}});
        return QDBusObjectPath(request);
    }
    QDBusObjectPath BindShortcuts(const QDBusObjectPath& sessionHandle,
                                  const QList<platform::PortalShortcut>& shortcuts,
                                  const QString& parentWindow, const QVariantMap& options,
                                  const QDBusMessage& message) {
        Q_UNUSED(parentWindow);
        const QString request = requestPath(message, options);
        // The trigger is kept only for the current session and only when at least one shortcut
        // came. It is the first shortcut's preferred_trigger.
        if (sessionHandle.path() == session && !shortcuts.isEmpty())
            trigger = shortcuts.first().properties.value(QStringLiteral("preferred_trigger")).toString();
        // Response code 1 means cancelled under --refuse, and 0 means success. Either way the
        // results are empty.
        answer(request, refuse_ ? 1 : 0, {});
        return QDBusObjectPath(request);
    }

private:
    static QString sender(const QDBusMessage& message) {
        // A unique bus name such as ":1.42" becomes "1_42": the leading colon is dropped and the
        // dots are replaced.
        QString s = message.service().mid(1);
        return s.replace(QLatin1Char('.'), QLatin1Char('_'));
    }
    static QString requestPath(const QDBusMessage& message, const QVariantMap& options) {
        return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
            .arg(sender(message), options.value(QStringLiteral("handle_token")).toString());
    }
    // After the reply, as the portal does.
    static void answer(const QString& request, uint response, const QVariantMap& results) {
        // The 10 ms timer sends the signal from the event loop after the slot has returned its
        // request path.
        QTimer::singleShot(10, [request, response, results] {
            QDBusMessage signal = QDBusMessage::createSignal(
                request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
            signal << response << results;
            QDBusConnection::sessionBus().send(signal);
        });
    }
    bool refuse_;
};

// Exported at /control so the test can drive the fake portal.
class TestControl : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.pelmora.FakePortal")

public:
    explicit TestControl(FakePortal* portal) : portal_(portal) {}

public Q_SLOTS:
    void Press(const QString& id) {
        QDBusMessage signal = QDBusMessage::createSignal(
            QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.portal.GlobalShortcuts"), QStringLiteral("Activated"));
        // Activated carries the session path, the shortcut id, a timestamp of 0 and empty options.
        signal << QVariant::fromValue(QDBusObjectPath(portal_->session)) << id << qulonglong(0)
               << QVariantMap();
        QDBusConnection::sessionBus().send(signal);
    }
    QString Trigger() { return portal_->trigger; }

private:
    FakePortal* portal_;
};

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // Both types are registered before any object is exported, so that BindShortcuts' list of
    // shortcuts can be read off the bus.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    FakePortal portal(app.arguments().contains(QStringLiteral("--refuse")));
    TestControl control(&portal);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties))
        return 1;
    if (!bus.registerObject(QStringLiteral("/control"), &control, QDBusConnection::ExportAllSlots))
        return 1;
    // The portal's well-known name is claimed last, once both objects are in place. Any failed
    // registration ends the process with 1.
    if (!bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")))
        return 1;
    return app.exec();
}

#include "fakeportal.moc"
