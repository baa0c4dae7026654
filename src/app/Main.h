// The program's entry point: folders, database key, first run, splash and the hidden login window.
#pragma once

#include <QString>

namespace Module1 {

enum class StartResult {
    Running, // the program lives on in its windows: run the event loop
    Ended,   // the start ended the program (its error path, or a refused database update)
};

// Runs once at program start, before any window is visible.
[[nodiscard]] StartResult Main();

inline const QString StartFailedTail = QStringLiteral(
    ". Run Application first from a writable media to create DataBase.\r\n\r\nNewer Windows Versions as "
    "Windows Vista or Windows 7, Run Application One Time as Administrator. Read ReadMe.chm");

// The database key unless PELMORA_DB_PASSWORD gives one: a fixed twelve-digit number plus the width
// of Form100's Text1 in twips times a fixed multiplier, as plain digits. Loads Form100.
QString derivedDbPassword();
// The key the program uses: PELMORA_DB_PASSWORD when set and not empty, else the derived one.
QString databasePassword();

// The folder that holds the database and the page files: the program folder, or, for an installed
// program (a folder without "Pelmora.mdb" that the user may not write), the user's data folder
// $XDG_DATA_HOME/PelmoraExp, made private on first use. A folder holding the database keeps it there,
// so a copy on a read-only medium still opens read-only.
QString dataFolder(const QString& programFolder);

// Tests point Main at a temporary program folder; empty means the executable's folder.
void setProgramFolderForTesting(const QString& folder);

} // namespace Module1
