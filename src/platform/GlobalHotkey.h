// global hotkey: one key combination for the whole desktop, through an X key grab or the desktop portal
#pragma once

#include <QKeyCombination>
#include <QObject>
#include <QString>
#include <memory>

namespace platform {

class HotkeyBackend;

// Takes one key combination for the whole desktop and says when it is pressed. On X (and XWayland)
// the key is grabbed on the root window; on a Wayland session the desktop portal's GlobalShortcuts is
// asked first, where the desktop offers it. The portal answers later: set() only starts it, and
// ready() or failed() follows.
class GlobalHotkey : public QObject {
    Q_OBJECT

public:
    enum class Backend { None, X11, Portal };
    static inline const QString DefaultKey = QStringLiteral("Ctrl+Alt+P");

    explicit GlobalHotkey(QObject* parent = nullptr);
    ~GlobalHotkey() override;

    // A key combination as written in the settings ("Ctrl+Alt+P"): one key other than a modifier,
    // with Ctrl, Alt or Meta (a bare key would be taken from every program). False for anything else.
    static bool parse(const QString& text, QKeyCombination* key = nullptr);
    // The X key symbol of a key; 0 for a key that has none we know.
    static quint32 keysymOf(Qt::Key key);

    // Takes the key, releasing any taken before; false, with the reason in error(), when it cannot be
    // had (no way on this desktop, another program holds it, not a key combination).
    bool set(const QString& text);
    // Releases the key.
    void clear();

    Backend backend() const { return backend_; }
    // The key is taken and its presses are reported.
    bool isReady() const { return ready_; }
    QString error() const { return error_; }

    // Tests: which way is tried, instead of what the session offers; None goes back to the session's.
    static void setBackendForTesting(Backend backend);

Q_SIGNALS:
    void activated();
    void ready();
    void failed(const QString& reason);

private:
    void fail(const QString& reason);

    std::unique_ptr<HotkeyBackend> impl_;
    Backend backend_ = Backend::None;
    bool ready_ = false;
    QString error_;
};

// One way of taking the key.
class HotkeyBackend : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    // True when the key was taken or is being asked for; the reason otherwise.
    virtual bool grab(QKeyCombination key, QString* error) = 0;

Q_SIGNALS:
    void activated();
    void ready();
    void failed(const QString& reason);
};

} // namespace platform
