/*
 * Keeps the sync side tables in step with every write made through one connection. install first
 * registers SQL functions on the handle: clock, random and derived identities, version bumps,
 * version comparison and merge, and change marks. It then creates TEMP triggers for each schema
 * table that has an ID column, and these triggers call those functions. Each insert or change
 * records the row's identity, change time and bumped version in SyncRows, and each deletion moves
 * the row's identity to SyncDeleted. A row written before tracking began gets its identity the
 * first time it changes or is deleted, derived from its values before that write.
 */
#include "data/Tracking.h"

#include "data/ChangedElsewhere.h"
#include "data/Replica.h"
#include "data/Schema.h"
#include "data/SqliteDb.h"
#include "data/VersionVector.h"

#include <QDateTime>
#include <sodium.h>
#include <sqlcipher/sqlite3.h>

namespace data::Tracking {
namespace {

// Identities are 16 bytes, written as 32 hex characters.
constexpr size_t UidBytes = 16;

// Function-local static: empty until setClockForTesting sets it, and then used by now for every
// change time.
std::function<qint64()>& clock() {
    static std::function<qint64()> c;
    return c;
}

// The argument's text as raw bytes of its full length. A NULL argument gives an empty array, which
// VersionVector::parse reads as an empty vector.
QByteArray argText(sqlite3_value* v) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return text ? QByteArray(text, sqlite3_value_bytes(v)) : QByteArray();
}

void resultText(sqlite3_context* ctx, const QByteArray& text) {
    // SQLITE_TRANSIENT makes the engine copy the bytes, since the QByteArray is gone once this
    // returns.
    sqlite3_result_text(ctx, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

void nowFunction(sqlite3_context* ctx, int, sqlite3_value**) {
    sqlite3_result_int64(ctx, now());
}

// A random identity for a newly inserted row. It is registered without SQLITE_DETERMINISTIC, so
// each call draws new bytes.
void uidFunction(sqlite3_context* ctx, int, sqlite3_value**) {
    unsigned char bytes[UidBytes];
    randombytes_buf(bytes, sizeof bytes);
    resultText(ctx, QByteArray(reinterpret_cast<const char*>(bytes), int(sizeof bytes)).toHex());
}

// The replica id is the user-data pointer registered with the function. pelmora_sync_bump('')
// yields "<replica>:1", and pelmora_sync_bump("<replica>:1") yields "<replica>:2".
void bumpFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const auto* replica = static_cast<const QByteArray*>(sqlite3_user_data(ctx));
    resultText(ctx, VersionVector::parse(argText(argv[0])).bumped(*replica).text());
}

// Each value with its kind and length, so that no two different rows feed the hash the same bytes.
void deriveFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, UidBytes);
    const auto feed = [&](const void* data, size_t size) {
        crypto_generichash_update(&state, static_cast<const unsigned char*>(data), size);
    };
    for (int i = 0; i < argc; ++i) {
        // For example, ('ab','c') and ('a','bc') feed the same text bytes, but the length words
        // before them differ, so their identities differ. A NULL feeds only its kind byte.
        const unsigned char kind = static_cast<unsigned char>(sqlite3_value_type(argv[i]));
        feed(&kind, 1);
        switch (kind) {
        case SQLITE_INTEGER: {
            const qint64 n = sqlite3_value_int64(argv[i]);
            feed(&n, sizeof n);
            break;
        }
        case SQLITE_FLOAT: {
            const double d = sqlite3_value_double(argv[i]);
            feed(&d, sizeof d);
            break;
        }
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            const void* data = kind == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(argv[i]))
                                                   : sqlite3_value_blob(argv[i]);
            const quint64 size = quint64(sqlite3_value_bytes(argv[i]));
            feed(&size, sizeof size);
            if (size > 0)
                feed(data, size);
            break;
        }
        default:
            break;
        }
    }
    unsigned char out[UidBytes];
    crypto_generichash_final(&state, out, sizeof out);
    resultText(ctx, QByteArray(reinterpret_cast<const char*>(out), int(sizeof out)).toHex());
}

// 0: equal, 1: the first is newer, 2: the second is newer, 3: concurrent.
void orderFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const auto order = VersionVector::compare(VersionVector::parse(argText(argv[0])),
                                              VersionVector::parse(argText(argv[1])));
    sqlite3_result_int(ctx, static_cast<int>(order));
}

void maxFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    resultText(ctx, VersionVector::merged(VersionVector::parse(argText(argv[0])),
                                          VersionVector::parse(argText(argv[1])))
                        .text());
}

// (description, change time in ms, limit in characters): the description of a kept other version.
void markFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // Decodes the three arguments and hands them to changedElsewhere, reading the change time as
    // UTC milliseconds since the epoch.
    const QString description = QString::fromUtf8(argText(argv[0]));
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(sqlite3_value_int64(argv[1]), Qt::UTC);
    resultText(ctx, changedElsewhere(description, when, sqlite3_value_int(argv[2])).toUtf8());
}

void check(const SqliteDb& db, int rc) {
    if (rc != SQLITE_OK)
        db.fail(rc, false);
}

// The statements a trigger runs first: a row without an identity yet gets the one its values before
// this write give it, which is the one any other copy of the file derives for the row.
QString identifyOld(const QString& table, const QStringList& columns) {
    // INSERT OR IGNORE leaves an existing SyncRows entry untouched. A new entry starts with
    // Changed 0 and an empty Version, so the bump that follows in the same trigger makes its first
    // counter 1.
    return QStringLiteral("INSERT OR IGNORE INTO SyncRows (TableName, RecordID, Uid, Changed, Version) "
                          "VALUES (%1, OLD.\"ID\", %2, 0, '');")
        .arg(schema::literal(table), derivedUidSql(table, columns, QStringLiteral("OLD")));
}

QStringList triggersFor(const QString& table, const QStringList& columns, const QString& prefix) {
    const QString name = schema::literal(table);
    const QString on = QStringLiteral("main.") + schema::quoted(table);
    // Finds the entry by the row's old ID. The update trigger then sets RecordID to the new ID, so
    // a changed ID keeps its Uid.
    const QString rowOf = QStringLiteral("TableName = %1 AND RecordID = OLD.\"ID\"").arg(name);
    // The settings table takes a derived identity even on insert, so settings rows with the same
    // ID get the same Uid in every file. Other tables get a random Uid.
    const QString newUid = table == QLatin1String("Options")
                               ? derivedUidSql(table, columns, QStringLiteral("NEW"))
                               : QStringLiteral("pelmora_sync_uid()");
    QStringList changedColumns;
    for (const QString& c : columns)
        changedColumns.append(schema::qualified(QStringLiteral("OLD"), c) + QStringLiteral(" IS NOT ") +
                              schema::qualified(QStringLiteral("NEW"), c));
    // The deletion trigger first identifies an untracked row, then copies its Uid with a bumped
    // version into SyncDeleted, and only then drops the SyncRows entry the copy reads from.
    return {
        QStringLiteral("CREATE TEMP TRIGGER %1 AFTER INSERT ON %2 BEGIN "
                       "INSERT OR REPLACE INTO SyncRows (TableName, RecordID, Uid, Changed, Version) "
                       "VALUES (%3, NEW.\"ID\", %4, pelmora_sync_now(), pelmora_sync_bump('')); END")
            .arg(schema::quoted(prefix + table + QStringLiteral("_inserted")), on, name, newUid),
        // A write that changes no value is no change: no new version for it.
        QStringLiteral("CREATE TEMP TRIGGER %1 AFTER UPDATE ON %2 WHEN %3 BEGIN %4 "
                       "UPDATE SyncRows SET RecordID = NEW.\"ID\", Changed = pelmora_sync_now(), "
                       "Version = pelmora_sync_bump(Version) WHERE %5; END")
            .arg(schema::quoted(prefix + table + QStringLiteral("_updated")), on,
                 changedColumns.join(QStringLiteral(" OR ")), identifyOld(table, columns), rowOf),
        QStringLiteral("CREATE TEMP TRIGGER %1 AFTER DELETE ON %2 BEGIN %3 "
                       "INSERT OR REPLACE INTO SyncDeleted (TableName, Uid, Changed, Version) "
                       "SELECT TableName, Uid, pelmora_sync_now(), pelmora_sync_bump(Version) FROM SyncRows "
                       "WHERE %4; DELETE FROM SyncRows WHERE %4; END")
            .arg(schema::quoted(prefix + table + QStringLiteral("_deleted")), on, identifyOld(table, columns),
                 rowOf),
    };
}

} // namespace

// Counts how many of the two side-table names appear in that file's sqlite_master; only a count of
// 2 means both exist.
bool hasSyncTables(const SqliteDb& db, const QString& schemaName) {
    Statement st(
        db,
        QStringLiteral("SELECT count(*) FROM %1.sqlite_master WHERE type = 'table' AND name IN (%2, %3)")
            .arg(schema::quoted(schemaName), schema::literal(schema::SyncRows),
                 schema::literal(schema::SyncDeleted)),
        false);
    return st.step() && st.int64(0) == 2;
}

QStringList columnsOf(const SqliteDb& db, const QString& schemaName, const QString& table) {
    QStringList names;
    Statement st(
        db, QStringLiteral("PRAGMA %1.table_info(%2)").arg(schema::quoted(schemaName), schema::quoted(table)),
        false);
    // Column 1 of table_info is the column name. A missing table returns no rows, which gives the
    // empty list.
    while (st.step())
        names.append(st.value(1, ColumnType::Memo).toString());
    return names;
}

void registerFunctions(SqliteDb& db, const QByteArray& replica) {
    sqlite3* h = db.handle();
    // Only the pure helpers are marked deterministic; now and uid return a new value on each call.
    constexpr int pure = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    check(db, sqlite3_create_function_v2(h, "pelmora_sync_now", 0, SQLITE_UTF8, nullptr, nowFunction, nullptr,
                                         nullptr, nullptr));
    check(db, sqlite3_create_function_v2(h, "pelmora_sync_uid", 0, SQLITE_UTF8, nullptr, uidFunction, nullptr,
                                         nullptr, nullptr));
    check(db,
          sqlite3_create_function_v2(h, "pelmora_sync_bump", 1, pure, new QByteArray(replica), bumpFunction,
                                     nullptr, nullptr, [](void* p) { delete static_cast<QByteArray*>(p); }));
    check(db, sqlite3_create_function_v2(h, "pelmora_sync_derive", -1, pure, nullptr, deriveFunction, nullptr,
                                         nullptr, nullptr));
    check(db, sqlite3_create_function_v2(h, "pelmora_sync_order", 2, pure, nullptr, orderFunction, nullptr,
                                         nullptr, nullptr));
    check(db, sqlite3_create_function_v2(h, "pelmora_sync_max", 2, pure, nullptr, maxFunction, nullptr,
                                         nullptr, nullptr));
    check(db, sqlite3_create_function_v2(h, "pelmora_sync_mark", 3, pure, nullptr, markFunction, nullptr,
                                         nullptr, nullptr));
}

void install(SqliteDb& db) {
    if (db.readOnly() || !hasSyncTables(db))
        return;
    registerFunctions(db, Replica::id());
    // A name of this handle's own: a trigger the file might bring with it cannot borrow it.
    unsigned char tag[6];
    // Six random bytes give a 12-character hex tag, so trigger names take the form
    // pelmora_sync_<tag>_<table>_inserted.
    randombytes_buf(tag, sizeof tag);
    const QString prefix = QStringLiteral("pelmora_sync_%1_")
                               .arg(QString::fromLatin1(
                                   QByteArray(reinterpret_cast<const char*>(tag), int(sizeof tag)).toHex()));
    QStringList statements;
    for (const TableDef& t : schema::tables()) {
        // Columns are read from the file itself, so the triggers and derived identities cover the
        // columns the file actually has. A table without an ID column gets no triggers, since
        // every trigger finds SyncRows by ID.
        const QStringList columns = columnsOf(db, QStringLiteral("main"), t.name);
        if (!columns.contains(QLatin1String("ID")))
            continue;
        statements += triggersFor(t.name, columns, prefix);
    }
    // All CREATE statements run inside allowOwnTriggers, which is handed the prefix these trigger
    // names share.
    db.allowOwnTriggers(prefix.toUtf8(), [&] {
        for (const QString& sql : std::as_const(statements))
            db.exec(sql, false);
    });
}

QString derivedUidSql(const QString& table, const QStringList& columns, const QString& alias) {
    QStringList args{schema::literal(table)};
    // For Options only the ID feeds the hash, so its identity ignores what the row holds. Every
    // other table hashes all listed columns, ID included when present.
    if (table == QLatin1String("Options")) {
        args.append(schema::qualified(alias, QStringLiteral("ID")));
    } else {
        for (const QString& c : columns)
            args.append(schema::qualified(alias, c));
    }
    return QStringLiteral("pelmora_sync_derive(%1)").arg(args.join(QStringLiteral(", ")));
}

qint64 now() {
    // A test clock is used when one is set; otherwise the system time in UTC milliseconds.
    return clock() ? clock()() : QDateTime::currentMSecsSinceEpoch();
}

void setClockForTesting(std::function<qint64()> clock) {
    Tracking::clock() = std::move(clock);
}

} // namespace data::Tracking
