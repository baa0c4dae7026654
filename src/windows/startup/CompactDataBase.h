// Compaction of the database in place: at the first start, and from the launcher's Tools menu.
#pragma once

#include <QString>

namespace data {
class Connection;
}

namespace Module1 {

inline const QString CompactionFailed =
    QStringLiteral("Error - It is Recommanded to Compact the DataBase on Startup to Avoid Errors.");

// Discards the launcher (it is made afresh, logged out, on its next use), compacts Pelmora.mdb and
// leaves Form9 shown with "Done!" and its OK button. A failure is shown and unloads Form9; the
// database then still holds everything.
void pCompactDataBase();

// The launcher's "Compact DataBase", after it has closed its other windows (pUnload_Frms): shows
// Form9, closes the launcher's connection cn and compacts.
void CompactDataBaseFromLauncher(data::Connection& cn);

} // namespace Module1
