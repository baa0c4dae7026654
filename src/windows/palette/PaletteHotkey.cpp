/*
 * Builds the palette's global hotkey from the Options8 setting, with the platform's default key;
 * each press calls Palette::popUp, and Form4::hotkeyChanged is its changed callback.
 */
#include "windows/palette/PaletteHotkey.h"

#include "windows/launcher/Form4.h"
#include "windows/palette/Palette.h"

PaletteHotkey::PaletteHotkey(QObject* parent)
    : SettingHotkey({.column = QStringLiteral("Options8"),
                     .defaultKey = platform::GlobalHotkey::DefaultKey,
                     .window = QStringLiteral("the search window"),
                     .menuItem = QStringLiteral("Hotkey\u2026"),
                     .bringUp = [] { Palette::popUp(); },
                     .changed = &Form4::hotkeyChanged},
                    parent) {}
