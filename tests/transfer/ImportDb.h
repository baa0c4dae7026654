// A template database in a temporary folder, and the imported records read back from it.
#pragma once

#include "data/Connection.h"
#include "data/Recordset.h"
#include "data/SqliteDb.h"
#include "data/Template.h"
#include "support/DatabaseFiles.h"

#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

// Every ImportDb writes a fresh template into its own temporary folder, so each test starts from
// the same records, and both go away with the object. Members are set up in declaration order: dir
// is declared before path, so path's initializer can already call dir.filePath.
struct ImportDb {
    QTemporaryDir dir;
    QString password = QStringLiteral("161803398874");
    QString path;
    data::Connection cn;

    // The file is keyed with password before the connection opens it with the same password. With
    // empty set, every Notes row is deleted, so records() and maxId() then see only what a test
    // adds; roundTrip's target depends on this.
    explicit ImportDb(bool empty = false) : path(dir.filePath(QStringLiteral("Pelmora.mdb"))) {
        data::Template::write(path, password);
        cn.Open(connectionStringFor(path, password));
        if (empty)
            db().exec(QStringLiteral("DELETE FROM \"Notes\""));
    }
    // The engine-level database behind the connection; readImportFile's companions planImport,
    // writeImport and exportCsv take this, not the connection.
    data::SqliteDb& db() { return *cn.shared()->db; }
    QString connectionString() const { return connectionStringFor(path, password); }

    // Records with an ID above `after`, one line each: description|category|subcategory|link|user|pwd|note.
    QStringList records(int after = 0) {
        // All rows are read and filtered here rather than in SQL. Passing the maxId() taken before
        // an import yields only the rows that import added, in the order the recordset returns
        // them.
        data::Recordset rs;
        rs.Open(QStringLiteral("Select * from Notes"), cn);
        QStringList out;
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
            if (rs.Fields(QStringLiteral("ID")).Value().toInt() <= after)
                continue;
            QStringList cells;
            for (const char* c :
                 {"Description", "Category", "SubCategory", "Link", "UserID", "Pwd", "Note"}) {
                const QVariant v = rs.Fields(QLatin1String(c)).Value();
                cells.append(v.isNull() ? QStringLiteral("<null>") : v.toString());
            }
            out.append(cells.join(QLatin1Char('|')));
        }
        return out;
    }
    // Scans every row for the largest ID; an emptied table gives 0.
    int maxId() {
        data::Recordset rs;
        rs.Open(QStringLiteral("Select * from Notes"), cn);
        int highest = 0;
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
            highest = std::max(highest, rs.Fields(QStringLiteral("ID")).Value().toInt());
        return highest;
    }
};

// One expected record, as ImportDb::records writes it; an empty text stands for Null.
inline QString rec(const QString& description, const QString& category, const QString& sub,
                   const QString& link, const QString& user, const QString& pwd, const QString& note) {
    QStringList cells = {description, category, sub, link, user, pwd, note};
    for (QString& c : cells)
        if (c.isEmpty())
            c = QStringLiteral("<null>");
    return cells.join(QLatin1Char('|'));
}
