// Program-wide state shared by every window, and the paths and connection string built from it.
#pragma once

#include <QPoint>
#include <QString>

namespace Module1 {

inline QString AppPath;    // program folder, no trailing separator
inline QString SysDir;     // kept for parity; nothing is written there
inline QString DbPassword; // the database key, as text
inline bool ReadOnlyMode = false;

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
