// Writes every record to a CSV file that only its owner may read.
#pragma once

#include <QString>

namespace data {
class SqliteDb;
}

namespace transfer {

// The header of an export: the browser columns, then category and subcategory.
QString exportHeader();

// Writes all records of table Notes, in ID order, to path. The file is created with mode 0600 beside
// the target and renamed over it once complete, so it is never readable by others, not even briefly;
// a symbolic link at path is refused. Returns false and sets error when the file could not be
// written; the target is then left as it was. Returns the number of records written in *count.
[[nodiscard]] bool exportCsv(data::SqliteDb& db, const QString& path, int* count, QString* error);

} // namespace transfer
