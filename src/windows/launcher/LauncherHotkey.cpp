/*
 * Binds a global key to the launcher through SettingHotkey, using the Options9 column. A press
 * shows the launcher through the login window and gives its first item the focus.
 */
#include "windows/launcher/LauncherHotkey.h"

#include "windows/common/Forms.h"
#include "windows/launcher/Form4.h"
#include "windows/login/Form2.h"

LauncherHotkey::LauncherHotkey(QObject* parent)
    : SettingHotkey({.column = QStringLiteral("Options9"),
                     .defaultKey = DefaultKey,
                     .window = QStringLiteral("the launcher"),
                     .menuItem = QStringLiteral("Launcher Hotkey\u2026"),
                     .bringUp = &LauncherHotkey::bringUpLauncher,
                     .changed = &Form4::launcherHotkeyChanged},
                    parent) {}

void LauncherHotkey::bringUpLauncher() {
    forms::get<Form2>()->showLauncher();
    // Locked, the password is asked for instead; the launcher comes with the login.
    if (Form4* launcher = forms::find<Form4>(); launcher && launcher->isVisible())
        launcher->focusFirstItem();
}
