// Our own writes to database files, told to whoever tells them apart from the writes of others (a
// watcher of the file reloads the windows for the latter only).
#pragma once

#include <QString>
#include <functional>

namespace data::FileWrites {

using Observer = std::function<void(const QString& path)>;

// One observer for the program; an empty one stops the telling.
void setObserver(Observer observer);
// A write of ours has reached the file at path: a commit, or a rename that put a new file there.
void noted(const QString& path);

} // namespace data::FileWrites
