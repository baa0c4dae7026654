// libFuzzer target for the filter and find criteria: any text either parses or raises DbError; what
// parses survives a round trip through its canonical text and binds and matches a Notes row safely.
// Starting inputs are in fuzz/corpus.
#include "data/Criteria.h"
#include "data/DbError.h"
#include "data/Schema.h"

#include <QByteArray>
#include <QDateTime>
#include <QVariant>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

[[noreturn]] void fault(const char* what, const QString& input, const QString& detail = {}) {
    std::fprintf(stderr, "%s\n  input: \"%s\"\n  %s\n", what, input.toUtf8().constData(),
                 detail.toUtf8().constData());
    std::abort();
}

const QList<data::Column>& notesColumns() {
    static const QList<data::Column> columns = data::schema::table(QStringLiteral("Notes"))->columns;
    return columns;
}

// One Notes row holding every kind of value a snapshot can hold, Nulls included.
const std::vector<QVariant>& sampleRow() {
    static const std::vector<QVariant> row = [] {
        std::vector<QVariant> cells;
        int n = 0;
        for (const data::Column& c : notesColumns()) {
            switch (c.type) {
            case data::ColumnType::AutoNumber:
                cells.emplace_back(5);
                break;
            case data::ColumnType::Long:
                cells.emplace_back(n % 2 ? QVariant(-1) : QVariant());
                break;
            case data::ColumnType::YesNo:
                cells.emplace_back(true);
                break;
            case data::ColumnType::DateTime:
                cells.emplace_back(QDateTime(QDate(2010, 5, 1), QTime(12, 30)));
                break;
            case data::ColumnType::Ole:
                cells.emplace_back(n % 2 ? QVariant(QByteArray("\x01\x00*'", 4)) : QVariant());
                break;
            case data::ColumnType::Text:
            case data::ColumnType::Memo:
                if (c.name == QLatin1String("Description"))
                    cells.emplace_back(QStringLiteral("O'Brien Über * Links"));
                else if (c.name == QLatin1String("Category"))
                    cells.emplace_back(QStringLiteral("Links"));
                else if (c.name == QLatin1String("Link"))
                    cells.emplace_back(QStringLiteral("https://www.orvanelabs.example/downloads"));
                else
                    cells.emplace_back(n % 3 ? QVariant(QString()) : QVariant());
                break;
            }
            ++n;
        }
        return cells;
    }();
    return row;
}

// nullopt when the criteria names a column Notes lacks or a value its column cannot hold.
std::optional<bool> matchSample(const data::Criteria& criteria) {
    try {
        const data::RowMatcher matcher(criteria, notesColumns());
        return matcher.matches(sampleRow().data());
    } catch (const data::DbError&) {
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(bytes), qsizetype(size));
    std::optional<data::Criteria> parsed;
    try {
        parsed = data::Criteria::parse(input);
    } catch (const data::DbError&) {
        return 0; // refusing bad criteria is the documented outcome
    }

    const QString canonical = parsed->toText();
    std::optional<data::Criteria> again;
    try {
        again = data::Criteria::parse(canonical);
    } catch (const data::DbError& e) {
        fault("the canonical text does not parse", input, canonical + QStringLiteral(": ") + e.description());
    }
    if (again->conditions() != parsed->conditions())
        fault("the canonical text parses to other conditions", input, canonical);

    if (matchSample(*parsed) != matchSample(*again))
        fault("the canonical text matches differently", input, canonical);
    return 0;
}
