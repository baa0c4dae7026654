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
// The key the program uses: PELMORA_DB_PASSWORD when set and not empty, else the derived one. The
// variable is read once and then removed from the environment, so no process we start inherits it.
QString databasePassword();
// Tests: forget a key read from the environment, as a new run would not know it.
void forgetEnvironmentKeyForTesting();

// The folder that holds the database and the page files: the program folder when the database there
// is one the user may read and write, or when the folder is the user's own (for root: one no one else
// can reach) and holds the database or may be written; otherwise (an installed program, another
// user's folder) the user's data folder $XDG_DATA_HOME/PelmoraExp, made private on first use. A copy
// on a read-only medium of the user's still opens read-only. Throws DbError when the program folder
// cannot be entered.
QString dataFolder(const QString& programFolder);

// Tests point Main at a temporary program folder; empty means the executable's folder.
void setProgramFolderForTesting(const QString& folder);

} // namespace Module1
