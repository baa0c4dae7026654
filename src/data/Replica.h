// Which copy of the program writes: the replica named in every version the tracking gives a row. It
// belongs to the machine and program folder, not to the file, which travels between machines.
#pragma once

#include <QByteArray>
#include <QString>

namespace data::Replica {

// The replica that connections opened from now on write as. The program sets it at start, before the
// database opens; until then the process uses a random one of its own.
void setId(const QByteArray& id);
QByteArray id();

// The replica kept for a program folder in the user's data folder ($XDG_DATA_HOME/PelmoraExp/
// replica-<hash of the folder's path>), made private on first need. Never beside the database: that
// folder may be the one a sync engine copies to the other machines. A random id, not kept, when the
// data folder cannot be written.
QByteArray idForFolder(const QString& programFolder);

} // namespace data::Replica
