/*
 * Checks imported records against table Notes, then inserts them. planImport loads every existing
 * Link/UserID pair into a set, marks each record whose pair is already there and counts records
 * per category. writeImport inserts records in one transaction, skipping marked ones when asked,
 * and rolls back and rethrows on failure. Marks are matched to records by index, so both calls
 * need the same list in the same order.
 */
#include "transfer/Importer.h"

#include "data/DbError.h"
#include "data/SqliteDb.h"

#include <QSet>

namespace transfer {
namespace {

// The NUL separator keeps pairs apart: "ab"+"c" and "a"+"bc" give different keys.
QString key(const QString& link, const QString& userId) {
    return link + QChar(0) + userId;
}

QVariant orNull(const QString& text) {
    return text.isEmpty() ? QVariant() : QVariant(text);
}

} // namespace

ImportPlan planImport(data::SqliteDb& db, const QList<ImportRecord>& records) {
    QSet<QString> existing;
    data::Statement select(db, QStringLiteral("SELECT \"Link\", \"UserID\" FROM \"Notes\""), false);
    while (select.step()) {
        const QString link = select.value(0, data::ColumnType::Memo).toString();
        const QString user = select.value(1, data::ColumnType::Text).toString();
        // Rows with neither link nor user ID stay out of the set, like records without them.
        if (!link.isEmpty() || !user.isEmpty())
            existing.insert(key(link, user));
    }
    ImportPlan plan;
    plan.duplicate.reserve(records.size());
    for (const ImportRecord& rec : records) {
        const bool dup =
            (!rec.link.isEmpty() || !rec.userId.isEmpty()) && existing.contains(key(rec.link, rec.userId));
        plan.duplicate.append(dup);
        plan.duplicates += dup ? 1 : 0;
        // Counts every record, duplicates included.
        plan.perCategory[rec.category] += 1;
    }
    return plan;
}

int writeImport(data::SqliteDb& db, const QList<ImportRecord>& records, const ImportPlan& plan,
                bool skipDuplicates, const std::function<void(int, int)>& progress) {
    db.exec(QStringLiteral("BEGIN IMMEDIATE"));
    int added = 0;
    try {
        data::Statement insert(
            db,
            QStringLiteral("INSERT INTO \"Notes\" (\"Description\", \"Category\", \"SubCategory\", "
                           "\"Link\", \"UserID\", \"Pwd\", \"Note\", \"pSubmit\") "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, 0)"),
            true);
        const int total = int(records.size());
        for (int i = 0; i < total; ++i) {
            // Records past the end of a shorter plan count as not duplicate.
            if (skipDuplicates && i < plan.duplicate.size() && plan.duplicate.at(i))
                continue;
            const ImportRecord& rec = records.at(i);
            insert.bind(1, rec.description);
            insert.bind(2, rec.category);
            insert.bind(3, orNull(rec.subCategory));
            insert.bind(4, orNull(rec.link));
            insert.bind(5, orNull(rec.userId));
            insert.bind(6, orNull(rec.pwd));
            insert.bind(7, orNull(rec.note));
            insert.step();
            insert.reset();
            ++added;
            // i counts skipped records too: with 1200 records this reports at 0, 500 and 1000 when
            // those are inserted, then (1200, 1200).
            if (progress && i % 500 == 0)
                progress(i, total);
        }
        db.exec(QStringLiteral("COMMIT"));
        if (progress)
            progress(total, total);
    } catch (...) {
        // A failing ROLLBACK is swallowed so the original exception is what propagates.
        try {
            db.exec(QStringLiteral("ROLLBACK"));
        } catch (const data::DbError&) {
            // The engine has already rolled back.
        }
        throw;
    }
    return added;
}

} // namespace transfer
