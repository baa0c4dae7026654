// global hotkey on Wayland: the desktop portal's GlobalShortcuts over D-Bus
#pragma once

#include "platform/GlobalHotkey.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QList>
#include <QVariantMap>

namespace platform {

// One shortcut as the portal's BindShortcuts takes it: (sa{sv}).
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};
QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut);
const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut);

// Asks the portal for a session, binds the one shortcut in it with the key as the preferred trigger,
// and reports its activations. Every step's answer comes as a Response signal of a request object.
class PortalHotkey : public HotkeyBackend {
    Q_OBJECT

public:
    static inline const QString Service = QStringLiteral("org.freedesktop.portal.Desktop");
    static inline const QString Path = QStringLiteral("/org/freedesktop/portal/desktop");
    static inline const QString Interface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
    static inline const QString ShortcutId = QStringLiteral("palette");

    PortalHotkey();
    ~PortalHotkey() override;

    bool grab(QKeyCombination key, QString* error) override;
    // The key as the portal writes triggers: "CTRL+ALT+p".
    static QString trigger(QKeyCombination key);

private Q_SLOTS:
    void sessionCreated(uint response, const QVariantMap& results);
    void shortcutsBound(uint response, const QVariantMap& results);
    void shortcutActivated(const QDBusMessage& message);

private:
    // The path the portal will answer a request with this token on, listened to before asking.
    QString requestPath(const QString& token) const;
    bool listenForResponse(const QString& path, const char* slot);
    void stopListening();

    QKeyCombination key_;
    QString session_;
    QString listening_;
    QString token_;
};

} // namespace platform

Q_DECLARE_METATYPE(platform::PortalShortcut)
