// What a database file may hold before a single row of it is read: the program's own tables, as plain
// tables. Anyone can make a file with the built-in key, so a file is never trusted to be ours.
#pragma once

#include <QString>
#include <QStringList>

struct sqlite3;

namespace data::SchemaCheck {

// Reads only the main schema of an open handle. Empty when every object is one the program makes or an
// earlier version made; otherwise what the file holds instead ("a view named 'Notes'"). rc receives the
// engine's result: anything but SQLITE_OK means the schema could not be read (wrong key, damage).
QString problem(sqlite3* db, int* rc);

// The text checks on one stored statement, without a file. Each gives what is wrong, or empty; on
// success columns receives the table's column names in order.
QString tableProblem(const QString& name, const QString& sql, QStringList* columns);
QString indexProblem(const QString& name, const QString& table, const QString& sql,
                     const QStringList& tableColumns);

} // namespace data::SchemaCheck
