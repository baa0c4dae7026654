// The database layout: tables, columns in stored order, their types and indexes.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace data {

enum class ColumnType { AutoNumber, Long, Text, Memo, DateTime, YesNo, Ole };

struct Column {
    QString name;
    ColumnType type = ColumnType::Text;
    int size = 0; // the Text(n) limit in characters; 0 for other types
};

struct Index {
    QString name;
    QString column;
    QStringList more = {}; // further columns of a compound index
    bool unique = false;
};

struct TableDef {
    QString name;
    QList<Column> columns;
    QList<Index> indexes; // besides "PrimaryKey" on ID, which the ID column itself carries

    int columnIndex(const QString& column) const; // case-insensitive; -1 when absent
};

namespace schema {

// The program's tables, in creation order: the file format the windows read and write.
const QList<TableDef>& tables();
// The tables beside them that keep each row's identity, change time and version, and the deletions
// (see Tracking); a new database holds both kinds.
const QList<TableDef>& syncTables();
inline const QString SyncRows = QStringLiteral("SyncRows");
inline const QString SyncDeleted = QStringLiteral("SyncDeleted");
// Either kind, by name.
const TableDef* table(const QString& name);

QString quoted(const QString& identifier);
// A text as an SQL string literal, any apostrophe doubled.
QString literal(const QString& text);
// alias."column", for statements over several tables.
QString qualified(const QString& alias, const QString& column);
QString declaredType(const Column& column);
// Reads a column back from its declared type (as stored in the file).
Column columnFromDeclaration(const QString& name, const QString& declaredType, bool primaryKey);

QString createTableSql(const TableDef& table);
QStringList createIndexSql(const TableDef& table);

} // namespace schema
} // namespace data
