// A window's own connection to the database file, opened with the program's connection string.
#pragma once

#include <QString>
#include <memory>

namespace data {

class SqliteDb;

struct ConnectionString {
    QString provider;
    QString dataSource;
    QString password; // "Jet OLEDB:Database Password"

    // Throws DbError when Data Source is missing or a quoted value is not closed.
    static ConnectionString parse(const QString& text);
    // A value as it is written into a connection string: as it is, or in double quotes (with any
    // double quote doubled) when a ";" or a leading quote would change what the string says.
    static QString value(const QString& text);
    // The program's one connection string for the file at path with that key.
    static QString build(const QString& path, const QString& password);
};

class Connection {
public:
    enum State { adStateClosed = 0, adStateOpen = 1 };

    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Throws DbError: missing file, wrong password, damaged file, already open.
    void Open(const QString& connectionString, const QString& userId = {}, const QString& password = {},
              int options = -1);
    int State() const;
    // Releases the file; recordsets opened on this connection close with it.
    void Close();

    const QString& dataSource() const { return dataSource_; }

    // The file's medium was gone and is back (a stick put in again, a network folder reconnected):
    // a handle opened before holds a file the system no longer reads, so every connection opens the
    // file again before its next read of a whole table or its next write.
    static void mediumCameBack();

    // Shared with the recordsets of this connection; empty while closed.
    struct Shared {
        std::unique_ptr<SqliteDb> db;
        QString path;
        QString key;
        int generation = 0; // of the medium, when it was opened (see mediumCameBack)
        // Run before the file is read whole or written: a file put in place of the one open (sync
        // engines replace by rename) is opened instead, so nothing is ever written into the replaced
        // one. A file missing for a moment (deleted, then its successor renamed in) is waited for.
        // Throws DbError: still missing, or a successor the key does not open (Kind::Replaced).
        void ensureCurrent();
    };
    std::shared_ptr<Shared> shared() const { return shared_; }

private:
    std::shared_ptr<Shared> shared_;
    QString dataSource_;
};

} // namespace data
