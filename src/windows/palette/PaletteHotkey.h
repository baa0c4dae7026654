// search palette: the global hotkey that brings it up, as the settings row names it
#pragma once

#include "windows/common/SettingHotkey.h"

// Takes the key the settings name (Options8: empty for Ctrl+Alt+P, "Off" for none) and brings up the
// palette on each press; the launcher's "Hotkey…" comes back here.
class PaletteHotkey : public SettingHotkey {
    Q_OBJECT

public:
    // The program's one lives in main(), so it goes before the application object does.
    explicit PaletteHotkey(QObject* parent = nullptr);
};
