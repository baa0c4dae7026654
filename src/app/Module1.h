// Program-wide state shared by every window, and the paths and connection string built from it.
#pragma once

#include <QString>

namespace Module1 {

inline QString AppPath;    // program folder, no trailing separator
inline QString SysDir;     // kept for parity; nothing is written there
inline QString DbPassword; // the database key, as text
inline bool ReadOnlyMode = false;

inline const QString DatabaseFile = QStringLiteral("Pelmora.mdb");

// AppPath + separator + fileName.
QString appFile(const QString& fileName);
// The one connection string every window opens its connection with.
QString connectionString();

} // namespace Module1
