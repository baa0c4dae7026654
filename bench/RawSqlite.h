// Straight engine calls the benches make their databases with, beside the program's own data layer.
#pragma once

#include <QFile>
#include <QString>
#include <sqlcipher/sqlite3.h>
#include <stdexcept>
#include <string>

namespace rawsqlite {

// A failed call ends the set-up with the engine's message.
inline void check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

// The file at path opened for writing and keyed with key.
inline sqlite3* openKeyed(const QString& path, const QString& key, int flags = SQLITE_OPEN_READWRITE) {
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr), db, "open");
    const QByteArray k = key.toUtf8();
    check(sqlite3_key(db, k.constData(), int(k.size())), db, "key");
    return db;
}

} // namespace rawsqlite
