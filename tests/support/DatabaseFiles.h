// Test helpers for database files: the connection string to one, its bytes' hash, all its rows.
#pragma once

#include "data/Connection.h"
#include "data/Recordset.h"
#include "data/Schema.h"

#include <QCryptographicHash>
#include <QFile>
#include <QStringList>
#include <sys/stat.h>

inline QString connectionStringFor(const QString& path, const QString& password) {
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") +
           data::ConnectionString::value(path) +
           QStringLiteral(";Persist Security Info=False;Jet OLEDB:Database Password=") +
           data::ConnectionString::value(password);
}

// The permission bits of a file, or -1 when it cannot be looked at.
inline int fileMode(const QString& path) {
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

inline QByteArray fileHash(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Every row of every table of the schema, as text, for comparing two databases; tables in skip are
// left out.
inline QStringList dumpTables(const QString& connectionString, const QStringList& skip = {}) {
    data::Connection cn;
    cn.Open(connectionString);
    QStringList out;
    for (const data::TableDef& t : data::schema::tables()) {
        if (skip.contains(t.name))
            continue;
        data::Recordset rs;
        rs.Open(QStringLiteral("Select * from ") + t.name, cn);
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
            QStringList cells;
            for (int i = 0; i < rs.FieldCount(); ++i) {
                const QVariant v = rs.Fields(i).Value();
                cells.append(v.isNull() ? QStringLiteral("<null>") : v.toString());
            }
            out.append(t.name + QLatin1Char(':') + cells.join(QLatin1Char('|')));
        }
    }
    return out;
}
