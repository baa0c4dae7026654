// Changes a database file straight through the engine, past the program's own layer (which refuses
// what a hand-made file may hold): for making the files tests feed the program. Link SQLCipher.
#pragma once

#include <QFile>
#include <QString>
#include <sqlcipher/sqlite3.h>

// Runs sql (several statements) on the file keyed with key (empty: plaintext); the engine's message
// on failure, empty on success.
inline QString rawExec(const QString& path, const QString& key, const QString& sql) {
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return QStringLiteral("cannot open");
    }
    const QByteArray k = key.toUtf8();
    if (!k.isEmpty())
        sqlite3_key(db, k.constData(), int(k.size()));
    char* error = nullptr;
    QString message;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK)
        message = QString::fromUtf8(error ? error : "failed");
    sqlite3_free(error);
    sqlite3_close(db);
    return message;
}

// True when the file starts as an SQLite file without a key does: its contents are in the clear.
inline bool isPlaintextDatabase(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return f.read(16) == QByteArray("SQLite format 3\0", 16);
}
