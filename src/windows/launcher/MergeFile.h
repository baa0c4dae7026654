// The launcher's Tools menu "Merge With Another File…": a second copy of the database (a sync engine's
// conflict copy, a copy from another machine) merged into Pelmora.mdb record by record.
#pragma once

#include "data/Merge.h"

#include <QString>
#include <optional>

class QWidget;

namespace launcher {

// Merges the file at path into Pelmora.mdb: with the database's key, the built-in one, or the password
// asked for. A failure is shown and changes nothing; nothing is returned then, or when the user gave
// no password.
std::optional<data::MergeReport> mergeCopy(const QString& path);

// Asks for the file (and its password when the database's key does not open it), merges it and tells
// what was added, changed, deleted and kept twice; an error is shown and changes nothing.
void mergeWithFile(QWidget* parent);

} // namespace launcher
