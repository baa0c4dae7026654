// A fresh template database in its own temporary folder, for data tests.
#pragma once

#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Recordset.h"
#include "data/Template.h"
#include "support/DatabaseFiles.h"

#include <QTemporaryDir>
#include <QTest>

struct TestDb {
    QTemporaryDir dir;
    QString password = QStringLiteral("271828182845");
    QString path;

    TestDb() : path(dir.filePath(QStringLiteral("Pelmora.mdb"))) { data::Template::write(path, password); }

    QString connectionString() const { return connectionStringFor(path, password); }

    static QString connectionStringFor(const QString& path, const QString& password) {
        return ::connectionStringFor(path, password);
    }
};

// Descriptions of every visible row, in order; leaves the recordset at EOF.
inline QStringList descriptions(data::Recordset& rs, const QString& column = QStringLiteral("Description")) {
    QStringList out;
    if (rs.RecordCount() == 0)
        return out;
    rs.MoveFirst();
    while (!rs.Eof()) {
        out.append(rs.Fields(column).Value().toString());
        rs.MoveNext();
    }
    return out;
}

// Adds a Notes row and returns its ID.
inline int addNote(data::Recordset& rs, const QString& description, const QString& category,
                   const QVariant& subCategory = {}) {
    rs.AddNew();
    rs.Fields(QStringLiteral("Description")).setValue(description);
    rs.Fields(QStringLiteral("Category")).setValue(category);
    rs.Fields(QStringLiteral("SubCategory")).setValue(subCategory);
    rs.Update();
    return rs.Fields(QStringLiteral("ID")).Value().toInt();
}

// Runs a statement that must raise a DbError and returns the description.
template <typename F> QString errorOf(F&& f) {
    try {
        f();
    } catch (const data::DbError& e) {
        return e.description();
    }
    return QStringLiteral("<no error>");
}
