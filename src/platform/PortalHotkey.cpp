/*
 * Registers one global shortcut through the freedesktop GlobalShortcuts portal on the session bus,
 * as a chain of asynchronous requests. grab checks that the portal answers, subscribes to
 * Activated and calls CreateSession. That request's Response reaches sessionCreated, which calls
 * BindShortcuts, and whose Response reaches shortcutsBound and the ready signal. listening_ holds
 * the one request path whose Response is connected at a time; session_ is later used to filter
 * activations and to close the session. A refusal at any step ends in failed.
 */
#include "platform/PortalHotkey.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QKeySequence>
#include <QRandomGenerator>

namespace platform {

namespace {

const QString RequestInterface = QStringLiteral("org.freedesktop.portal.Request");
// Upper bound for the one blocking call, the version query in grab.
constexpr int AskTimeoutMs = 2000;

QString newToken() {
    // The random number keeps successive requests on distinct request paths.
    return QStringLiteral("pelmora%1").arg(QRandomGenerator::global()->generate());
}

} // namespace

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut) {
    argument.beginStructure();
    // Marshalled as one structure: the id followed by its properties.
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

PortalHotkey::PortalHotkey() {
    // Registration lets QVariant::fromValue(shortcuts) cross the bus and lets replies be read back
    // as PortalShortcut values.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
}

PortalHotkey::~PortalHotkey() {
    // Both listeners are disconnected before the session is closed. The Close call is sent
    // NoBlock, so the destructor does not wait for a reply.
    stopListening();
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.disconnect(Service, Path, Interface, QStringLiteral("Activated"), this,
                   SLOT(shortcutActivated(QDBusMessage)));
    // Closing the session gives the key back to the desktop.
    if (!session_.isEmpty())
        bus.call(QDBusMessage::createMethodCall(Service, session_,
                                                QStringLiteral("org.freedesktop.portal.Session"),
                                                QStringLiteral("Close")),
                 QDBus::NoBlock);
}

// Modifiers come in the fixed order CTRL, ALT, SHIFT, LOGO and letters are lower-cased, so
// Ctrl+Shift+K gives "CTRL+SHIFT+k". Other keys use Qt's portable text, such as "F5".
QString PortalHotkey::trigger(QKeyCombination key) {
    QStringList parts;
    const Qt::KeyboardModifiers mods = key.keyboardModifiers();
    if (mods & Qt::ControlModifier)
        parts << QStringLiteral("CTRL");
    if (mods & Qt::AltModifier)
        parts << QStringLiteral("ALT");
    if (mods & Qt::ShiftModifier)
        parts << QStringLiteral("SHIFT");
    if (mods & Qt::MetaModifier)
        parts << QStringLiteral("LOGO");
    const Qt::Key k = key.key();
    if (k >= Qt::Key_A && k <= Qt::Key_Z)
        parts << QString(QChar(u'a' + (k - Qt::Key_A)));
    else
        parts << QKeySequence(k).toString(QKeySequence::PortableText);
    return parts.join(QLatin1Char('+'));
}

QString PortalHotkey::requestPath(const QString& token) const {
    // The request path the portal is expected to use: the unique bus name without its leading ':'
    // and with dots as underscores. For example, ":1.42" with token "pelmora7" becomes
    // ".../request/1_42/pelmora7".
    QString sender = QDBusConnection::sessionBus().baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

bool PortalHotkey::listenForResponse(const QString& path, const char* slot) {
    // Only one request path is followed at a time, so the previous subscription is dropped first.
    stopListening();
    listening_ = path;
    return QDBusConnection::sessionBus().connect(Service, path, RequestInterface, QStringLiteral("Response"),
                                                 this, slot);
}

void PortalHotkey::stopListening() {
    if (listening_.isEmpty())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Both slots are disconnected because the slot a path was connected to is not recorded.
    bus.disconnect(Service, listening_, RequestInterface, QStringLiteral("Response"), this,
                   SLOT(sessionCreated(uint, QVariantMap)));
    bus.disconnect(Service, listening_, RequestInterface, QStringLiteral("Response"), this,
                   SLOT(shortcutsBound(uint, QVariantMap)));
    listening_.clear();
}

// key_ is kept for the trigger string and the failure text later. True only means the request went
// out; the outcome arrives through ready or failed.
bool PortalHotkey::grab(QKeyCombination key, QString* error) {
    key_ = key;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        *error = QStringLiteral("There is no session bus for the desktop portal.");
        return false;
    }
    // Offered at all: the interface answers for its version (asking starts the portal if it sleeps).
    QDBusMessage ask = QDBusMessage::createMethodCall(
        Service, Path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    ask << Interface << QStringLiteral("version");
    // Any answer other than a reply within two seconds is taken to mean the interface is not
    // offered.
    const QDBusMessage version = bus.call(ask, QDBus::Block, AskTimeoutMs);
    if (version.type() != QDBusMessage::ReplyMessage) {
        *error = QStringLiteral("The desktop portal offers no global shortcuts.");
        return false;
    }
    // Activated is connected before any session exists; shortcutActivated filters by session_.
    bus.connect(Service, Path, Interface, QStringLiteral("Activated"), this,
                SLOT(shortcutActivated(QDBusMessage)));

    token_ = newToken();
    // Subscribing before the call is sent keeps a prompt Response from arriving unheard.
    listenForResponse(requestPath(token_), SLOT(sessionCreated(uint, QVariantMap)));
    QDBusMessage create =
        QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("CreateSession"));
    create << QVariantMap{{QStringLiteral("handle_token"), token_},
                          {QStringLiteral("session_handle_token"), newToken()}};
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(create), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *call;
        if (reply.isError()) {
            stopListening();
            emit failed(QStringLiteral("The desktop portal refused a shortcut session: %1")
                            .arg(reply.error().message()));
            return;
        }
        // An older portal answers on a path of its own choosing.
        const QString path = reply.value().path();
        // listenForResponse drops the expected path's connection before connecting the returned
        // one.
        if (path != listening_)
            listenForResponse(path, SLOT(sessionCreated(uint, QVariantMap)));
    });
    return true;
}

void PortalHotkey::sessionCreated(uint response, const QVariantMap& results) {
    stopListening();
    // Per the portal's Request protocol, 0 means success; any other code is a refusal or
    // cancellation.
    if (response != 0) {
        emit failed(QStringLiteral("The desktop did not give a shortcut session."));
        return;
    }
    session_ = results.value(QStringLiteral("session_handle")).toString();
    // session_handle is read as a string first and, failing that, as an object path.
    if (session_.isEmpty())
        session_ = qdbus_cast<QDBusObjectPath>(results.value(QStringLiteral("session_handle"))).path();
    const QString token = newToken();
    listenForResponse(requestPath(token), SLOT(shortcutsBound(uint, QVariantMap)));
    const QList<PortalShortcut> shortcuts{{ShortcutId,
                                           {{QStringLiteral("description"), QStringLiteral("Search records")},
                                            {QStringLiteral("preferred_trigger"), trigger(key_)}}}};
    QDBusMessage bind =
        QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("BindShortcuts"));
    // The empty string is the parent window identifier that BindShortcuts takes before its
    // options.
    bind << QVariant::fromValue(QDBusObjectPath(session_)) << QVariant::fromValue(shortcuts) << QString()
         << QVariantMap{{QStringLiteral("handle_token"), token}};
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(bind), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *call;
        if (reply.isError()) {
            stopListening();
            emit failed(
                QStringLiteral("The desktop portal refused the shortcut: %1").arg(reply.error().message()));
            return;
        }
        const QString path = reply.value().path();
        if (path != listening_)
            listenForResponse(path, SLOT(shortcutsBound(uint, QVariantMap)));
    });
}

void PortalHotkey::shortcutsBound(uint response, const QVariantMap& results) {
    // The bound shortcuts in results are not inspected; success is judged by response alone.
    Q_UNUSED(results);
    stopListening();
    if (response != 0) {
        emit failed(QStringLiteral("The desktop did not give the shortcut %1.")
                        .arg(QKeySequence(key_).toString(QKeySequence::NativeText)));
        return;
    }
    emit ready();
}

void PortalHotkey::shortcutActivated(const QDBusMessage& message) {
    // Activated(o session_handle, s shortcut_id, t timestamp, a{sv} options)
    const QList<QVariant> arguments = message.arguments();
    // At least the session handle and the shortcut id are needed.
    if (arguments.size() < 2)
        return;
    const QString session = qdbus_cast<QDBusObjectPath>(arguments.at(0)).path();
    // Activations for another session or another shortcut id are ignored.
    if (session == session_ && arguments.at(1).toString() == ShortcutId)
        emit activated();
}

} // namespace platform
