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
};

struct TableDef {
    QString name;
    QList<Column> columns;
    QList<Index> indexes; // besides "PrimaryKey" on ID, which the ID column itself carries

    int columnIndex(const QString& column) const; // case-insensitive; -1 when absent
};

namespace schema {

// Every table a new database holds, in creation order.
const QList<TableDef>& tables();
const TableDef* table(const QString& name);

QString quoted(const QString& identifier);
QString declaredType(const Column& column);
// Reads a column back from its declared type (as stored in the file).
Column columnFromDeclaration(const QString& name, const QString& declaredType, bool primaryKey);

QString createTableSql(const TableDef& table);
QStringList createIndexSql(const TableDef& table);

} // namespace schema
} // namespace data
