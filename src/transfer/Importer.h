// Adds imported records to the database in one transaction, and says beforehand what it would add.
#pragma once

#include "transfer/ImportFormats.h"

#include <QMap>
#include <functional>

namespace data {
class SqliteDb;
}

namespace transfer {

struct ImportPlan {
    QMap<QString, int> perCategory; // records to add, by category
    QList<bool> duplicate;          // per record: same link and user ID as a record already there
    int duplicates = 0;
};

// Compares with the records in the file. A record with neither link nor user ID is never a duplicate.
ImportPlan planImport(data::SqliteDb& db, const QList<ImportRecord>& records);

// Adds the records (without those marked duplicate when skipDuplicates) in one transaction: a failure
// adds nothing and throws the DbError. progress(done, total) is called now and then; returns the
// number of records added.
int writeImport(data::SqliteDb& db, const QList<ImportRecord>& records, const ImportPlan& plan,
                bool skipDuplicates, const std::function<void(int, int)>& progress = {});

} // namespace transfer
