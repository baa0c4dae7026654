#include "data/Merge.h"

#include "Version.h"
#include "data/DbError.h"
#include "data/Replica.h"
#include "data/Schema.h"
#include "data/SqliteDb.h"
#include "data/Tracking.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>

namespace data {
namespace {

const QString Notes = QStringLiteral("Notes");
const QString Settings = QStringLiteral("Options");

bool containsName(const QStringList& names, const QString& name) {
    return names.contains(name, Qt::CaseInsensitive);
}

// "2010.1" as (2010, 1); anything else reads as no version.
bool versionNumbers(const QString& text, int* major, int* minor) {
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 2)
        return false;
    bool okMajor = false;
    bool okMinor = false;
    *major = parts[0].toInt(&okMajor);
    *minor = parts[1].toInt(&okMinor);
    return okMajor && okMinor;
}

// A file a newer program wrote may hold what this one does not know how to keep.
void refuseNewerVersion(const SqliteDb& other) {
    QString stored;
    try {
        Statement st(other, QStringLiteral("SELECT Options1 FROM Options ORDER BY rowid LIMIT 1"), false);
        if (st.step())
            stored = st.value(0, ColumnType::Memo).toString();
    } catch (const DbError&) {
        return; // a file without the settings row says nothing of its version
    }
    int major = 0;
    int minor = 0;
    if (!versionNumbers(stored, &major, &minor))
        return;
    if (major > pelmora::version::Major ||
        (major == pelmora::version::Major && minor > pelmora::version::Minor))
        throw DbError(DbError::Kind::Usage,
                      QStringLiteral("'%1' was written by a newer version of PelmoraExp (V%2; this is V%3). "
                                     "Merge it with that version; nothing was merged.")
                          .arg(other.path(), stored, pelmora::version::text()));
}

// One table of both files: the columns each has and how the merge treats them.
struct Table {
    QString name;
    QStringList target; // the database's columns, in stored order
    QStringList other;  // the other file's
    QString markColumn; // where a kept second version says so; empty: no second versions
    int markLimit = 0;
    bool settings = false;
};

class Run {
public:
    explicit Run(SqliteDb& db) : db_(db) {}

    MergeReport run() {
        db_.exec(QStringLiteral("BEGIN IMMEDIATE"));
        try {
            targetTracked_ = Tracking::hasSyncTables(db_, QStringLiteral("main"));
            otherTracked_ = Tracking::hasSyncTables(db_, QStringLiteral("other"));
            createWorkTables();
            QList<Table> tables = sharedTables();
            for (const Table& t : tables)
                identify(t);
            identifyDeletions();
            for (const Table& t : tables)
                mergeTable(t);
            mergeDeletions();
            db_.exec(report_.wrote ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
        } catch (...) {
            db_.rollbackQuietly();
            throw;
        }
        return report_;
    }

private:
    void exec(const QString& sql) { db_.exec(sql); }
    qint64 number(const QString& sql) {
        Statement st(db_, sql, false);
        return st.step() ? st.int64(0) : 0;
    }

    void createWorkTables() {
        for (const char* side : {"a", "b"}) {
            const QString ids = QStringLiteral("merge_id%1").arg(QLatin1String(side));
            const QString gone = QStringLiteral("merge_td%1").arg(QLatin1String(side));
            exec(QStringLiteral(
                     "CREATE TEMP TABLE %1 (t TEXT, id INTEGER, uid TEXT, changed INTEGER, version TEXT)")
                     .arg(ids));
            exec(QStringLiteral("CREATE UNIQUE INDEX temp.%1_id ON %1 (t, id)").arg(ids));
            exec(QStringLiteral("CREATE UNIQUE INDEX temp.%1_uid ON %1 (t, uid)").arg(ids));
            exec(QStringLiteral("CREATE TEMP TABLE %1 (t TEXT, uid TEXT, changed INTEGER, version TEXT)")
                     .arg(gone));
            exec(QStringLiteral("CREATE UNIQUE INDEX temp.%1_uid ON %1 (t, uid)").arg(gone));
        }
        exec(QStringLiteral(
            "CREATE TEMP TABLE merge_same (t TEXT, id INTEGER, PRIMARY KEY (t, id)) WITHOUT ROWID"));
        exec(QStringLiteral(
            "CREATE TEMP TABLE merge_pairs (uid TEXT, aid INTEGER, bid INTEGER, ord INTEGER, "
            "av TEXT, bv TEXT, ac INTEGER, bc INTEGER, same INTEGER, bwins INTEGER, copyUid TEXT)"));
        exec(
            QStringLiteral("CREATE TEMP TABLE merge_new (uid TEXT, src TEXT, srcId INTEGER, changed INTEGER, "
                           "version TEXT, mark INTEGER, added INTEGER, newId INTEGER)"));
        exec(QStringLiteral(
            "CREATE TEMP TABLE merge_gone (uid TEXT, aid INTEGER, ord INTEGER, av TEXT, tv TEXT, "
            "ac INTEGER)"));
    }

    // The program's tables both files hold, the records' table first: the others point into it.
    QList<Table> sharedTables() {
        QList<Table> out;
        for (const TableDef& def : schema::tables()) {
            Table t;
            t.name = def.name;
            t.target = Tracking::columnsOf(db_, QStringLiteral("main"), def.name);
            t.other = Tracking::columnsOf(db_, QStringLiteral("other"), def.name);
            if (!containsName(t.target, QStringLiteral("ID")) || !containsName(t.other, QStringLiteral("ID")))
                continue;
            t.settings = def.name == Settings;
            for (const QString& candidate : {QStringLiteral("Description"), QStringLiteral("pTitle")}) {
                const int i = def.columnIndex(candidate);
                if (!t.settings && i >= 0 && containsName(t.target, candidate)) {
                    t.markColumn = def.columns[i].name;
                    t.markLimit = def.columns[i].type == ColumnType::Text ? def.columns[i].size : 65535;
                    break;
                }
            }
            if (def.name == Notes)
                out.prepend(t);
            else
                out.append(t);
        }
        return out;
    }

    // Every record's identity, change time and version on both sides; a record without them yet gets
    // the identity its values give it, in the working tables only. Most records of two copies of a
    // file are the same untouched row in both: those are set aside first, by ID and value, which is
    // what their derived identities would say at a fraction of the cost.
    void identify(const Table& t) {
        const QString name = schema::literal(t.name);
        const QString target = QStringLiteral("main.") + schema::quoted(t.name);
        const QString other = QStringLiteral("other.") + schema::quoted(t.name);
        if (t.target == t.other) {
            QStringList conditions;
            for (const QString& c : t.target)
                conditions.append(schema::qualified(QStringLiteral("a"), c) + QStringLiteral(" IS ") +
                                  schema::qualified(QStringLiteral("b"), c));
            for (const auto& [tracked, alias, schemaName] :
                 {std::tuple{targetTracked_, QStringLiteral("a"), QStringLiteral("main")},
                  std::tuple{otherTracked_, QStringLiteral("b"), QStringLiteral("other")}}) {
                if (tracked)
                    conditions.append(
                        QStringLiteral("NOT EXISTS (SELECT 1 FROM %1.SyncRows s WHERE s.TableName = "
                                       "%2 AND s.RecordID = %3.\"ID\")")
                            .arg(schemaName, name, alias));
            }
            exec(QStringLiteral("INSERT INTO temp.merge_same (t, id) SELECT %1, a.\"ID\" FROM %2 a "
                                "CROSS JOIN %3 b ON b.\"ID\" = a.\"ID\" WHERE %4")
                     .arg(name, target, other, conditions.join(QStringLiteral(" AND "))));
        }
        for (const auto& [side, schemaName, columns, tracked] :
             {std::tuple{QStringLiteral("a"), QStringLiteral("main"), t.target, targetTracked_},
              std::tuple{QStringLiteral("b"), QStringLiteral("other"), t.other, otherTracked_}}) {
            const QString derived = Tracking::derivedUidSql(t.name, columns, QStringLiteral("r"));
            const QString rest =
                QStringLiteral(
                    "NOT EXISTS (SELECT 1 FROM temp.merge_same x WHERE x.t = %1 AND x.id = r.\"ID\")")
                    .arg(name);
            if (tracked)
                exec(QStringLiteral("INSERT OR IGNORE INTO temp.merge_id%1 (t, id, uid, changed, version) "
                                    "SELECT %2, r.\"ID\", CASE WHEN s.Uid IS NULL THEN %3 ELSE s.Uid END, "
                                    "ifnull(s.Changed, 0), ifnull(s.Version, '') FROM %4.%5 r "
                                    "LEFT JOIN %4.SyncRows s ON s.TableName = %2 AND s.RecordID = r.\"ID\" "
                                    "WHERE %6")
                         .arg(side, name, derived, schemaName, schema::quoted(t.name), rest));
            else
                exec(QStringLiteral("INSERT OR IGNORE INTO temp.merge_id%1 (t, id, uid, changed, version) "
                                    "SELECT %2, r.\"ID\", %3, 0, '' FROM %4.%5 r WHERE %6")
                         .arg(side, name, derived, schemaName, schema::quoted(t.name), rest));
        }
    }

    void identifyDeletions() {
        if (targetTracked_)
            exec(
                QStringLiteral("INSERT OR IGNORE INTO temp.merge_tda SELECT TableName, Uid, Changed, Version "
                               "FROM main.SyncDeleted"));
        if (otherTracked_)
            exec(
                QStringLiteral("INSERT OR IGNORE INTO temp.merge_tdb SELECT TableName, Uid, Changed, Version "
                               "FROM other.SyncDeleted"));
    }

    // The other file's value of a column as the database stores it: a link to a record goes to the
    // database's ID of the same record (none when the database does not have it).
    QString otherValue(const Table& t, const QString& column) const {
        const QString value = schema::qualified(QStringLiteral("b"), column);
        const bool link = (t.name == QLatin1String("FrmFill") &&
                           column.compare(QLatin1String("ALRecID"), Qt::CaseInsensitive) == 0) ||
                          (t.name == QLatin1String("Documents") &&
                           column.compare(QLatin1String("RecID"), Qt::CaseInsensitive) == 0);
        if (!link)
            return value;
        // A record the same in both files has the same ID in both.
        return QStringLiteral(
                   "(CASE WHEN %1 IS NULL OR %1 <= 0 THEN %1 "
                   "WHEN EXISTS (SELECT 1 FROM temp.merge_same x WHERE x.t = 'Notes' AND x.id = %1) THEN %1 "
                   "ELSE (SELECT ma.id FROM temp.merge_idb mb "
                   "JOIN temp.merge_ida ma ON ma.t = 'Notes' AND ma.uid = mb.uid "
                   "WHERE mb.t = 'Notes' AND mb.id = %1) END)")
            .arg(value);
    }

    // The columns the other file's version gives: both have them, and the settings row keeps its own
    // version text and master password, which belong to this program and this file's key.
    QStringList takenColumns(const Table& t) const {
        QStringList out;
        for (const QString& c : t.target) {
            if (c.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0 || !containsName(t.other, c))
                continue;
            if (t.settings && (c == QLatin1String("Options1") || c == QLatin1String("Options2")))
                continue;
            out.append(c);
        }
        return out;
    }

    void ensureTracked() {
        report_.wrote = true;
        if (targetTracked_)
            return;
        for (const TableDef& def : schema::syncTables()) {
            exec(schema::createTableSql(def));
            for (const QString& sql : schema::createIndexSql(def))
                exec(sql);
        }
        targetTracked_ = true;
    }

    void mergeTable(const Table& t) {
        const QString name = schema::literal(t.name);
        const QString target = QStringLiteral("main.") + schema::quoted(t.name);
        const QString other = QStringLiteral("other.") + schema::quoted(t.name);
        const QStringList taken = takenColumns(t);

        // Records both have in different versions where the other file's is newer or concurrent.
        exec(QStringLiteral("DELETE FROM temp.merge_pairs"));
        exec(QStringLiteral("INSERT INTO temp.merge_pairs (uid, aid, bid, ord, av, bv, ac, bc) "
                            "SELECT a.uid, a.id, b.id, pelmora_sync_order(a.version, b.version), a.version, "
                            "b.version, a.changed, b.changed FROM temp.merge_ida a "
                            "JOIN temp.merge_idb b ON b.t = a.t AND b.uid = a.uid "
                            "WHERE a.t = %1 AND a.version IS NOT b.version "
                            "AND pelmora_sync_order(a.version, b.version) >= 2")
                 .arg(name));
        QStringList same;
        for (const QString& c : taken)
            same.append(schema::qualified(QStringLiteral("a"), c) + QStringLiteral(" IS ") +
                        otherValue(t, c));
        exec(QStringLiteral("UPDATE temp.merge_pairs SET same = (SELECT %1 FROM %2 a, %3 b "
                            "WHERE a.\"ID\" = merge_pairs.aid AND b.\"ID\" = merge_pairs.bid)")
                 .arg(same.isEmpty() ? QStringLiteral("1") : same.join(QStringLiteral(" AND ")), target,
                      other));
        // Of two concurrent versions the later change stays under the identity; a tie goes by the
        // version text, so that both files choose alike.
        exec(QStringLiteral("UPDATE temp.merge_pairs SET bwins = CASE WHEN ord = 2 THEN 1 "
                            "WHEN bc > ac OR (bc = ac AND bv > av) THEN 1 ELSE 0 END"));
        if (!t.markColumn.isEmpty()) {
            // The other version is kept under an identity both files derive alike, unless either
            // file has it already (or deleted it).
            exec(QStringLiteral("UPDATE temp.merge_pairs SET copyUid = pelmora_sync_derive('kept', uid, "
                                "CASE WHEN bwins THEN av ELSE bv END) WHERE ord = 3 AND NOT same"));
            exec(QStringLiteral(
                     "UPDATE temp.merge_pairs SET copyUid = NULL WHERE copyUid IS NOT NULL AND ("
                     "EXISTS (SELECT 1 FROM temp.merge_ida x WHERE x.t = %1 AND x.uid = copyUid) OR "
                     "EXISTS (SELECT 1 FROM temp.merge_idb x WHERE x.t = %1 AND x.uid = copyUid) OR "
                     "EXISTS (SELECT 1 FROM temp.merge_tda x WHERE x.t = %1 AND x.uid = copyUid) OR "
                     "EXISTS (SELECT 1 FROM temp.merge_tdb x WHERE x.t = %1 AND x.uid = copyUid))")
                     .arg(name));
        }

        // New rows: the other file's records the database lacks (and did not delete after their last
        // change), then the kept second versions.
        exec(QStringLiteral("DELETE FROM temp.merge_new"));
        if (!t.settings)
            exec(
                QStringLiteral("INSERT INTO temp.merge_new (uid, src, srcId, changed, version, mark, added) "
                               "SELECT b.uid, 'b', b.id, b.changed, CASE WHEN ta.uid IS NULL THEN b.version "
                               "ELSE pelmora_sync_max(ta.version, b.version) END, 0, 1 FROM temp.merge_idb b "
                               "LEFT JOIN temp.merge_ida a ON a.t = b.t AND a.uid = b.uid "
                               "LEFT JOIN temp.merge_tda ta ON ta.t = b.t AND ta.uid = b.uid "
                               "WHERE b.t = %1 AND a.uid IS NULL AND (ta.uid IS NULL OR "
                               "pelmora_sync_order(ta.version, b.version) >= 2) ORDER BY b.id")
                    .arg(name));
        exec(QStringLiteral(
            "INSERT INTO temp.merge_new (uid, src, srcId, changed, version, mark, added) "
            "SELECT copyUid, CASE WHEN bwins THEN 'a' ELSE 'b' END, CASE WHEN bwins THEN aid "
            "ELSE bid END, CASE WHEN bwins THEN ac ELSE bc END, CASE WHEN bwins THEN av ELSE bv "
            "END, 1, 0 FROM temp.merge_pairs WHERE copyUid IS NOT NULL ORDER BY copyUid"));

        // The database's records the other file deleted: gone when the deletion saw their version,
        // kept when it did not (unless an earlier merge kept them already).
        exec(QStringLiteral("DELETE FROM temp.merge_gone"));
        if (!t.settings)
            exec(QStringLiteral("INSERT INTO temp.merge_gone (uid, aid, ord, av, tv, ac) "
                                "SELECT a.uid, a.id, pelmora_sync_order(tb.version, a.version), a.version, "
                                "tb.version, a.changed FROM temp.merge_ida a "
                                "JOIN temp.merge_tdb tb ON tb.t = a.t AND tb.uid = a.uid "
                                "LEFT JOIN temp.merge_idb b ON b.t = a.t AND b.uid = a.uid "
                                "WHERE a.t = %1 AND b.uid IS NULL AND a.version IS NOT tb.version "
                                "AND pelmora_sync_order(tb.version, a.version) <> 2")
                     .arg(name));

        if (number(QStringLiteral("SELECT (SELECT count(*) FROM temp.merge_pairs) + (SELECT count(*) FROM "
                                  "temp.merge_new) + (SELECT count(*) FROM temp.merge_gone)")) == 0)
            return;
        ensureTracked();

        // New IDs follow the highest the table ever gave, in the order of merge_new.
        const qint64 base = std::max(
            number(QStringLiteral("SELECT ifnull(max(seq), 0) FROM main.sqlite_sequence WHERE name = %1")
                       .arg(name)),
            number(QStringLiteral("SELECT ifnull(max(\"ID\"), 0) FROM %1").arg(target)));
        exec(QStringLiteral(
                 "UPDATE temp.merge_new SET newId = %1 + rowid - (SELECT min(rowid) FROM temp.merge_new) + 1")
                 .arg(base));

        // Rows of merge_new from one side; b is the row copied.
        const auto insertFrom = [&](const QString& src, const QString& table, bool fromOther) {
            QStringList names{schema::quoted(QStringLiteral("ID"))};
            QStringList values{QStringLiteral("n.newId")};
            for (const QString& c : t.target) {
                if (c.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
                    continue;
                QString value;
                if (!fromOther)
                    value = schema::qualified(QStringLiteral("b"), c);
                else
                    value = containsName(t.other, c) ? otherValue(t, c) : QStringLiteral("NULL");
                if (c == t.markColumn)
                    value = QStringLiteral(
                                "CASE WHEN n.mark THEN pelmora_sync_mark(%1, n.changed, %2) ELSE %1 END")
                                .arg(value)
                                .arg(t.markLimit);
                names.append(schema::quoted(c));
                values.append(value);
            }
            exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM temp.merge_new n CROSS JOIN %4 b ON "
                                "b.\"ID\" = n.srcId "
                                "WHERE n.src = %5 ORDER BY n.newId")
                     .arg(target, names.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")), table,
                          schema::literal(src)));
        };
        // The database's own version of a record the other file's replaces is kept first.
        insertFrom(QStringLiteral("a"), target, false);
        report_.keptTwice +=
            int(number(QStringLiteral("SELECT count(*) FROM temp.merge_new WHERE src = 'a'")));

        // Records that take the other file's version.
        if (!taken.isEmpty()) {
            QStringList names{schema::quoted(QStringLiteral("ID"))};
            QStringList values{schema::qualified(QStringLiteral("a"), QStringLiteral("ID"))};
            for (const QString& c : t.target) {
                if (c.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
                    continue;
                names.append(schema::quoted(c));
                values.append(taken.contains(c) ? otherValue(t, c)
                                                : schema::qualified(QStringLiteral("a"), c));
            }
            exec(
                QStringLiteral("INSERT OR REPLACE INTO %1 (%2) SELECT %3 FROM temp.merge_pairs p "
                               "CROSS JOIN %1 a ON a.\"ID\" = p.aid CROSS JOIN %4 b ON b.\"ID\" = p.bid "
                               "WHERE p.bwins AND NOT p.same")
                    .arg(target, names.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")), other));
            report_.changed += db_.changes();
        }

        insertFrom(QStringLiteral("b"), other, true);
        report_.added += int(number(QStringLiteral("SELECT count(*) FROM temp.merge_new WHERE added")));
        report_.keptTwice +=
            int(number(QStringLiteral("SELECT count(*) FROM temp.merge_new WHERE src = 'b' AND NOT added")));

        exec(QStringLiteral("DELETE FROM %1 WHERE \"ID\" IN (SELECT aid FROM temp.merge_gone WHERE ord <= 1)")
                 .arg(target));
        report_.deleted += db_.changes();

        // The identities, change times and versions of what was written.
        exec(QStringLiteral(
                 "INSERT OR REPLACE INTO main.SyncRows (TableName, RecordID, Uid, Changed, Version) "
                 "SELECT %1, aid, uid, CASE WHEN bwins THEN bc ELSE ac END, CASE WHEN ord = 2 THEN bv "
                 "ELSE pelmora_sync_max(av, bv) END FROM temp.merge_pairs")
                 .arg(name));
        exec(QStringLiteral(
                 "INSERT OR REPLACE INTO main.SyncRows (TableName, RecordID, Uid, Changed, Version) "
                 "SELECT %1, newId, uid, changed, version FROM temp.merge_new")
                 .arg(name));
        // A record kept against a deletion carries the deletion in its version: it is newer than it.
        exec(QStringLiteral(
                 "INSERT OR REPLACE INTO main.SyncRows (TableName, RecordID, Uid, Changed, Version) "
                 "SELECT %1, aid, uid, ac, pelmora_sync_max(av, tv) FROM temp.merge_gone WHERE ord = 3")
                 .arg(name));
        exec(QStringLiteral("DELETE FROM main.SyncRows WHERE TableName = %1 AND RecordID IN "
                            "(SELECT aid FROM temp.merge_gone WHERE ord <= 1)")
                 .arg(name));
        // A record that comes back over the database's deletion leaves no deletion behind.
        exec(QStringLiteral("DELETE FROM main.SyncDeleted WHERE TableName = %1 AND Uid IN "
                            "(SELECT uid FROM temp.merge_new WHERE added)")
                 .arg(name));
        exec(QStringLiteral("DELETE FROM temp.merge_tda WHERE t = %1 AND uid IN (SELECT uid FROM "
                            "temp.merge_new WHERE added)")
                 .arg(name));

        // What the database holds now, for the links of the tables after this one.
        exec(QStringLiteral("DELETE FROM temp.merge_ida WHERE t = %1 AND id IN "
                            "(SELECT aid FROM temp.merge_gone WHERE ord <= 1)")
                 .arg(name));
        exec(QStringLiteral("INSERT OR REPLACE INTO temp.merge_ida (t, id, uid, changed, version) "
                            "SELECT %1, newId, uid, changed, version FROM temp.merge_new")
                 .arg(name));
    }

    // The deletions of both files, each at the newer of its versions; none for a record the database
    // still holds (it was changed after the deletion, or kept against it).
    void mergeDeletions() {
        if (!otherTracked_)
            return;
        const QString newer = QStringLiteral(
            "FROM temp.merge_tdb tb LEFT JOIN temp.merge_tda ta ON ta.t = tb.t AND ta.uid = tb.uid "
            "WHERE NOT EXISTS (SELECT 1 FROM temp.merge_ida a WHERE a.t = tb.t AND a.uid = tb.uid) "
            "AND (ta.uid IS NULL OR (ta.version IS NOT tb.version AND "
            "pelmora_sync_order(ta.version, tb.version) >= 2))");
        if (number(QStringLiteral("SELECT count(*) ") + newer) == 0)
            return;
        ensureTracked();
        exec(QStringLiteral(
                 "INSERT OR REPLACE INTO main.SyncDeleted (TableName, Uid, Changed, Version) "
                 "SELECT tb.t, tb.uid, max(tb.changed, ifnull(ta.changed, 0)), CASE WHEN ta.uid IS NULL "
                 "THEN tb.version ELSE pelmora_sync_max(ta.version, tb.version) END ") +
             newer);
    }

    SqliteDb& db_;
    MergeReport report_;
    bool targetTracked_ = false;
    bool otherTracked_ = false;
};

bool sameFile(const QString& a, const QString& b) {
    const QFileInfo fa(a);
    const QFileInfo fb(b);
    return fa.exists() && fb.exists() && fa.canonicalFilePath() == fb.canonicalFilePath();
}

} // namespace

MergeReport Merge::mergeInto(const QString& targetPath, const QString& targetKey, const QString& otherPath,
                             const QString& otherKey) {
    if (sameFile(targetPath, otherPath))
        throw DbError(
            DbError::Kind::Usage,
            QStringLiteral("'%1' is the database itself: there is nothing to merge.").arg(otherPath));
    // The other file on its own first: missing, damaged, foreign, under another key or too new.
    {
        SqliteDb probe(otherPath, otherKey);
        refuseNewerVersion(probe);
    }
    SqliteDb db(targetPath, targetKey);
    Tracking::registerFunctions(db, Replica::id());
    {
        Statement attach(db, QStringLiteral("ATTACH DATABASE ? AS other KEY ?"), true);
        attach.bind(1, otherPath);
        attach.bindKey(2, otherKey);
        attach.step();
    }
    MergeReport report;
    try {
        report = Run(db).run();
    } catch (...) {
        try {
            db.exec(QStringLiteral("DETACH DATABASE other"), false);
        } catch (const DbError&) {
        }
        throw;
    }
    db.exec(QStringLiteral("DETACH DATABASE other"), false);
    return report;
}

bool Merge::opensWith(const QString& path, const QString& key) {
    try {
        SqliteDb probe(path, key);
        return true;
    } catch (const DbError&) {
        return false;
    }
}

} // namespace data
