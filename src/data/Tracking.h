// Change tracking: every row of the program's tables has an identity (Uid), a change time and a
// version in SyncRows, and every deletion leaves its identity in SyncDeleted, so that two copies of
// the file can be merged record by record (Merge). The file holds no triggers (the schema check
// refuses them): the program installs TEMP triggers on each connection it writes through.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace data {

class SqliteDb;

namespace Tracking {

// Whether the file attached as schemaName ("main", or an attached name) holds both side tables.
bool hasSyncTables(const SqliteDb& db, const QString& schemaName = QStringLiteral("main"));
// The columns of a table of that file, in stored order; empty when the file lacks the table.
QStringList columnsOf(const SqliteDb& db, const QString& schemaName, const QString& table);

// The helper functions the triggers and the merge call, registered on one handle; versions made
// through it name replica.
void registerFunctions(SqliteDb& db, const QByteArray& replica);

// Registers the functions and installs the triggers that keep the side tables in step with every
// insert, change and deletion through this handle, as Replica::id(). Nothing on a file without the
// side tables or one that cannot be written. Writes nothing to the file. Throws DbError.
void install(SqliteDb& db);

// The identity of a row that has none yet, as an SQL expression over alias."column": a hash of the
// table name and every value, so that two copies of the same row agree. The settings row is the
// same row in every file, whatever it holds: its identity comes from its ID alone.
QString derivedUidSql(const QString& table, const QStringList& columns, const QString& alias);

// The change time written now: UTC milliseconds since the epoch.
qint64 now();
// Tests: a clock of their own (an empty function puts the system's back).
void setClockForTesting(std::function<qint64()> clock);

} // namespace Tracking
} // namespace data
