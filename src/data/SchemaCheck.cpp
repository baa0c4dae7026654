/*
 * Checks that a database file's schema holds only what this program writes. problem() reads every
 * row of the schema table and refuses views, triggers, virtual tables, unknown tables and anything
 * written in another way; it returns a sentence naming the first offending object, or an empty
 * text when everything passes. Each stored CREATE statement is re-read by a small tokenizer
 * (Tokens) behind a one-token cursor (Reader) that accepts only a narrow grammar. The column names
 * collected this way must then match the engine's own table_info. A failed engine call also
 * returns an empty text, with rc set, so callers must look at rc as well.
 */
#include "data/SchemaCheck.h"

#include "data/Schema.h"

#include <QHash>
#include <functional>
#include <sqlcipher/sqlite3.h>

namespace data::SchemaCheck {
namespace {

// A small reader for the statements the engine keeps in its schema table. It knows just enough of
// the language to accept what this program (and ALTER TABLE ADD COLUMN of a plain column) writes;
// anything else is refused rather than understood.
struct Token {
    // Bad marks text the tokenizer refuses (a comment, an unclosed quote, a malformed number); End
    // marks the end of input and repeats from then on.
    enum Kind { Word, Quoted, Number, String, Punct, End, Bad };
    Kind kind = End;
    QString text;
};

class Tokens {
public:
    explicit Tokens(const QString& sql) : s_(sql) {}

    // Skips ASCII whitespace, then reads one token whose kind is chosen by its first character.
    Token next() {
        while (pos_ < s_.size() && (s_[pos_] == u' ' || s_[pos_] == u'\t' || s_[pos_] == u'\n' ||
                                    s_[pos_] == u'\r' || s_[pos_] == u'\f'))
            ++pos_;
        if (pos_ >= s_.size())
            return {Token::End, {}};
        const QChar c = s_[pos_];
        // A word starts with a letter, an underscore or any non-ASCII character, then may also
        // take digits and $; col_2$x is one word.
        if (isWordStart(c)) {
            const qsizetype start = pos_;
            while (pos_ < s_.size() && (isWordStart(s_[pos_]) || s_[pos_].isDigit() || s_[pos_] == u'$'))
                ++pos_;
            return {Token::Word, s_.mid(start, pos_ - start)};
        }
        if (c == u'"' || c == u'`')
            return quoted(c, c, Token::Quoted);
        if (c == u'[')
            return quoted(u'[', u']', Token::Quoted);
        if (c == u'\'')
            return quoted(c, c, Token::String);
        // A number starts with an ASCII digit, or with a dot followed by a digit: .5 is a number,
        // while a lone dot is punctuation.
        if (c.unicode() < 128 &&
            (c.isDigit() || (c == u'.' && pos_ + 1 < s_.size() && s_[pos_ + 1].isDigit())))
            return number();
        // Comments never occur in what we write; refusing them keeps the reading simple.
        if ((c == u'-' && peekIs(u'-')) || (c == u'/' && peekIs(u'*')))
            return {Token::Bad, {}};
        // <= is the only two-character operator read; every other character becomes a
        // one-character Punct, so "< =" stays two tokens.
        if (c == u'<' && peekIs(u'=')) {
            pos_ += 2;
            return {Token::Punct, QStringLiteral("<=")};
        }
        ++pos_;
        return {Token::Punct, QString(c)};
    }

private:
    static bool isWordStart(QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c.unicode() >= 0x80;
    }
    bool peekIs(QChar c) const { return pos_ + 1 < s_.size() && s_[pos_ + 1] == c; }

    // Reads from the opening character to the matching close. Inside quotes a doubled close stands
    // for one, so "a""b" reads a"b, while brackets have no escape. An unclosed quote gives Bad and
    // moves to the end of input.
    Token quoted(QChar open, QChar close, Token::Kind kind) {
        QString text;
        for (qsizetype i = pos_ + 1; i < s_.size(); ++i) {
            if (s_[i] != close) {
                text.append(s_[i]);
            } else if (open != u'[' && i + 1 < s_.size() && s_[i + 1] == close) {
                text.append(close);
                ++i;
            } else {
                pos_ = i + 1;
                return {kind, text};
            }
        }
        pos_ = s_.size();
        return {Token::Bad, {}};
    }

    // Reads digits, an optional fraction and an optional signed exponent: 1.5e-3 reads whole,
    // while 1e with no exponent digits is Bad.
    Token number() {
        const qsizetype start = pos_;
        const auto digits = [&] {
            while (pos_ < s_.size() && s_[pos_].unicode() < 128 && s_[pos_].isDigit())
                ++pos_;
        };
        digits();
        if (pos_ < s_.size() && s_[pos_] == u'.') {
            ++pos_;
            digits();
        }
        if (pos_ < s_.size() && (s_[pos_] == u'e' || s_[pos_] == u'E')) {
            ++pos_;
            if (pos_ < s_.size() && (s_[pos_] == u'+' || s_[pos_] == u'-'))
                ++pos_;
            const qsizetype exponent = pos_;
            digits();
            if (pos_ == exponent)
                return {Token::Bad, {}};
        }
        // "1abc" is no number and no name.
        if (pos_ < s_.size() && isWordStart(s_[pos_]))
            return {Token::Bad, {}};
        return {Token::Number, s_.mid(start, pos_ - start)};
    }

    QString s_;
    qsizetype pos_ = 0;
};

class Reader {
public:
    // Always holds one token ahead in tok_, so peek and the is-tests look without consuming.
    explicit Reader(const QString& sql) : tokens_(sql) { advance(); }

    const Token& peek() const { return tok_; }
    Token take() {
        Token t = tok_;
        advance();
        return t;
    }
    bool isWord(const char* word) const {
        return tok_.kind == Token::Word && tok_.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    bool isPunct(const char* p) const { return tok_.kind == Token::Punct && tok_.text == QLatin1String(p); }
    // word and punct consume a token only on a match and report whether they did, so parsers can
    // chain them with &&.
    bool word(const char* w) {
        if (!isWord(w))
            return false;
        advance();
        return true;
    }
    bool punct(const char* p) {
        if (!isPunct(p))
            return false;
        advance();
        return true;
    }
    // A name: a plain word or a quoted one (strings are no names here).
    bool name(QString* out) {
        if (tok_.kind != Token::Word && tok_.kind != Token::Quoted)
            return false;
        *out = tok_.text;
        advance();
        return true;
    }
    bool atEnd() const { return tok_.kind == Token::End; }

private:
    void advance() { tok_ = tokens_.next(); }
    Tokens tokens_;
    Token tok_;
};

bool same(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool isOneOf(const Reader& r, std::initializer_list<const char*> words) {
    for (const char* w : words) {
        if (r.isWord(w))
            return true;
    }
    return false;
}

QString quote(const QString& name) {
    return QLatin1Char('\'') + name + QLatin1Char('\'');
}

QString oddTable(const QString& table) {
    return QStringLiteral("a table named %1 written in a way this program never writes").arg(quote(table));
}

// DEFAULT takes a constant only: an expression would run at every insert.
bool literal(Reader& r) {
    if (r.punct("+") || r.punct("-"))
        return r.take().kind == Token::Number;
    const Token::Kind k = r.peek().kind;
    if (k == Token::Number || k == Token::String || r.isWord("NULL")) {
        r.take();
        return true;
    }
    return false;
}

// Only BINARY, NOCASE and RTRIM pass; any other collation name, or a missing one, is refused.
bool builtInCollation(Reader& r) {
    QString collation;
    return r.name(&collation) &&
           (same(collation, QStringLiteral("BINARY")) || same(collation, QStringLiteral("NOCASE")) ||
            same(collation, QStringLiteral("RTRIM")));
}

// The one check the program writes: CHECK (length("column") <= n), on the column it stands beside.
bool lengthCheck(Reader& r, const QString& column) {
    // The length argument must name the same column, case ignored, and the bound must be a number:
    // CHECK (length("Name") <= 50) passes on Name but not beside any other column.
    QString inside;
    return r.punct("(") && r.word("length") && r.punct("(") && r.name(&inside) && same(inside, column) &&
           r.punct(")") && r.punct("<=") && r.take().kind == Token::Number && r.punct(")");
}

// One column: name, optional type words with an optional size, then the constraints we write.
QString column(Reader& r, const QString& table, QStringList* columns) {
    // A table constraint in a column's place is refused by its first word, before it could be read
    // as a column named PRIMARY or CHECK.
    if (isOneOf(r, {"CONSTRAINT", "PRIMARY", "UNIQUE", "CHECK", "FOREIGN"}))
        return QStringLiteral("a table constraint in the table named %1").arg(quote(table));
    QString name;
    if (!r.name(&name))
        return oddTable(table);
    columns->append(name);
    static const std::initializer_list<const char*> constraintWords = {
        "CONSTRAINT", "PRIMARY", "NOT",        "NULL",      "UNIQUE", "CHECK",
        "DEFAULT",    "COLLATE", "REFERENCES", "GENERATED", "AS"};
    bool typed = false;
    // Type words run until punctuation or a constraint word: "unsigned big int" is three words,
    // all taken.
    while (r.peek().kind == Token::Word && !isOneOf(r, constraintWords)) {
        r.take();
        typed = true;
    }
    // After a type come at most two size numbers, each with an optional sign: TEXT(50) and
    // DECIMAL(10, 2) pass, but n > 1 refuses a third number.
    if (typed && r.punct("(")) {
        for (int n = 0;; ++n) {
            if (!r.punct("+"))
                r.punct("-");
            if (n > 1 || r.take().kind != Token::Number)
                return oddTable(table);
            if (r.punct(")"))
                break;
            if (!r.punct(","))
                return oddTable(table);
        }
    }
    // Constraints may repeat in any order until the comma or closing parenthesis that ends the
    // column, which is left for the caller to consume.
    for (;;) {
        if (r.isPunct(",") || r.isPunct(")"))
            return {};
        // PRIMARY KEY may take an optional ASC or DESC and AUTOINCREMENT; anything else after it,
        // such as ON CONFLICT, falls to the final branch.
        if (r.word("PRIMARY")) {
            if (!r.word("KEY"))
                return oddTable(table);
            if (!r.word("ASC"))
                r.word("DESC");
            r.word("AUTOINCREMENT");
        } else if (r.word("NOT")) {
            if (!r.word("NULL"))
                return oddTable(table);
        } else if (r.word("NULL") || r.word("UNIQUE")) {
        } else if (r.word("CHECK")) {
            if (!lengthCheck(r, name))
                return QStringLiteral("a check on the column %1 of the table named %2")
                    .arg(quote(name), quote(table));
        } else if (r.word("DEFAULT")) {
            if (!literal(r))
                return QStringLiteral("an expression as the default of the column %1 of the table named %2")
                    .arg(quote(name), quote(table));
        } else if (r.word("COLLATE")) {
            if (!builtInCollation(r))
                return oddTable(table);
        } else {
            return oddTable(table);
        }
    }
}

struct Object {
    QString type;
    QString name;
    QString table;
    QString sql;
    bool hasSql = false;
};

QString objectProblem(const Object& o) {
    if (o.type == QLatin1String("view"))
        return QStringLiteral("a view named %1").arg(quote(o.name));
    if (o.type == QLatin1String("trigger"))
        return QStringLiteral("a trigger named %1").arg(quote(o.name));
    return QStringLiteral("an object named %1 of the kind %2").arg(quote(o.name), quote(o.type));
}

// Runs a read on the handle; false (with rc set) when the engine failed.
bool readRows(sqlite3* db, const QByteArray& sql, int* rc, const std::function<void(sqlite3_stmt*)>& row) {
    sqlite3_stmt* st = nullptr;
    *rc = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr);
    if (*rc != SQLITE_OK) {
        sqlite3_finalize(st);
        return false;
    }
    // Every row goes to the callback; SQLITE_DONE at the end counts as success, and any other code
    // stays in rc.
    while ((*rc = sqlite3_step(st)) == SQLITE_ROW)
        row(st);
    sqlite3_finalize(st);
    if (*rc == SQLITE_DONE)
        *rc = SQLITE_OK;
    return *rc == SQLITE_OK;
}

// A NULL column gives a null QString; the byte count is read after the text so it measures its
// UTF-8 form.
QString text(sqlite3_stmt* st, int i) {
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    return t ? QString::fromUtf8(t, sqlite3_column_bytes(st, i)) : QString();
}

} // namespace

// Reads a CREATE TABLE statement column by column, collecting the column names in order into
// columns; it returns the first problem or an empty text.
QString tableProblem(const QString& name, const QString& sql, QStringList* columns) {
    columns->clear();
    // This test ignores case, while the "CREATE TABLE " prefix below must match exactly in case
    // and spacing.
    if (sql.startsWith(QLatin1String("CREATE VIRTUAL TABLE"), Qt::CaseInsensitive))
        return QStringLiteral("a virtual table named %1").arg(quote(name));
    // The engine stores "CREATE TABLE " and the rest as written; the export of a compaction relies on
    // exactly that beginning.
    if (!sql.startsWith(QLatin1String("CREATE TABLE ")))
        return oddTable(name);
    Reader r(sql);
    QString named;
    // The name must equal the object's name exactly, so a statement naming any other table fails.
    if (!r.word("CREATE") || !r.word("TABLE") || !r.name(&named) || named != name || !r.punct("("))
        return oddTable(name);
    for (;;) {
        if (const QString p = column(r, name, columns); !p.isEmpty())
            return p;
        if (r.punct(")"))
            break;
        if (!r.punct(","))
            return oddTable(name);
    }
    // Nothing may follow the closing parenthesis, so WITHOUT ROWID or STRICT makes the table odd.
    if (!r.atEnd())
        return oddTable(name);
    return {};
}

// Accepts CREATE [UNIQUE] INDEX name ON table (col [COLLATE c] [ASC|DESC], ...), where every col
// is one of the table's own columns and no WHERE follows.
QString indexProblem(const QString& name, const QString& table, const QString& sql,
                     const QStringList& tableColumns) {
    const QString odd =
        QStringLiteral("an index named %1 written in a way this program never writes").arg(quote(name));
    if (!sql.startsWith(QLatin1String("CREATE INDEX ")) &&
        !sql.startsWith(QLatin1String("CREATE UNIQUE INDEX ")))
        return odd;
    Reader r(sql);
    QString named;
    QString on;
    if (!r.word("CREATE"))
        return odd;
    r.word("UNIQUE");
    if (!r.word("INDEX") || !r.name(&named) || named != name || !r.word("ON") || !r.name(&on) ||
        !same(on, table) || !r.punct("("))
        return odd;
    for (;;) {
        QString column;
        // A column counts as plain only when a separator, COLLATE or an order word follows its
        // name; lower(x), or a name the table lacks, is reported as an expression.
        const bool plain =
            r.name(&column) && (r.isPunct(",") || r.isPunct(")") || isOneOf(r, {"COLLATE", "ASC", "DESC"}));
        if (!plain || !std::any_of(tableColumns.begin(), tableColumns.end(),
                                   [&](const QString& c) { return same(c, column); }))
            return QStringLiteral("an index named %1 on an expression").arg(quote(name));
        if (r.word("COLLATE") && !builtInCollation(r))
            return odd;
        if (!r.word("ASC"))
            r.word("DESC");
        if (r.punct(")"))
            break;
        if (!r.punct(","))
            return odd;
    }
    // A WHERE clause makes a partial index, which is reported apart from other oddities.
    if (r.isWord("WHERE"))
        return QStringLiteral("an index named %1 on part of its table").arg(quote(name));
    return r.atEnd() ? QString() : odd;
}

QString problem(sqlite3* db, int* rc) {
    QList<Object> objects;
    if (!readRows(db, "SELECT type, name, tbl_name, sql FROM main.sqlite_master", rc, [&](sqlite3_stmt* st) {
            objects.append({text(st, 0), text(st, 1), text(st, 2), text(st, 3),
                            sqlite3_column_type(st, 3) != SQLITE_NULL});
        }))
        return {};

    // Views and triggers first: they are what runs the file's own SQL.
    for (const Object& o : objects) {
        if (o.type != QLatin1String("table") && o.type != QLatin1String("index"))
            return objectProblem(o);
    }
    for (const Object& o : objects) {
        if (o.type == QLatin1String("table") &&
            o.sql.startsWith(QLatin1String("CREATE VIRTUAL TABLE"), Qt::CaseInsensitive))
            return QStringLiteral("a virtual table named %1").arg(quote(o.name));
    }
    QHash<QString, QStringList> tables; // lower-case name -> columns
    QHash<QString, QString> names;      // lower-case name -> as the file writes it
    for (const Object& o : objects) {
        if (o.type != QLatin1String("table"))
            continue;
        // sqlite_sequence appears once AUTOINCREMENT is used, and it must read exactly as the
        // engine writes it.
        if (same(o.name, QStringLiteral("sqlite_sequence"))) {
            if (o.sql != QLatin1String("CREATE TABLE sqlite_sequence(name,seq)"))
                return oddTable(o.name);
            continue;
        }
        // Any other sqlite_ name, or a name that neither schema list holds (case ignored), is
        // unknown.
        if (o.name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive) || !schema::table(o.name))
            return QStringLiteral("an unknown table named %1").arg(quote(o.name));
        // A table row without SQL, or one whose tbl_name differs from its name, is refused.
        if (!o.hasSql || o.table != o.name)
            return oddTable(o.name);
        QStringList columns;
        if (const QString p = tableProblem(o.name, o.sql, &columns); !p.isEmpty())
            return p;
        // Keyed by lower-case name, matching the lookup of each index by its tbl_name below.
        tables.insert(o.name.toLower(), columns);
        names.insert(o.name.toLower(), o.name);
    }
    for (const Object& o : objects) {
        if (o.type != QLatin1String("index"))
            continue;
        const auto table = tables.constFind(o.table.toLower());
        if (table == tables.constEnd())
            return QStringLiteral("an index named %1 on an unknown table").arg(quote(o.name));
        // Automatic indexes have no SQL; their name must start with sqlite_autoindex_ followed by
        // tbl_name as written and an underscore.
        if (!o.hasSql) {
            // The engine's own index behind a UNIQUE or PRIMARY KEY column.
            if (!o.name.startsWith(QStringLiteral("sqlite_autoindex_") + o.table + QLatin1Char('_')))
                return objectProblem(o);
            continue;
        }
        // Index columns are checked against the names that the table's own statement gave.
        if (const QString p = indexProblem(o.name, o.table, o.sql, *table); !p.isEmpty())
            return p;
    }

    // The engine's own reading of each table must agree with ours.
    for (auto t = tables.constBegin(); t != tables.constEnd(); ++t) {
        QStringList columns;
        const QByteArray quoted = schema::quoted(t.key()).toUtf8();
        if (!readRows(db, "PRAGMA main.table_info(" + quoted + ")", rc,
                      [&](sqlite3_stmt* st) { columns.append(text(st, 1)); }))
            return {};
        bool partial = false;
        // Column 4 of index_list is the partial flag; any partial index makes the table odd.
        if (!readRows(db, "PRAGMA main.index_list(" + quoted + ")", rc,
                      [&](sqlite3_stmt* st) { partial = partial || sqlite3_column_int(st, 4) != 0; }))
            return {};
        // Compared in order and with exact case, so a difference in count, order or spelling
        // between the parsed names and the engine's names fails the table.
        if (columns != t.value() || partial)
            return oddTable(names.value(t.key()));
    }
    return {};
}

} // namespace data::SchemaCheck
