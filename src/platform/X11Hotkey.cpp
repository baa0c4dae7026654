/*
 * Takes a global hotkey on X by grabbing its key on the root window through XCB, once for each
 * keycode that yields the key's keysym and for every on/off combination of Caps Lock and Num Lock.
 * grab finds the connection, converts the modifiers, collects the keycodes and grabs them all. It
 * then installs the object as a native event filter, which recognises the key on the root window
 * and queues activated. release removes the filter and the grabs; it runs when a grab fails, from
 * the destructor and on aboutToQuit. It clears the state, so that calling it again does nothing.
 */
#include "platform/X11Hotkey.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMetaObject>
#include <algorithm>
#include <cstdlib>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace platform {

namespace {

constexpr quint32 NumLockSym = 0xff7f;
constexpr quint8 BadAccess = 10;

// The modifier bit Num Lock sits on: usually Mod2, but the keyboard map says.
quint16 numLockMask(xcb_connection_t* c, xcb_key_symbols_t* symbols) {
    quint16 mask = 0;
    xcb_keycode_t* numLock = xcb_key_symbols_get_keycode(symbols, NumLockSym);
    xcb_get_modifier_mapping_reply_t* map =
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr);
    if (numLock && map) {
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(map);
        const int perModifier = map->keycodes_per_modifier;
        // The modifier map holds keycodes_per_modifier keycodes for each of the eight modifiers,
        // in the X order Shift, Lock, Control and Mod1 to Mod5, so row m stands for bit 1 << m.
        // The first row holding any Num Lock keycode wins: row 4, for example, gives 16, the Mod2
        // bit.
        for (int m = 0; m < 8 && !mask; ++m)
            for (int k = 0; k < perModifier && !mask; ++k)
                for (const xcb_keycode_t* n = numLock; *n != XCB_NO_SYMBOL; ++n)
                    if (codes[m * perModifier + k] == *n)
                        mask = quint16(1u << m);
    }
    // Both results are allocated with malloc by XCB and either may be null; std::free accepts
    // null.
    std::free(numLock);
    std::free(map);
    // Falls back to Mod2 when Num Lock has no keycode or the modifier map request failed.
    return mask ? mask : quint16(XCB_MOD_MASK_2);
}

} // namespace

X11Hotkey::X11Hotkey() = default;

X11Hotkey::~X11Hotkey() {
    release();
}

void X11Hotkey::release() {
    // Our part ends with the event loop, while the application and its X connection still exist: an
    // object of ours that outlives them (a static, a child of the application) has nothing left to do.
    QCoreApplication* app = QCoreApplication::instance();
    // The filter is removed only if it was installed and the application still exists.
    if (filtering_ && app)
        app->removeNativeEventFilter(this);
    filtering_ = false;
    // Each ungrab uses the same keycode and modifier mask as its grab. The flush sends the
    // requests out at once instead of leaving them in the connection's buffer.
    if (connection_ && app) {
        for (const auto& [code, mods] : grabbed_)
            xcb_ungrab_key(connection_, code, root_, mods);
        xcb_flush(connection_);
    }
    // With connection_ null and grabbed_ empty, a later release, from the destructor after
    // aboutToQuit for example, has nothing left to undo.
    connection_ = nullptr;
    grabbed_.clear();
}

bool X11Hotkey::grab(QKeyCombination key, QString* error) {
    // qGuiApp is null without a QGuiApplication, and the X11 native interface is null when the
    // application is not running on X.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) {
        *error = QStringLiteral("The program is not on an X display.");
        return false;
    }
    connection_ = x11->connection();
    // The root window of the first screen: a grab there catches the key whatever window has the
    // focus.
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;

    // Alt and Meta map to Mod1 and Mod4, the masks X usually gives them; any other Qt modifier is
    // not part of the grab.
    modifiers_ = 0;
    const Qt::KeyboardModifiers mods = key.keyboardModifiers();
    if (mods & Qt::ShiftModifier)
        modifiers_ |= XCB_MOD_MASK_SHIFT;
    if (mods & Qt::ControlModifier)
        modifiers_ |= XCB_MOD_MASK_CONTROL;
    if (mods & Qt::AltModifier)
        modifiers_ |= XCB_MOD_MASK_1;
    if (mods & Qt::MetaModifier)
        modifiers_ |= XCB_MOD_MASK_4;

    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection_);
    ignored_ = quint16(XCB_MOD_MASK_LOCK | numLockMask(connection_, symbols));
    keycodes_.clear();
    // A keyboard map may put one keysym on several keys, so every keycode that yields it is
    // grabbed.
    if (xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, GlobalHotkey::keysymOf(key.key()))) {
        for (const xcb_keycode_t* c = codes; *c != XCB_NO_SYMBOL; ++c)
            keycodes_.push_back(*c);
        std::free(codes);
    }
    xcb_key_symbols_free(symbols);
    const QString name = QKeySequence(key).toString(QKeySequence::NativeText);
    if (keycodes_.empty()) {
        *error = QStringLiteral("The keyboard has no key for %1.").arg(name);
        return false;
    }

    // The key with every state of Caps Lock and Num Lock, or none of them: a half grab would work only
    // while the lights are in one state.
    const quint16 numLock = quint16(ignored_ & ~XCB_MOD_MASK_LOCK);
    const quint16 extras[] = {0, XCB_MOD_MASK_LOCK, numLock, quint16(XCB_MOD_MASK_LOCK | numLock)};
    bool held = false;
    for (quint8 code : keycodes_) {
        for (quint16 extra : extras) {
            const quint16 m = quint16(modifiers_ | extra);
            // The checked request, followed by xcb_request_check, waits for the server's answer,
            // so a refused grab is found here rather than arriving later as an error event.
            const xcb_void_cookie_t cookie = xcb_grab_key_checked(connection_, 0, root_, m, code,
                                                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            if (xcb_generic_error_t* e = xcb_request_check(connection_, cookie)) {
                // BadAccess means the server refused the grab because another client already holds
                // that key with those modifiers.
                held = held || e->error_code == BadAccess;
                std::free(e);
                // release ungrabs the combinations already taken in this call, so a failure leaves
                // no partial grab behind.
                release();
                *error = held ? QStringLiteral("Another program already uses %1.").arg(name)
                              : QStringLiteral("%1 could not be taken on this display.").arg(name);
                return false;
            }
            // Kept so that release can ungrab exactly these pairs. One keycode gives four entries,
            // one for each lock combination.
            grabbed_.emplace_back(code, m);
        }
    }
    QCoreApplication::instance()->installNativeEventFilter(this);
    filtering_ = true;
    // The aboutToQuit connection is made once, however often grab is called.
    if (!quitWatched_) {
        quitWatched_ = true;
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &X11Hotkey::release);
    }
    emit ready();
    return true;
}

bool X11Hotkey::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) {
    Q_UNUSED(result);
    if (eventType != "xcb_generic_event_t" || grabbed_.empty())
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The top bit of response_type marks an event sent by another client; masking it off lets such
    // events count as well.
    const quint8 type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
    if (key->event != root_)
        return false;
    // Only the four modifiers the grab was built from are compared, so Caps Lock, Num Lock or any
    // other bit in state does not prevent a match.
    const quint16 relevant = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
    if ((key->state & relevant) != modifiers_)
        return false;
    if (std::find(keycodes_.begin(), keycodes_.end(), key->detail) == keycodes_.end())
        return false;
    // Shown after the event is handled: the palette takes the focus, which is not done inside X's event.
    if (type == XCB_KEY_PRESS)
        QMetaObject::invokeMethod(this, &X11Hotkey::activated, Qt::QueuedConnection);
    // Returning true for both press and release keeps them from Qt; only the press queues
    // activated.
    return true;
}

} // namespace platform
