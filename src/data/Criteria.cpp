/*
 * Parses filter texts into a list of conditions and tests table rows against them. Criteria::parse
 * hands the text to a Parser, a cursor that walks the string once, reading a column name, an
 * operator and a value for each condition and requiring "and" between them. Any deviation throws
 * DbError of Kind::Criteria with a 1-based position. toText writes the conditions back in a fixed
 * form. RowMatcher binds each condition to a column index and type once, working out numbers and
 * Like pieces ahead of time so that matches can test many rows cheaply; a row passes only when
 * every test passes.
 */
#include "data/Criteria.h"

#include "data/DbError.h"

namespace data {
namespace {

// Holds a reference to the text, so it must not outlive it. pos_ only moves forward: each reading
// method starts at pos_ and leaves it just past what it consumed.
class Parser {
public:
    explicit Parser(const QString& text) : s_(text) {}

    // Blanks are skipped around each condition, so trailing blanks end the text cleanly. A
    // trailing "and", or anything other than "and" after a condition, throws. Example: "a=1 and b
    // Like 'x*'" gives two conditions.
    QList<Condition> run() {
        QList<Condition> result;
        skipBlanks();
        if (atEnd())
            fail(QStringLiteral("the criteria text is empty"));
        for (;;) {
            result.append(condition());
            skipBlanks();
            if (atEnd())
                return result;
            // at keeps the start of the unexpected text, so the message can quote up to 20
            // characters of it.
            const qsizetype at = pos_;
            if (!keyword(u"and"))
                fail(QStringLiteral(
                         "unexpected text \"%1\" at position %2; conditions are joined by \" and \"")
                         .arg(s_.mid(at, 20), QString::number(at + 1)));
            skipBlanks();
            if (atEnd())
                fail(QStringLiteral("a condition is missing after \"and\""));
        }
    }

private:
    // Every message carries the whole criteria text, and positions in it are 1-based; being
    // noreturn, callers need no value after a call.
    [[noreturn]] void fail(const QString& why) const {
        throw DbError(DbError::Kind::Criteria, QStringLiteral("Invalid criteria \"%1\": %2.").arg(s_, why));
    }

    bool atEnd() const { return pos_ >= s_.size(); }
    QChar peek() const { return atEnd() ? QChar() : s_[pos_]; }
    void skipBlanks() {
        while (!atEnd() && peek().isSpace())
            ++pos_;
    }

    // A word followed by a blank, a quote or the end; case-insensitive.
    bool keyword(QStringView word) {
        // Too few characters left means no match, and the cursor moves only when the keyword is
        // taken.
        if (s_.size() - pos_ < word.size())
            return false;
        if (QStringView(s_).mid(pos_, word.size()).compare(word, Qt::CaseInsensitive) != 0)
            return false;
        const qsizetype after = pos_ + word.size();
        // The word must end at a boundary, so "andx" or "likeness" is not read as a keyword; an
        // apostrophe counts as a boundary, so "Like'a*'" still reads Like.
        if (after < s_.size() && !s_[after].isSpace() && s_[after] != QLatin1Char('\''))
            return false;
        pos_ = after;
        return true;
    }

    QString columnName() {
        // A bracketed name may hold blanks and any character but "]", ending at the first "]". It
        // is kept untrimmed, but a name made only of blanks is refused.
        if (peek() == QLatin1Char('[')) {
            const qsizetype close = s_.indexOf(QLatin1Char(']'), pos_ + 1);
            if (close < 0)
                fail(QStringLiteral("the column name at position %1 has no closing \"]\"").arg(pos_ + 1));
            QString name = s_.mid(pos_ + 1, close - pos_ - 1);
            if (name.trimmed().isEmpty())
                fail(QStringLiteral("empty column name at position %1").arg(pos_ + 1));
            pos_ = close + 1;
            return name;
        }
        // A bare name is a run of letters, digits and underscores, Unicode letters included, so a
        // name with a blank in it must be bracketed.
        const qsizetype start = pos_;
        while (!atEnd() && (peek().isLetterOrNumber() || peek() == QLatin1Char('_')))
            ++pos_;
        if (pos_ == start)
            fail(QStringLiteral("a column name is expected at position %1").arg(start + 1));
        return s_.mid(start, pos_ - start);
    }

    Condition condition() {
        Condition c;
        c.column = columnName();
        skipBlanks();
        // "=" needs no blanks around it, while Like, read as a keyword, must be followed by a
        // blank or an apostrophe.
        if (peek() == QLatin1Char('=')) {
            ++pos_;
            c.op = Condition::Op::Equal;
        } else if (keyword(u"like")) {
            c.op = Condition::Op::Like;
        } else {
            fail(QStringLiteral("\"=\" or \"Like\" is expected after the column name %1 at position %2")
                     .arg(c.column, QString::number(pos_ + 1)));
        }
        skipBlanks();
        // A quoted value is text for either operator. An unquoted value is allowed only after "=",
        // where it is read as a number and kept as written.
        if (peek() == QLatin1Char('\'')) {
            c.text = quoted();
        } else if (c.op == Condition::Op::Equal) {
            c.text = number();
            c.number = true;
        } else {
            fail(QStringLiteral("Like needs a pattern between apostrophes at position %1").arg(pos_ + 1));
        }
        return c;
    }

    // Called on the opening apostrophe. Two apostrophes in a row give one and reading goes on; a
    // single one closes the value. Example: 'O''Brien' yields O'Brien.
    QString quoted() {
        const qsizetype start = pos_;
        ++pos_;
        QString value;
        for (;;) {
            if (atEnd())
                fail(QStringLiteral("the value starting at position %1 has no closing apostrophe "
                                    "(an apostrophe inside a value is written twice)")
                         .arg(start + 1));
            const QChar ch = s_[pos_++];
            if (ch != QLatin1Char('\'')) {
                value += ch;
                continue;
            }
            if (peek() == QLatin1Char('\'')) {
                value += ch;
                ++pos_;
                continue;
            }
            return value;
        }
    }

    // Takes an optional sign, ASCII digits and at most one decimal point. "5." and ".5" pass, but
    // a sign alone or a lone "." is refused. Reading stops at the first other character, so in
    // "12abc" the "abc" is left for run to reject.
    QString number() {
        const qsizetype start = pos_;
        if (peek() == QLatin1Char('-') || peek() == QLatin1Char('+'))
            ++pos_;
        const qsizetype digitsStart = pos_;
        // The check unicode() < 128 keeps out digits of other scripts, which isDigit accepts.
        while (!atEnd() && peek().isDigit() && peek().unicode() < 128)
            ++pos_;
        if (peek() == QLatin1Char('.')) {
            ++pos_;
            while (!atEnd() && peek().isDigit() && peek().unicode() < 128)
                ++pos_;
        }
        if (pos_ == digitsStart || (pos_ == digitsStart + 1 && s_[digitsStart] == QLatin1Char('.')))
            fail(QStringLiteral("a value between apostrophes or a number is expected at position %1")
                     .arg(start + 1));
        return s_.mid(start, pos_ - start);
    }

    const QString& s_;
    qsizetype pos_ = 0;
};

} // namespace

Criteria Criteria::parse(const QString& text) {
    Criteria c;
    c.conditions_ = Parser(text).run();
    return c;
}

// Column names are always bracketed, and quoted values have their apostrophes doubled again, while
// numbers go out as written. Example: column Name, Like, O'B* gives [Name] Like 'O''B*'.
QString Criteria::toText() const {
    QStringList parts;
    for (const Condition& c : conditions_) {
        QString value = c.text;
        if (!c.number)
            value =
                QLatin1Char('\'') + value.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
        parts.append(QLatin1Char('[') + c.column + QLatin1Char(']') +
                     (c.op == Condition::Op::Equal ? QStringLiteral("=") : QStringLiteral(" Like ")) + value);
    }
    return parts.join(QStringLiteral(" and "));
}

// Column names are looked up without case and the first match wins. A name the layout lacks
// throws, quoting the fixed form of the criteria.
RowMatcher::RowMatcher(const Criteria& criteria, const QList<Column>& columns) {
    for (const Condition& c : criteria.conditions()) {
        int index = -1;
        for (int i = 0; i < columns.size(); ++i) {
            if (columns[i].name.compare(c.column, Qt::CaseInsensitive) == 0) {
                index = i;
                break;
            }
        }
        if (index < 0)
            throw DbError(DbError::Kind::Criteria,
                          QStringLiteral("Invalid criteria \"%1\": there is no column named %2.")
                              .arg(criteria.toText(), c.column));
        Test t{index, c.op, columns[index].type, c.text, 0.0, false, {}, {}, false, false};
        const bool numericColumn =
            t.type == ColumnType::AutoNumber || t.type == ColumnType::Long || t.type == ColumnType::YesNo;
        // Equal compares as numbers when the value parses as one and it was either written
        // unquoted or the column is AutoNumber, Long or YesNo. So '5' against a Long column
        // compares numerically, 5 against a text column compares the cell's numeric value, and
        // 'abc' against a numeric column throws a type mismatch.
        if (c.op == Condition::Op::Equal) {
            bool ok = false;
            t.number = c.text.trimmed().toDouble(&ok);
            t.numeric = ok && (c.number || numericColumn);
            if (numericColumn && !ok)
                throw DbError(DbError::Kind::Criteria, ErrorText::DataTypeMismatch);
        } else {
            // '*' and '%' stand for any run of characters; everything else is literal.
            QString piece;
            // Example: '*ab*cd' splits into "", "ab" and "cd": not anchored at the start, anchored
            // at the end, with one middle searcher for "ab". A pattern without wildcards stays one
            // segment, anchored at both ends.
            for (const QChar ch : c.text) {
                if (ch == QLatin1Char('*') || ch == QLatin1Char('%')) {
                    t.segments.append(piece);
                    piece.clear();
                } else {
                    piece += ch;
                }
            }
            t.segments.append(piece);
            t.anchoredStart = t.segments.size() == 1 || !t.segments.first().isEmpty();
            t.anchoredEnd = t.segments.size() == 1 || !t.segments.last().isEmpty();
            // Empty middle pieces, which come from adjacent wildcards such as "**", add no
            // searcher.
            for (qsizetype i = 1; i + 1 < t.segments.size(); ++i) {
                if (!t.segments[i].isEmpty())
                    t.middle.append(QStringMatcher(t.segments[i], Qt::CaseInsensitive));
            }
        }
        tests_.append(t);
    }
}

// The first and last pieces are checked against the value's ends, and the length check keeps them
// from overlapping. For 'abc*bcd', "abcd" starts with abc and ends with bcd, but end falls to 1,
// below from at 3, so it fails. The middle pieces are then found left to right, only in the span
// between the anchors, each search starting after the previous find.
bool RowMatcher::like(const Test& t, QStringView value) {
    const QStringList& seg = t.segments;
    if (seg.size() == 1)
        return value.compare(seg.first(), Qt::CaseInsensitive) == 0;
    qsizetype from = 0;
    qsizetype end = value.size();
    if (t.anchoredStart) {
        if (!value.startsWith(seg.first(), Qt::CaseInsensitive))
            return false;
        from = seg.first().size();
    }
    if (t.anchoredEnd) {
        if (!value.endsWith(seg.last(), Qt::CaseInsensitive) || end - seg.last().size() < from)
            return false;
        end -= seg.last().size();
    }
    const QStringView middle = value.mid(from, end - from);
    qsizetype at = 0;
    for (const QStringMatcher& piece : t.middle) {
        const qsizetype found = piece.indexIn(middle, at);
        if (found < 0)
            return false;
        at = found + piece.pattern().size();
    }
    return true;
}

// row points at the row's values in column order, and each test reads it at its column index, so
// it must cover every index the layout gave. A null cell fails any test, and a string cell is read
// in place rather than converted.
bool RowMatcher::matches(const QVariant* row) const {
    for (const Test& t : tests_) {
        const QVariant& v = row[t.column];
        if (v.isNull())
            return false;
        if (t.op == Condition::Op::Like) {
            if (v.typeId() == QMetaType::QString) {
                if (!like(t, *static_cast<const QString*>(v.constData())))
                    return false;
            } else if (!like(t, v.toString())) {
                return false;
            }
            continue;
        }
        if (t.numeric) {
            bool ok = false;
            // A Bool cell counts as -1 for true and 0 for false, so YesNo=-1 matches a checked
            // box. Any other cell that does not convert to a number fails the test.
            const double n = v.typeId() == QMetaType::Bool ? (v.toBool() ? -1.0 : 0.0) : v.toDouble(&ok);
            if (v.typeId() != QMetaType::Bool && !ok)
                return false;
            if (n != t.number)
                return false;
            continue;
        }
        if (v.typeId() == QMetaType::QString) {
            if (static_cast<const QString*>(v.constData())->compare(t.text, Qt::CaseInsensitive) != 0)
                return false;
        } else if (v.toString().compare(t.text, Qt::CaseInsensitive) != 0) {
            return false;
        }
    }
    return true;
}

} // namespace data
