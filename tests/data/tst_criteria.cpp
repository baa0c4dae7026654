/*
 * Tests the criteria parser and the row matcher built from its result. Data-driven slots pair a
 * criteria string with the Condition list it must yield, an error fragment it must raise, or
 * whether it must match one fixed row. Qt Test feeds each row of a _data slot to the slot of the
 * same name. Every parsed criteria is also written back with toText and parsed again, so the text
 * form must keep the same conditions. Matching and column binding are checked against the schema's
 * Notes table. Unknown columns and values of the wrong type fail when a RowMatcher is built, not
 * while parsing.
 */
#include "TestDb.h"
#include "data/Criteria.h"

using data::Condition;
using data::Criteria;

// Needed so that QTest::addColumn and QFETCH can carry a QList<Condition> as a column value.
Q_DECLARE_METATYPE(QList<Condition>)

namespace {
// Builders for expected conditions; the last member is false for a value written between
// apostrophes.
Condition eq(const QString& column, const QString& text) {
    return {column, Condition::Op::Equal, text, false};
}
// num sets the last member true, as the parser does for an unquoted number such as 12 or -3.
Condition num(const QString& column, const QString& text) {
    return {column, Condition::Op::Equal, text, true};
}
// Like keeps the pattern's wildcards as typed; only doubled apostrophes are undone, so '*''*'
// becomes *'*.
Condition like(const QString& column, const QString& text) {
    return {column, Condition::Op::Like, text, false};
}
} // namespace

class TestCriteria : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parses_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<Condition>>("conditions");
        // Keywords are matched in any case ("and", "AND", "like", "Like"), while column names keep
        // the case they were typed in.
        QTest::newRow("text") << "Category='Links'" << QList<Condition>{eq("Category", "Links")};
        QTest::newRow("number") << "ALRecID=12" << QList<Condition>{num("ALRecID", "12")};
        QTest::newRow("negative number") << "ALRecID = -3" << QList<Condition>{num("ALRecID", "-3")};
        QTest::newRow("two conditions") << "Description='News' and Categ='Links'"
                                        << QList<Condition>{eq("Description", "News"), eq("Categ", "Links")};
        QTest::newRow("AND in capitals") << "a='1' AND b='2'" << QList<Condition>{eq("a", "1"), eq("b", "2")};
        QTest::newRow("doubled apostrophe")
            << "Description='O''Brien'" << QList<Condition>{eq("Description", "O'Brien")};
        // '''' reads as an opening apostrophe, a doubled apostrophe standing for one "'", then the
        // closing apostrophe.
        QTest::newRow("only an apostrophe") << "Description=''''" << QList<Condition>{eq("Description", "'")};
        QTest::newRow("empty value") << "Description=''" << QList<Condition>{eq("Description", "")};
        // Inside apostrophes "and" is part of the value, not a joiner, so one condition results.
        QTest::newRow("and inside a value")
            << "Description='this and that'" << QList<Condition>{eq("Description", "this and that")};
        QTest::newRow("like") << "Description Like '*ab*'" << QList<Condition>{like("Description", "*ab*")};
        QTest::newRow("like with apostrophe")
            << "pTitle like '*''*'" << QList<Condition>{like("pTitle", "*'*")};
        // Brackets let a column name hold a blank; they are not part of the stored name.
        QTest::newRow("bracketed column")
            << "[Sub Category]='x'" << QList<Condition>{eq("Sub Category", "x")};
    }
    void parses() {
        QFETCH(QString, text);
        QFETCH(QList<Condition>, conditions);
        const Criteria c = Criteria::parse(text);
        QCOMPARE(c.conditions(), conditions);
        // The round trip requires toText to re-double apostrophes and re-bracket names, e.g.
        // O'Brien must come back out as 'O''Brien'.
        QCOMPARE(Criteria::parse(c.toText()).conditions(), conditions);
    }

    void rejects_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hint");
        // The hint column holds only a fragment of the message; every message must also start with
        // "Invalid criteria".
        QTest::newRow("empty") << "  "
                               << "empty";
        // 'O' closes the value after O, so Brien' is left over and reported as unexpected text.
        QTest::newRow("apostrophe not doubled") << "Category='O'Brien'"
                                                << "unexpected text \"Brien'\"";
        QTest::newRow("unclosed") << "Category='Links"
                                  << "no closing apostrophe";
        QTest::newRow("apostrophe in a pattern") << "Description Like '*'*'"
                                                 << "unexpected text \"*'\"";
        QTest::newRow("no operator") << "Category 'Links'"
                                     << "\"=\" or \"Like\"";
        QTest::newRow("no value") << "Category="
                                  << "a value between apostrophes or a number";
        QTest::newRow("word as value") << "Category=Links"
                                       << "a value between apostrophes or a number";
        QTest::newRow("dangling and") << "Category='Links' and "
                                      << "missing after \"and\"";
        QTest::newRow("or") << "a='1' or b='2'"
                            << "conditions are joined by";
        QTest::newRow("like a number") << "ID Like 5"
                                       << "pattern between apostrophes";
        QTest::newRow("no column") << "='x'"
                                   << "column name is expected";
        QTest::newRow("unclosed bracket") << "[Cat='x'"
                                          << "closing \"]\"";
        // Checks that %2 in the typed text reaches the message unchanged rather than being taken
        // as a placeholder.
        QTest::newRow("percent signs shown as typed") << "Category='Links' x%2y"
                                                      << "unexpected text \"x%2y\"";
        QTest::newRow("percent signs in a column") << "[a%2b] ~ 1"
                                                   << "after the column name a%2b at";
    }
    void rejects() {
        QFETCH(QString, text);
        QFETCH(QString, hint);
        // errorOf returns "<no error>" when parse succeeds, which fails the startsWith check.
        const QString error = errorOf([&] { Criteria::parse(text); });
        QVERIFY2(error.startsWith(QLatin1String("Invalid criteria")) && error.contains(hint),
                 qPrintable(error));
    }

    // The row used by matchesRows is built in that slot; only ID, Description, Category and
    // pSubmit are set, every other column is null.
    void matchesRows_data() {
        QTest::addColumn<QString>("criteria");
        QTest::addColumn<bool>("matches");
        // Row: ID 7, Description "Mail O'Hara", Category "Links", UserID Null, pSubmit true
        QTest::newRow("equal ignores case") << "Category='LINKS'" << true;
        QTest::newRow("equal is whole text") << "Category='Link'" << false;
        QTest::newRow("number") << "ID=7" << true;
        QTest::newRow("number as text") << "ID='7'" << true;
        // pSubmit holds true, and criteria compare it equal to -1.
        QTest::newRow("yes is -1") << "pSubmit=-1" << true;
        // UserID is left null, and null does not equal even the empty string.
        QTest::newRow("Null never matches") << "UserID=''" << false;
        QTest::newRow("like inside") << "Description Like '*o''h*'" << true;
        QTest::newRow("like prefix") << "Description Like 'mail*'" << true;
        QTest::newRow("like suffix") << "Description Like '*hara'" << true;
        QTest::newRow("like suffix miss") << "Description Like '*har'" << false;
        QTest::newRow("like two pieces in order") << "Description Like '*ma*ha*'" << true;
        QTest::newRow("like two pieces reversed") << "Description Like '*ha*ma*'" << false;
        // Prefix "Mail O" (6 chars) and suffix "il O'Hara" (9 chars) need 15 characters but the
        // text has 11, so they would overlap and must not match.
        QTest::newRow("like overlapping ends") << "Description Like 'Mail O*il O''Hara'" << false;
        QTest::newRow("percent is a wildcard") << "Description Like '%hara'" << true;
        // The text holds no "?", so a literal "?" finds nothing and the result is false.
        QTest::newRow("question mark is literal") << "Description Like '*?*'" << false;
        QTest::newRow("and needs both") << "Category='Links' and ID=8" << false;
    }
    void matchesRows() {
        QFETCH(QString, criteria);
        QFETCH(bool, matches);
        const data::TableDef* notes = data::schema::table(QStringLiteral("Notes"));
        // One slot per schema column in schema order; default-constructed QVariants stand for
        // null.
        QList<QVariant> row(notes->columns.size());
        row[notes->columnIndex(QStringLiteral("ID"))] = 7;
        row[notes->columnIndex(QStringLiteral("Description"))] = QStringLiteral("Mail O'Hara");
        row[notes->columnIndex(QStringLiteral("Category"))] = QStringLiteral("Links");
        row[notes->columnIndex(QStringLiteral("pSubmit"))] = true;
        // RowMatcher binds each condition to a column index, so matches can read the raw value
        // array by position.
        const data::RowMatcher m(Criteria::parse(criteria), notes->columns);
        QCOMPARE(m.matches(row.constData()), matches);
    }

    // Both errors surface when the matcher is built; parse alone accepts these texts.
    void bindingErrors() {
        const auto& columns = data::schema::table(QStringLiteral("Notes"))->columns;
        QVERIFY(errorOf([&] {
                    data::RowMatcher(Criteria::parse(QStringLiteral("Colour='x'")), columns);
                }).contains(QLatin1String("no column named Colour")));
        // ID is numeric: '7' converts (see "number as text"), but 'seven' cannot and gives
        // DataTypeMismatch.
        QCOMPARE(errorOf([&] { data::RowMatcher(Criteria::parse(QStringLiteral("ID='seven'")), columns); }),
                 data::ErrorText::DataTypeMismatch);
    }
};

// The moc include is needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestCriteria)
#include "tst_criteria.moc"
