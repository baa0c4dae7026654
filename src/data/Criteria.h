// Filter and find texts: col='text', col=number, col Like '*text*', joined by " and ".
#pragma once

#include "data/Schema.h"

#include <QList>
#include <QString>
#include <QStringMatcher>
#include <QVariant>

namespace data {

struct Condition {
    enum class Op { Equal, Like };
    QString column;
    Op op = Op::Equal;
    QString text;        // the value with doubled apostrophes undone, or the number as written
    bool number = false; // the value was an unquoted number

    bool operator==(const Condition&) const = default;
};

class Criteria {
public:
    // Throws DbError (Kind::Criteria) describing what is wrong and where.
    static Criteria parse(const QString& text);

    const QList<Condition>& conditions() const { return conditions_; }
    // The canonical text of the parsed conditions; parsing it gives the same conditions.
    QString toText() const;

private:
    QList<Condition> conditions_;
};

// A criteria bound to the columns of one recordset, ready to test rows.
class RowMatcher {
public:
    // Throws DbError for a column the layout does not have or a value its type cannot hold.
    RowMatcher(const Criteria& criteria, const QList<Column>& columns);

    bool matches(const QVariant* row) const;

private:
    struct Test {
        int column;
        Condition::Op op;
        ColumnType type;
        QString text;
        double number;
        bool numeric;
        QStringList segments;         // Like: the literal pieces between wildcards
        QList<QStringMatcher> middle; // searchers for the pieces between the first and the last
        bool anchoredStart;
        bool anchoredEnd;
    };
    static bool like(const Test& test, QStringView value);

    QList<Test> tests_;
};

} // namespace data
