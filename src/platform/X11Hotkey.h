// global hotkey on X: a key grab on the root window, with Num Lock and Caps Lock either way
#pragma once

#include "platform/GlobalHotkey.h"

#include <QAbstractNativeEventFilter>
#include <vector>

struct xcb_connection_t;

namespace platform {

class X11Hotkey : public HotkeyBackend, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    X11Hotkey();
    ~X11Hotkey() override;

    bool grab(QKeyCombination key, QString* error) override;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void release();

    xcb_connection_t* connection_ = nullptr;
    quint32 root_ = 0;
    quint16 modifiers_ = 0;
    quint16 ignored_ = 0; // Caps Lock and Num Lock
    std::vector<quint8> keycodes_;
    std::vector<std::pair<quint8, quint16>> grabbed_;
    bool filtering_ = false;
    bool quitWatched_ = false;
};

} // namespace platform
