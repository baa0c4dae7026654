/*
 * Builds the program's table definitions once and turns them into SQL: each table is a list of
 * typed columns with size limits, plus its named indexes. tables() and syncTables() cache their
 * lists in function-local statics, and table() searches both lists by name, ignoring case. The
 * remaining helpers quote names and text, map column kinds to declared types and back, and write
 * the CREATE TABLE and CREATE INDEX statements for a table.
 */
#include "data/Schema.h"

#include <QRegularExpression>

namespace data {

// Linear search ignoring case; it returns the first match's position, which is also the column's
// stored position.
int TableDef::columnIndex(const QString& column) const {
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].name.compare(column, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

namespace schema {
namespace {

// Small builders so the lists below read as name and kind; size is nonzero only for Text columns.
Column autoNumber(const QString& name) {
    return {name, ColumnType::AutoNumber, 0};
}
Column text(const QString& name, int size) {
    return {name, ColumnType::Text, size};
}
Column memo(const QString& name) {
    return {name, ColumnType::Memo, 0};
}
Column longInt(const QString& name) {
    return {name, ColumnType::Long, 0};
}
Column dateTime(const QString& name) {
    return {name, ColumnType::DateTime, 0};
}
Column yesNo(const QString& name) {
    return {name, ColumnType::YesNo, 0};
}
Column ole(const QString& name) {
    return {name, ColumnType::Ole, 0};
}

// List order is creation order and column order is stored order, so appending or reordering here
// changes the file layout.
QList<TableDef> buildTables() {
    const QString id = QStringLiteral("ID");
    QList<TableDef> all;

    // Each index is written as {name, column}: here the index named Category covers the
    // Description column.
    all.append({QStringLiteral("Categories"),
                {autoNumber(id), text(QStringLiteral("Description"), 250)},
                {{QStringLiteral("Category"), QStringLiteral("Description")}}});

    all.append({QStringLiteral("Documents"),
                {autoNumber(id), longInt(QStringLiteral("RecID")), text(QStringLiteral("Name"), 250),
                 text(QStringLiteral("Description"), 250), ole(QStringLiteral("Data")),
                 longInt(QStringLiteral("DocSize"))},
                {}});

    TableDef frmFill{QStringLiteral("FrmFill"), {autoNumber(id), text(QStringLiteral("pTitle"), 250)}, {}};
    // Adds 33 columns after ID and pTitle: for k = 1 to 16, a 50-character label and then a memo,
    // interleaved, with ALRecID last, 35 columns in all.
    for (int k = 1; k <= 16; ++k) {
        // Pairs 8 and 9 have always been spelled without the final "d"; positions matter, names too.
        const QString label =
            (k == 8 || k == 9) ? QStringLiteral("LabelFiel%1").arg(k) : QStringLiteral("LabelField%1").arg(k);
        frmFill.columns.append(text(label, 50));
        frmFill.columns.append(memo(QStringLiteral("Field%1").arg(k)));
    }
    frmFill.columns.append(longInt(QStringLiteral("ALRecID")));
    frmFill.indexes = {{QStringLiteral("ALRecID"), QStringLiteral("ALRecID")},
                       {QStringLiteral("pTitle"), QStringLiteral("pTitle")}};
    all.append(frmFill);

    all.append({QStringLiteral("FrmFillFldsLbls"),
                {autoNumber(id), text(QStringLiteral("Description"), 50)},
                {{QStringLiteral("Description"), QStringLiteral("Description")}}});

    all.append({QStringLiteral("Notes"),
                {autoNumber(id),
                 text(QStringLiteral("Description"), 250),
                 text(QStringLiteral("Category"), 250),
                 dateTime(QStringLiteral("Date")),
                 memo(QStringLiteral("Comment")),
                 text(QStringLiteral("FileID"), 250),
                 memo(QStringLiteral("Link")),
                 memo(QStringLiteral("Note")),
                 ole(QStringLiteral("NoteRTF")),
                 text(QStringLiteral("NoteFileSize"), 250),
                 ole(QStringLiteral("Photo")),
                 memo(QStringLiteral("Address")),
                 memo(QStringLiteral("Phone")),
                 memo(QStringLiteral("Email")),
                 memo(QStringLiteral("Company")),
                 text(QStringLiteral("UserID"), 50),
                 text(QStringLiteral("Pwd"), 50),
                 text(QStringLiteral("SubCategory"), 50),
                 text(QStringLiteral("BitRate"), 50),
                 text(QStringLiteral("Option"), 50),
                 text(QStringLiteral("UserIDStoredFld"), 50),
                 text(QStringLiteral("PwdStoredFld"), 50),
                 longInt(QStringLiteral("pFrmTxt")),
                 longInt(QStringLiteral("pFrmPwd")),
                 longInt(QStringLiteral("pFldTxt")),
                 longInt(QStringLiteral("pFldPwd")),
                 yesNo(QStringLiteral("pSubmit")),
                 ole(QStringLiteral("pIcon"))},
                {{QStringLiteral("Description"), QStringLiteral("Description")},
                 {QStringLiteral("ID1"), QStringLiteral("ID")},
                 {QStringLiteral("UserID"), QStringLiteral("UserID")}}});

    // ID, then Options1 to Options12, each limited to 200 characters except Options5 at 255.
    TableDef options{QStringLiteral("Options"), {autoNumber(id)}, {}};
    for (int k = 1; k <= 12; ++k)
        options.columns.append(text(QStringLiteral("Options%1").arg(k), k == 5 ? 255 : 200));
    all.append(options);

    all.append({QStringLiteral("Reminders"),
                {autoNumber(id), text(QStringLiteral("Description"), 250), dateTime(QStringLiteral("Date")),
                 dateTime(QStringLiteral("Time")), memo(QStringLiteral("Comment"))},
                {{QStringLiteral("Description"), QStringLiteral("Description")}}});

    all.append(
        {QStringLiteral("SubCategory"),
         {autoNumber(id), text(QStringLiteral("Description"), 100), text(QStringLiteral("Categ"), 100)},
         {}});
    return all;
}

// Plain tables and unique indexes only: the schema check accepts nothing else in a file.
QList<TableDef> buildSyncTables() {
    const QString tableName = QStringLiteral("TableName");
    const QString uid = QStringLiteral("Uid");
    // One row per tracked row, found two ways through unique indexes: "Record" on (TableName,
    // RecordID) and "Uid" on (TableName, Uid).
    TableDef rows{SyncRows,
                  {text(tableName, 50), longInt(QStringLiteral("RecordID")), text(uid, 64),
                   longInt(QStringLiteral("Changed")), memo(QStringLiteral("Version"))},
                  {}};
    rows.indexes = {{QStringLiteral("Record"), tableName, {QStringLiteral("RecordID")}, true},
                    {uid, tableName, {uid}, true}};
    // Deletions are kept as one row per (TableName, Uid), enforced by the unique index below.
    TableDef deleted{SyncDeleted,
                     {text(tableName, 50), text(uid, 64), longInt(QStringLiteral("Changed")),
                      memo(QStringLiteral("Version"))},
                     {}};
    deleted.indexes = {{uid, tableName, {uid}, true}};
    return {rows, deleted};
}

} // namespace

// Initialized once on the first call and never changed afterwards, so the returned references and
// the pointers table() hands out stay valid for the rest of the process.
const QList<TableDef>& tables() {
    static const QList<TableDef> all = buildTables();
    return all;
}

const QList<TableDef>& syncTables() {
    static const QList<TableDef> all = buildSyncTables();
    return all;
}

const TableDef* table(const QString& name) {
    // Program tables are searched before sync tables; a name found in neither list gives nullptr.
    for (const QList<TableDef>* kind : {&tables(), &syncTables()}) {
        for (const TableDef& t : *kind) {
            if (t.name.compare(name, Qt::CaseInsensitive) == 0)
                return &t;
        }
    }
    return nullptr;
}

// A double quote inside is doubled: a"b becomes "a""b".
QString quoted(const QString& identifier) {
    QString inner = identifier;
    inner.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

// O'Neil becomes 'O''Neil'.
QString literal(const QString& text) {
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QLatin1String("''")) +
           QLatin1Char('\'');
}

// Only the column is quoted; the alias goes in exactly as given.
QString qualified(const QString& alias, const QString& column) {
    return alias + QLatin1Char('.') + quoted(column);
}

// The declared types keep the column's kind readable from the file and give SQLite the right affinity:
// anything containing TEXT is stored as text, INTEGER as integer, BLOB untouched.
QString declaredType(const Column& column) {
    // AutoNumber and Long both declare INTEGER; columnFromDeclaration tells them apart by the
    // primary-key flag.
    switch (column.type) {
    case ColumnType::AutoNumber:
    case ColumnType::Long:
        return QStringLiteral("INTEGER");
    case ColumnType::Text:
        // Text(250) declares TEXT(250), which columnFromDeclaration reads back as Text with size
        // 250.
        return QStringLiteral("TEXT(%1)").arg(column.size);
    case ColumnType::Memo:
        return QStringLiteral("LONGTEXT");
    case ColumnType::DateTime:
        return QStringLiteral("DATETIME");
    case ColumnType::YesNo:
        return QStringLiteral("BOOLEAN");
    case ColumnType::Ole:
        return QStringLiteral("BLOB");
    }
    // Reached only for a value outside the enum; an empty declaration reads back as Ole.
    return {};
}

// Inverse of declaredType, tried in order: INTEGER on the key is AutoNumber, TEXT(n) keeps its
// size, bare TEXT or LONGTEXT is Memo, anything else containing INT is Long, then DATETIME,
// BOOLEAN, and BLOB or empty as Ole. Any other declaration becomes Memo; for example, BIGINT on a
// non-key column gives Long.
Column columnFromDeclaration(const QString& name, const QString& declared, bool primaryKey) {
    static const QRegularExpression textN(QStringLiteral("^\\s*TEXT\\s*\\(\\s*(\\d+)\\s*\\)\\s*$"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QString upper = declared.trimmed().toUpper();
    if (primaryKey && upper == QLatin1String("INTEGER"))
        return autoNumber(name);
    // Matched against the original text with case ignored, so "text ( 50 )" gives Text with size
    // 50.
    if (const auto m = textN.match(declared); m.hasMatch())
        return text(name, m.captured(1).toInt());
    if (upper == QLatin1String("LONGTEXT") || upper == QLatin1String("TEXT"))
        return memo(name);
    if (upper.contains(QLatin1String("INT")))
        return longInt(name);
    if (upper == QLatin1String("DATETIME"))
        return dateTime(name);
    if (upper == QLatin1String("BOOLEAN"))
        return yesNo(name);
    if (upper == QLatin1String("BLOB") || upper.isEmpty())
        return ole(name);
    return memo(name);
}

QString createTableSql(const TableDef& table) {
    QStringList defs;
    for (const Column& c : table.columns) {
        QString def = quoted(c.name) + QLatin1Char(' ') + declaredType(c);
        // The AutoNumber column becomes INTEGER PRIMARY KEY, the table's rowid. A Text column gets
        // CHECK (length(col) <= size), the one check SchemaCheck accepts; for example, Description
        // TEXT(250) gets <= 250.
        if (c.type == ColumnType::AutoNumber)
            def += QStringLiteral(" PRIMARY KEY AUTOINCREMENT"); // AUTOINCREMENT: an ID is never reused
        else if (c.type == ColumnType::Text)
            def += QStringLiteral(" CHECK (length(%1) <= %2)").arg(quoted(c.name)).arg(c.size);
        defs.append(def);
    }
    // For Categories this gives CREATE TABLE "Categories" ("ID" INTEGER PRIMARY KEY AUTOINCREMENT,
    // "Description" TEXT(250) CHECK (length("Description") <= 250)).
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted(table.name), defs.join(QStringLiteral(", ")));
}

QStringList createIndexSql(const TableDef& table) {
    QStringList sql;
    // Index names are per table in the schema but global in the file, hence the table prefix.
    for (const Index& index : table.indexes) {
        // The first column comes first, then any further columns of a compound index, in their
        // listed order.
        QStringList columns{quoted(index.column)};
        for (const QString& c : index.more)
            columns.append(quoted(c));
        // The Categories index becomes CREATE INDEX "Categories.Category" ON "Categories"
        // ("Description"); the whole dotted name is one quoted identifier.
        sql.append(QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                       .arg(index.unique ? QStringLiteral("UNIQUE ") : QString(),
                            quoted(table.name + QLatin1Char('.') + index.name), quoted(table.name),
                            columns.join(QStringLiteral(", "))));
    }
    return sql;
}

} // namespace schema
} // namespace data
