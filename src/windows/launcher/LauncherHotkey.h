// launcher window: the global hotkey that opens it from the keyboard, as the settings row names it
#pragma once

#include "windows/common/SettingHotkey.h"

// Takes the key the settings name (Options9: empty for Ctrl+Alt+O, "Off" for none) and brings up the
// launcher as a click on the tray icon does, with its first item focused; the launcher's "Launcher
// Hotkey…" comes back here.
class LauncherHotkey : public SettingHotkey {
    Q_OBJECT

public:
    static inline const QString DefaultKey = QStringLiteral("Ctrl+Alt+O");

    explicit LauncherHotkey(QObject* parent = nullptr);

    // What a press does.
    static void bringUpLauncher();
};
