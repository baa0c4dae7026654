// Program-wide state shared by every window, and the paths and connection string built from it.
#pragma once

#include "Version.h"

#include <QPoint>
#include <QString>

namespace Module1 {

inline QString AppPath;    // program folder, no trailing separator
inline QString SysDir;     // kept for parity; nothing is written there
inline QString DbPassword; // the database key, as text (a KeyRing's token when the file is keyed)
// The key of a file without a master password (built in, or PELMORA_DB_PASSWORD); set with DbPassword.
inline QString BuiltInKey;
// Set by the first save a read-only medium refuses; stays on until the program ends.
inline bool ReadOnlyMode = false;
inline const QString NonWritableDisk = QStringLiteral("Non Writable Disk. Update turned Off.");

// The program's version, shown in the welcome window and stored in the database.
inline constexpr int AppMajor = pelmora::version::Major;
inline constexpr int AppMinor = pelmora::version::Minor;
// "2010.0": major, ".", minor.
QString versionText();

// The program ends at once: every window goes without its events and nothing is saved. Whoever
// runs the program (Main, the event loop) sees the request and stops; windows never call exit().
void End();
bool endRequested();
// A new run in the same process (tests) starts with no end requested.
void clearEndRequest();

// Flyout requests and their state, set by the launcher and read by the records window's list fills.
inline QString SelCategory;
inline QString SelSubCatCateg;
inline QString SelSubCategory;
inline bool Flyout1Loaded = false;
inline bool Flyout2Loaded = false;
inline qint64 FlyoutMoveTime = 0;
inline QPoint CursorPos;
// The Forms Fill window was opened from a record and shows the sets linked to it.
inline bool FormFillLinked = false;

inline const QString DatabaseFile = QStringLiteral("Pelmora.mdb");

// AppPath + separator + fileName.
QString appFile(const QString& fileName);
// The one connection string every window opens its connection with.
QString connectionString();

} // namespace Module1
