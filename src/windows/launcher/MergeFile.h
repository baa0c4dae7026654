// The launcher's Tools menu "Merge With Another File…": a second copy of the database (a sync engine's
// conflict copy, a copy from another machine) merged into Pelmora.mdb record by record.
#pragma once

class QWidget;

namespace launcher {

// Asks for the file (and its password when the database's key does not open it), merges it and tells
// what was added, changed, deleted and kept twice; an error is shown and changes nothing.
void mergeWithFile(QWidget* parent);

} // namespace launcher
