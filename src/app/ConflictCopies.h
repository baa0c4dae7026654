// The copies of Pelmora.mdb that sync engines leave beside it when both machines changed it between
// two syncs, each under the engine's own naming, and the name a copy takes once it has been merged.
#pragma once

#include <QString>
#include <QStringList>

namespace ConflictCopies {

// Whether a file name in the database's folder is a conflict copy of databaseFile ("Pelmora.mdb"):
// Syncthing's "Pelmora.sync-conflict-<date>-<time>-<device>.mdb", Nextcloud's and Dropbox's
// "Pelmora (… conflicted copy …).mdb", ownCloud's "Pelmora_conflict-<date>-<time>.mdb". Letter case of
// the name is as the engines write it; merged copies (mergedName) are none.
bool isConflictCopy(const QString& fileName, const QString& databaseFile);

// The conflict copies in folder, by name.
QStringList find(const QString& folder, const QString& databaseFile);

// Where a merged copy goes: beside it, named so that a person sees what happened and no engine or
// later look takes it for a conflict copy again.
QString mergedName(const QString& fileName);

} // namespace ConflictCopies
