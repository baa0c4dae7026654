// A small registry in the shape of the Windows one, holding only the machine-wide Run key: it is the
// XDG autostart folder, and a REG_SZ value N is the desktop entry "N.desktop" that runs the value.
#pragma once

#include <QByteArray>
#include <QString>

namespace platform::registry {

using HKEY = quintptr;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002;

// Result codes, with the numbers Windows uses.
inline constexpr long ERROR_SUCCESS = 0;
inline constexpr long ERROR_FILE_NOT_FOUND = 2;
inline constexpr long ERROR_ACCESS_DENIED = 5;
inline constexpr long ERROR_INVALID_HANDLE = 6;
inline constexpr long ERROR_BAD_PATHNAME = 161;

inline constexpr quint32 REG_SZ = 1;
inline constexpr quint32 REG_DWORD = 4;

inline const QString RunKey = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Run");

// The folder behind the Run key: the first entry of $XDG_CONFIG_DIRS (default /etc/xdg) + "/autostart".
QString autostartFolder();

// Opens hive\subKey; 5 when the folder cannot be written, 2 for any key but the Run key.
long RegOpenKeyExA(HKEY hive, const QString& subKey, quint32 options, quint32 access, HKEY* result);
// data: the raw bytes (REG_SZ: ANSI text and its NUL; REG_DWORD: 4 bytes, little-endian). A command
// an Exec line cannot carry ("%", control characters) runs through a link "N.program" beside the
// entry; 161 when the autostart folder's own path cannot be carried either.
long RegSetValueExA(HKEY key, const QString& valueName, quint32 reserved, quint32 type,
                    const QByteArray& data);
long RegDeleteValueA(HKEY key, const QString& valueName);
long RegCloseKey(HKEY key);

// The command an autostart entry runs, or an empty text when there is none (for checks).
QString readRunValue(const QString& valueName);

} // namespace platform::registry
