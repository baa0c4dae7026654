// A database opened for maintenance (the version update): table names and two statement shapes.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

namespace data {

class SqliteDb;

class Database {
public:
    // key: the file's own, and the one a statement's target file is opened with.
    explicit Database(std::unique_ptr<SqliteDb> db, const QString& key = {});
    ~Database();

    // The user tables; the engine's own bookkeeping tables are not listed.
    QStringList TableDefs() const;
    // "Delete * from T", or "Insert into [path].T select * from [T]" (columns matched by name); inside
    // brackets "]]" stands for "]". Throws DbError for anything else or when the statement fails.
    void Execute(const QString& sql);

    // name in brackets for a statement, any "]" in it doubled: paths may hold any character.
    static QString bracketed(const QString& name);
    void Close();

private:
    void insertInto(const QString& targetPath, const QString& targetTable, const QString& sourceTable);
    SqliteDb& db() const;

    std::unique_ptr<SqliteDb> db_;
    QString key_;
};

} // namespace data
