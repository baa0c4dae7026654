#include "platform/GlobalHotkey.h"

#include "platform/PortalHotkey.h"
#include "platform/X11Hotkey.h"

#include <QGuiApplication>
#include <QKeySequence>
#include <QRegularExpression>
#include <optional>

namespace platform {

namespace {

std::optional<GlobalHotkey::Backend>& forcedBackend() {
    static std::optional<GlobalHotkey::Backend> backend;
    return backend;
}

bool isModifierKey(int key) {
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_unknown:
    case 0:
        return true;
    default:
        return false;
    }
}

} // namespace

GlobalHotkey::GlobalHotkey(QObject* parent) : QObject(parent) {}

GlobalHotkey::~GlobalHotkey() = default;

void GlobalHotkey::setBackendForTesting(Backend backend) {
    if (backend == Backend::None)
        forcedBackend().reset();
    else
        forcedBackend() = backend;
}

bool GlobalHotkey::parse(const QString& text, QKeyCombination* key) {
    // As people write it: "Ctrl + Alt + P", and "Super" for the key Qt calls Meta.
    QString written = text.trimmed();
    written.replace(QRegularExpression(QStringLiteral("\\s*\\+\\s*")), QStringLiteral("+"));
    written.replace(
        QRegularExpression(QStringLiteral("\\bsuper\\+"), QRegularExpression::CaseInsensitiveOption),
        QStringLiteral("Meta+"));
    const QKeySequence sequence = QKeySequence::fromString(written, QKeySequence::PortableText);
    if (sequence.count() != 1)
        return false;
    const QKeyCombination combination = sequence[0];
    const int code = combination.key();
    if (isModifierKey(code) || keysymOf(Qt::Key(code)) == 0)
        return false;
    if (!(combination.keyboardModifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    if (combination.keyboardModifiers() &
        ~(Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::ShiftModifier))
        return false;
    // Written back the same way, so "ctrl+alt+p" and "Ctrl+Alt+P" are one key, and nothing is left over.
    if (key)
        *key = combination;
    return true;
}

quint32 GlobalHotkey::keysymOf(Qt::Key key) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return quint32('a' + (key - Qt::Key_A));
    if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde)
        return quint32(key); // Latin-1 key symbols are their characters
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return 0xffbe + quint32(key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Escape:
        return 0xff1b;
    case Qt::Key_Tab:
        return 0xff09;
    case Qt::Key_Backspace:
        return 0xff08;
    case Qt::Key_Return:
        return 0xff0d;
    case Qt::Key_Enter:
        return 0xff8d;
    case Qt::Key_Insert:
        return 0xff63;
    case Qt::Key_Delete:
        return 0xffff;
    case Qt::Key_Pause:
        return 0xff13;
    case Qt::Key_Print:
        return 0xff61;
    case Qt::Key_Home:
        return 0xff50;
    case Qt::Key_End:
        return 0xff57;
    case Qt::Key_Left:
        return 0xff51;
    case Qt::Key_Up:
        return 0xff52;
    case Qt::Key_Right:
        return 0xff53;
    case Qt::Key_Down:
        return 0xff54;
    case Qt::Key_PageUp:
        return 0xff55;
    case Qt::Key_PageDown:
        return 0xff56;
    default:
        return 0;
    }
}

void GlobalHotkey::clear() {
    impl_.reset();
    backend_ = Backend::None;
    ready_ = false;
}

void GlobalHotkey::fail(const QString& reason) {
    impl_.reset();
    backend_ = Backend::None;
    ready_ = false;
    error_ = reason;
    emit failed(reason);
}

bool GlobalHotkey::set(const QString& text) {
    clear();
    error_.clear();
    QKeyCombination key;
    if (!parse(text, &key)) {
        error_ = QStringLiteral("\"%1\" is not a key combination such as Ctrl+Alt+P.").arg(text);
        return false;
    }
    const bool onX = QGuiApplication::platformName() == QLatin1String("xcb");
    const bool waylandSession = qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland") ||
                                !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    QList<Backend> ways;
    if (forcedBackend())
        ways = {*forcedBackend()};
    else if (waylandSession || !onX)
        ways = {Backend::Portal, Backend::X11};
    else
        ways = {Backend::X11};

    QStringList reasons;
    for (Backend way : ways) {
        if (way == Backend::X11 && !onX)
            continue;
        std::unique_ptr<HotkeyBackend> impl;
        if (way == Backend::X11)
            impl = std::make_unique<X11Hotkey>();
        else if (way == Backend::Portal)
            impl = std::make_unique<PortalHotkey>();
        else
            continue;
        QString why;
        HotkeyBackend* raw = impl.get();
        connect(raw, &HotkeyBackend::activated, this, &GlobalHotkey::activated);
        connect(raw, &HotkeyBackend::ready, this, [this] {
            ready_ = true;
            emit ready();
        });
        connect(raw, &HotkeyBackend::failed, this, [this](const QString& reason) { fail(reason); });
        impl_ = std::move(impl);
        backend_ = way;
        if (raw->grab(key, &why))
            return true;
        impl_.reset();
        backend_ = Backend::None;
        // Another program holding the key ends the search: the next way would not free it either.
        reasons << why;
    }
    error_ = reasons.isEmpty() ? QStringLiteral("This desktop offers no way to take a global hotkey.")
                               : reasons.join(QLatin1Char(' '));
    return false;
}

} // namespace platform
