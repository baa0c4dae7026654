/*
 * Runs maintenance on an open SQLite database. It lists the user tables and accepts two statement
 * shapes, which it recognises with regular expressions and rewrites into SQLite's own SQL. A
 * delete of every row becomes a plain DELETE. An insert from a table into a table of another file
 * attaches that file as target with the same key, copies the columns by name and detaches it
 * again. After Close, db() and every member that goes through it throw ObjectClosed.
 */
#include "data/Database.h"

#include "data/DbError.h"
#include "data/Schema.h"
#include "data/SqliteDb.h"

#include <QRegularExpression>

namespace data {
namespace {

// A name in brackets, where "]]" stands for one "]".
const QString inBrackets = QStringLiteral("\\[((?:[^\\]]|\\]\\])+)\\]");
// A table name as written in a statement: a plain word or bracketed.
const QString tableName = QStringLiteral("(?:%1|([A-Za-z_][A-Za-z0-9_]*))").arg(inBrackets);

// Example: My]]Table becomes My]Table.
QString unbracket(const QString& inside) {
    return QString(inside).replace(QLatin1String("]]"), QLatin1String("]"));
}

// tableName has two groups, bracketed first and plain second, and only one of them captures. The
// bracketed name is unescaped; a plain one is returned as it is.
QString pick(const QRegularExpressionMatch& m, int group) {
    return m.captured(group).isEmpty() ? m.captured(group + 1) : unbracket(m.captured(group));
}

QStringList columnNames(const SqliteDb& db, const QString& schemaName, const QString& table) {
    QStringList names;
    Statement st(db, QStringLiteral("PRAGMA %1.table_info(%2)").arg(schemaName, schema::quoted(table)),
                 false);
    while (st.step())
        names.append(st.value(1, ColumnType::Memo).toString());
    return names;
}

} // namespace

Database::Database(std::unique_ptr<SqliteDb> db, const QString& key) : db_(std::move(db)), key_(key) {}
Database::~Database() = default;

SqliteDb& Database::db() const {
    if (!db_)
        throw DbError(DbError::Kind::Usage, ErrorText::ObjectClosed);
    return *db_;
}

// Names starting with sqlite_ are left out; the ESCAPE makes the underscore literal instead of
// LIKE's one-character wildcard.
QStringList Database::TableDefs() const {
    QStringList names;
    Statement st(
        db(),
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
                       "ESCAPE '\\' ORDER BY name"),
        false);
    while (st.step())
        names.append(st.value(0, ColumnType::Memo).toString());
    return names;
}

void Database::Execute(const QString& sql) {
    static const QRegularExpression deleteAll(
        QStringLiteral("^\\s*delete\\s+(?:\\*\\s+)?from\\s+%1\\s*;?\\s*$").arg(tableName),
        QRegularExpression::CaseInsensitiveOption);
    // %2 appears twice, so group 1 is the bracketed path, groups 2 and 3 the target table and
    // groups 4 and 5 the source. Both shapes allow a trailing semicolon and blanks.
    static const QRegularExpression insertSelect(
        QStringLiteral("^\\s*insert\\s+into\\s+%1\\.%2\\s+select\\s+\\*\\s+from\\s+%2\\s*;?\\s*$")
            .arg(inBrackets, tableName),
        QRegularExpression::CaseInsensitiveOption);

    if (const auto m = deleteAll.match(sql); m.hasMatch()) {
        db().exec(QStringLiteral("DELETE FROM %1").arg(schema::quoted(pick(m, 1))));
        return;
    }
    if (const auto m = insertSelect.match(sql); m.hasMatch()) {
        insertInto(unbracket(m.captured(1)), pick(m, 2), pick(m, 4));
        return;
    }
    throw DbError(DbError::Kind::Usage, QStringLiteral("The statement \"%1\" is not supported.").arg(sql));
}

// Every source column must exist in the target, compared without case, or nothing is inserted.
// Target columns that the source lacks are left out of the column list.
void Database::insertInto(const QString& targetPath, const QString& targetTable, const QString& sourceTable) {
    SqliteDb& sql = db();
    const QStringList source = columnNames(sql, QStringLiteral("main"), sourceTable);
    if (source.isEmpty())
        throw DbError(DbError::Kind::Usage, ErrorText::cannotFindTable(sourceTable));
    {
        // The scope closes this separate handle before the ATTACH opens the same file again.
        SqliteDb probe(targetPath, key_); // a clear error for a missing, damaged or foreign target
    }
    {
        Statement attach(sql, QStringLiteral("ATTACH DATABASE ? AS target KEY ?"), true);
        attach.bind(1, targetPath);
        attach.bindKey(2, key_);
        attach.step();
    }
    // From the ATTACH on, the failing path and the normal path both detach target, so a later
    // insert can attach under that name again.
    try {
        const QStringList target = columnNames(sql, QStringLiteral("target"), targetTable);
        if (target.isEmpty())
            throw DbError(DbError::Kind::Usage,
                          QStringLiteral("Could not find output table '%1'.").arg(targetTable));
        QStringList quotedNames;
        for (const QString& column : source) {
            const bool known = std::any_of(target.begin(), target.end(), [&](const QString& t) {
                return t.compare(column, Qt::CaseInsensitive) == 0;
            });
            if (!known)
                throw DbError(
                    DbError::Kind::Engine,
                    QStringLiteral("The INSERT INTO statement contains the following unknown field name: "
                                   "'%1'. Make sure you have typed the name correctly, and try the "
                                   "operation again.")
                        .arg(column));
            quotedNames.append(schema::quoted(column));
        }
        const QString columns = quotedNames.join(QStringLiteral(", "));
        sql.exec(QStringLiteral("INSERT INTO target.%1 (%2) SELECT %2 FROM main.%3")
                     .arg(schema::quoted(targetTable), columns, schema::quoted(sourceTable)));
    } catch (...) {
        sql.exec(QStringLiteral("DETACH DATABASE target"), false);
        throw;
    }
    sql.exec(QStringLiteral("DETACH DATABASE target"), false);
}

// The inverse of unbracket: a]b becomes [a]]b], which Execute reads back as a]b.
QString Database::bracketed(const QString& name) {
    return QLatin1Char('[') + QString(name).replace(QLatin1String("]"), QLatin1String("]]")) +
           QLatin1Char(']');
}

// Releases the file; from then on db() throws ObjectClosed.
void Database::Close() {
    db_.reset();
}

} // namespace data
