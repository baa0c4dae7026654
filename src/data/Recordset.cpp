#include "data/Recordset.h"

#include "data/DbError.h"
#include "data/SqliteDb.h"

#include <QRegularExpression>
#include <algorithm>
#include <bit>
#include <memory>
#include <utility>

namespace data {
namespace {

QString tableFromSource(const QString& source) {
    static const QRegularExpression select(
        QStringLiteral(
            "^\\s*select\\s+\\*\\s+from\\s+(?:\\[([^\\]]+)\\]|([A-Za-z_][A-Za-z0-9_]*))\\s*;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = select.match(source);
    if (!m.hasMatch())
        throw DbError(
            DbError::Kind::Usage,
            QStringLiteral("Only \"Select * from <table>\" can open a recordset, not \"%1\".").arg(source));
    return m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
}

// The kinds of cell, in its low three bits.
constexpr quint64 NullCell = 0;
constexpr quint64 IntCell = 1;   // the int in the high 32 bits
constexpr quint64 BoolCell = 2;  // bit 32
constexpr quint64 TextCell = 3;  // size in bits 3-23, offset in its chunk in bits 24-47, chunk in 48-63
constexpr quint64 OtherCell = 4; // the index into others_ in the high 32 bits
constexpr quint64 KindMask = 7;
constexpr size_t MaxCellText = (size_t(1) << 21) - 1;
constexpr size_t MaxChunks = size_t(1) << 16;
const char16_t EmptyText[] = u"";

quint64 intCell(int n) {
    return quint64(quint32(n)) << 32 | IntCell;
}

bool isNumeric(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

} // namespace

// ---- Field

QVariant Field::Value() const {
    return rs_->value(index_);
}
void Field::setValue(const QVariant& value) {
    rs_->setValue(index_, value);
}
QString Field::Name() const {
    return rs_->columns_[index_].name;
}
ColumnType Field::Type() const {
    return rs_->columns_[index_].type;
}
int Field::DefinedSize() const {
    return rs_->columns_[index_].size;
}

qint64 Field::ActualSize() const {
    const QVariant v = Value();
    if (v.isNull())
        return 0;
    switch (Type()) {
    case ColumnType::Text:
    case ColumnType::Memo:
        return v.toString().size();
    case ColumnType::Ole:
        return v.toByteArray().size();
    case ColumnType::YesNo:
        return 2;
    case ColumnType::DateTime:
        return 8;
    case ColumnType::AutoNumber:
    case ColumnType::Long:
        return 4;
    }
    return 0;
}

// ---- Recordset

Recordset::Recordset() = default;
Recordset::~Recordset() = default;

SqliteDb& Recordset::db() const {
    if (!conn_ || !conn_->db)
        throw DbError(DbError::Kind::Usage, ErrorText::ObjectClosed);
    return *conn_->db;
}

void Recordset::requireOpen() const {
    (void)db();
}

int Recordset::State() const {
    return conn_ && conn_->db ? adStateOpen : adStateClosed;
}

void Recordset::Open(const QString& source, const Connection& connection, int, int, int) {
    if (State() == adStateOpen)
        throw DbError(DbError::Kind::Usage,
                      QStringLiteral("Operation is not allowed when the object is open."));
    const QString table = tableFromSource(source);
    auto shared = connection.shared();
    if (!shared || !shared->db)
        throw DbError(DbError::Kind::Usage, ErrorText::ObjectClosed);
    SqliteDb& sql = *shared->db;

    QList<Column> columns;
    {
        Statement info(sql, QStringLiteral("PRAGMA table_info(%1)").arg(schema::quoted(table)), false);
        while (info.step()) {
            columns.append(schema::columnFromDeclaration(info.value(1, ColumnType::Memo).toString(),
                                                         info.value(2, ColumnType::Memo).toString(),
                                                         info.int64(5) != 0));
        }
    }
    if (columns.isEmpty())
        throw DbError(DbError::Kind::Usage, ErrorText::cannotFindTable(table));

    // Read into a fresh snapshot first: a failure leaves the recordset closed and unchanged.
    Recordset fresh;
    fresh.columns_ = std::move(columns);
    {
        Statement rows(
            sql, QStringLiteral("SELECT rowid, * FROM %1 ORDER BY rowid").arg(schema::quoted(table)), false);
        const int n = int(fresh.columns_.size());
        std::vector<ColumnType> types(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            types[size_t(i)] = fresh.columns_[i].type;
        while (rows.step()) {
            Cell* cells = fresh.appendRow();
            fresh.rowids_.back() = rows.int64(0);
            for (int i = 0; i < n; ++i) {
                switch (types[size_t(i)]) { // a Null stays Null
                case ColumnType::Text:
                case ColumnType::Memo: {
                    int bytes = 0;
                    if (const char* utf8 = rows.text(i + 1, &bytes))
                        cells[i] = fresh.keepUtf8(utf8, bytes);
                    break;
                }
                case ColumnType::AutoNumber:
                case ColumnType::Long:
                    if (!rows.isNull(i + 1))
                        cells[i] = intCell(int(rows.int64(i + 1)));
                    break;
                case ColumnType::YesNo:
                    if (!rows.isNull(i + 1))
                        cells[i] = quint64(rows.int64(i + 1) != 0) << 32 | BoolCell;
                    break;
                default:
                    cells[i] = fresh.encode(rows.value(i + 1, types[size_t(i)]));
                    break;
                }
            }
        }
    }

    conn_ = std::move(shared);
    table_ = table;
    columns_ = std::move(fresh.columns_);
    blocks_ = std::move(fresh.blocks_);
    textChunks_ = std::move(fresh.textChunks_);
    textUsed_ = std::exchange(fresh.textUsed_, 0);
    textSize_ = std::exchange(fresh.textSize_, 0);
    others_ = std::move(fresh.others_);
    rowids_ = std::move(fresh.rowids_);
    deleted_.assign(rowids_.size(), 0);
    sort_.clear();
    sortColumn_ = -1;
    filter_.clear();
    matcher_.reset();
    mode_ = EditMode::None;
    rebuildOrder();
    rebuildView();
    moveToFirst();
}

void Recordset::Close() {
    conn_.reset();
    table_.clear();
    columns_.clear();
    blocks_.clear();
    textChunks_.clear();
    textUsed_ = 0;
    textSize_ = 0;
    others_.clear();
    rowids_.clear();
    deleted_.clear();
    order_.clear();
    view_.clear();
    matcher_.reset();
    matcherColumns_.clear();
    sort_.clear();
    filter_.clear();
    sortColumn_ = -1;
    mode_ = EditMode::None;
    buffer_.clear();
    dirty_.clear();
    cur_ = 0;
    onDeleted_ = false;
}

Recordset::Cell* Recordset::appendRow() {
    const size_t width = size_t(columns_.size());
    const size_t row = rowids_.size();
    if ((row & (BlockRows - 1)) == 0) {
        blocks_.emplace_back();
        // Past the first block the table is known to be large; a small one grows as it reads.
        if (row > 0)
            blocks_.back().reserve(BlockRows * width);
    }
    std::vector<Cell>& block = blocks_.back();
    block.resize(block.size() + width, NullCell);
    rowids_.push_back(0);
    return block.data() + (block.size() - width);
}

char16_t* Recordset::textRoom(size_t size) {
    if (size > textSize_ - textUsed_) {
        if (textChunks_.size() >= MaxChunks)
            return nullptr;
        // Chunks grow with the table, so a small one stays small.
        const size_t chunk = std::max(size, size_t(512) << std::min<size_t>(textChunks_.size(), 9));
        textChunks_.push_back(std::make_unique_for_overwrite<char16_t[]>(chunk));
        textUsed_ = 0;
        textSize_ = chunk;
    }
    return textChunks_.back().get() + textUsed_;
}

Recordset::Cell Recordset::keepUtf8(const char* utf8, int bytes) {
    if (bytes == 0)
        return TextCell;
    char16_t* out = size_t(bytes) <= MaxCellText ? textRoom(size_t(bytes)) : nullptr;
    if (!out)
        return keepOther(QString::fromUtf8(utf8, bytes));
    // ASCII widens unit by unit; anything else is decoded, never into more units than it has bytes.
    unsigned char seen = 0;
    for (int i = 0; i < bytes; ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        seen |= c;
        out[i] = c;
    }
    size_t size = size_t(bytes);
    if (seen >= 0x80) {
        const QString decoded = QString::fromUtf8(utf8, bytes);
        size = size_t(decoded.size());
        std::copy_n(reinterpret_cast<const char16_t*>(decoded.utf16()), size, out);
    }
    const Cell cell =
        quint64(textChunks_.size() - 1) << 48 | quint64(textUsed_) << 24 | quint64(size) << 3 | TextCell;
    textUsed_ += size;
    return cell;
}

Recordset::Cell Recordset::keepText(const char16_t* units, qsizetype size) {
    if (size == 0)
        return TextCell;
    char16_t* out = size_t(size) <= MaxCellText ? textRoom(size_t(size)) : nullptr;
    if (!out)
        return keepOther(QString(reinterpret_cast<const QChar*>(units), size));
    std::copy_n(units, size, out);
    const Cell cell =
        quint64(textChunks_.size() - 1) << 48 | quint64(textUsed_) << 24 | quint64(size) << 3 | TextCell;
    textUsed_ += size_t(size);
    return cell;
}

Recordset::Cell Recordset::keepOther(const QVariant& value) {
    others_.push_back(value);
    return quint64(others_.size() - 1) << 32 | OtherCell;
}

Recordset::Cell Recordset::encode(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return NullCell;
    case QMetaType::Int:
        return intCell(value.toInt());
    case QMetaType::Bool:
        return quint64(value.toBool()) << 32 | BoolCell;
    case QMetaType::QString: {
        const QString& text = *static_cast<const QString*>(value.constData());
        if (!text.isNull())
            return keepText(reinterpret_cast<const char16_t*>(text.utf16()), text.size());
        break;
    }
    default:
        break;
    }
    return keepOther(value);
}

bool Recordset::textOf(Cell cell, QStringView* text) const {
    if ((cell & KindMask) != TextCell)
        return false;
    const auto size = qsizetype((cell >> 3) & MaxCellText);
    *text = size == 0 ? QStringView(EmptyText, 0)
                      : QStringView(textChunks_[size_t(cell >> 48)].get() + ((cell >> 24) & 0xFFFFFF), size);
    return true;
}

QVariant Recordset::decode(Cell cell) const {
    switch (cell & KindMask) {
    case IntCell:
        return int(quint32(cell >> 32));
    case BoolCell:
        return bool(cell >> 32 & 1);
    case TextCell: {
        QStringView text;
        textOf(cell, &text);
        return text.isEmpty() ? QString(QLatin1StringView("")) : text.toString();
    }
    case OtherCell:
        return others_[size_t(cell >> 32)];
    default:
        return {};
    }
}

const QVariant* Recordset::matchRow(int row, const std::vector<int>& columns,
                                    std::vector<QVariant>& scratch) const {
    scratch.resize(size_t(columns_.size()));
    const Cell* cells = rowCells(row);
    for (int c : columns) {
        const Cell cell = cells[c];
        QStringView text;
        if (textOf(cell, &text)) // the text stays where it is
            scratch[size_t(c)] =
                QString::fromRawData(reinterpret_cast<const QChar*>(text.utf16()), text.size());
        else
            scratch[size_t(c)] = decode(cell);
    }
    return scratch.data();
}

std::vector<int> Recordset::criteriaColumns(const Criteria& criteria) const {
    std::vector<int> columns;
    for (const Condition& c : criteria.conditions()) {
        for (int i = 0; i < columns_.size(); ++i) {
            if (columns_[i].name.compare(c.column, Qt::CaseInsensitive) == 0) {
                columns.push_back(i);
                break;
            }
        }
    }
    return columns;
}

void Recordset::rebuildOrder() {
    order_.clear();
    order_.reserve(rowids_.size());
    for (int r = 0; r < int(rowids_.size()); ++r) {
        if (!deleted_[r])
            order_.push_back(r);
    }
    if (sortColumn_ < 0)
        return;
    // One small key per row, sorted in place: Null first, then numbers, then case-folded text. The head
    // (a number's order-keeping bits, or a text's first folded code units) settles most comparisons
    // without leaving the keys; texts with equal heads compare in full from one buffer of folded text.
    struct Key {
        quint64 head[2];
        quint32 at; // the folded text in `folded`
        quint32 size;
        int row;
        quint16 rank;  // 0 Null, 1 number, 2 text
        quint16 units; // the text's units the head holds whole
    };
    std::vector<Key> keys;
    keys.reserve(order_.size());
    std::vector<char16_t> folded;
    const auto addNumber = [&keys](double n, int r) {
        if (n == 0)
            n = 0; // -0 ties with 0
        const auto bits = std::bit_cast<quint64>(n);
        keys.push_back({{bits >> 63 ? ~bits : bits | (quint64(1) << 63), 0}, 0, 0, r, 1, 0});
    };
    const auto addText = [&keys, &folded](QStringView text, int r) {
        const auto* units = reinterpret_cast<const char16_t*>(text.utf16());
        const size_t at = folded.size();
        folded.resize(at + size_t(text.size()));
        char16_t* out = folded.data() + at;
        bool ascii = true;
        for (qsizetype i = 0; i < text.size() && ascii; ++i) {
            const char16_t c = units[i];
            ascii = c < 0x80;
            out[i] = c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
        }
        if (!ascii) { // the full Unicode folding, as toCaseFolded gives it
            const QString f = text.toString().toCaseFolded();
            folded.resize(at);
            const auto* fu = reinterpret_cast<const char16_t*>(f.utf16());
            folded.insert(folded.end(), fu, fu + f.size());
        }
        const size_t size = folded.size() - at;
        // The head: the first units in sixteen bytes, one byte for a unit below 0x80 and three for any
        // other, so heads compare as the texts do, and the usual text fits whole.
        quint8 bytes[16] = {};
        size_t b = 0;
        quint16 whole = 0;
        for (size_t i = 0; i < size && b < sizeof bytes; ++i) {
            const char16_t c = folded[at + i];
            if (c < 0x80) {
                bytes[b++] = quint8(c);
                ++whole;
                continue;
            }
            const quint8 wide[3] = {quint8(0x80 | c >> 12), quint8(c >> 6 & 0x3F), quint8(c & 0x3F)};
            size_t k = 0;
            while (k < 3 && b < sizeof bytes)
                bytes[b++] = wide[k++];
            if (k < 3)
                break;
            ++whole;
        }
        Key key{{0, 0}, quint32(at), quint32(size), r, 2, whole};
        for (size_t i = 0; i < sizeof bytes; ++i)
            key.head[i / 8] = key.head[i / 8] << 8 | bytes[i];
        keys.push_back(key);
    };
    for (int r : order_) {
        const Cell cell = rowCells(r)[sortColumn_];
        QStringView cellText;
        switch (cell & KindMask) {
        case NullCell:
            keys.push_back({{0, 0}, 0, 0, r, 0, 0});
            continue;
        case IntCell:
            addNumber(double(int(quint32(cell >> 32))), r);
            continue;
        case BoolCell:
            addNumber(cell >> 32 & 1 ? -1.0 : 0.0, r);
            continue;
        case TextCell:
            textOf(cell, &cellText);
            addText(cellText, r);
            continue;
        default:
            break;
        }
        const QVariant& v = others_[size_t(cell >> 32)];
        if (v.isNull()) {
            keys.push_back({{0, 0}, 0, 0, r, 0, 0});
        } else if (isNumeric(v)) {
            addNumber(v.typeId() == QMetaType::Bool ? (v.toBool() ? -1.0 : 0.0) : v.toDouble(), r);
        } else {
            const QString text = v.toString();
            addText(text, r);
        }
    }
    const char16_t* text = folded.data();
    const auto compare = [text](const Key& x, const Key& y) {
        if (x.rank != y.rank)
            return x.rank < y.rank ? -1 : 1;
        if (x.head[0] != y.head[0])
            return x.head[0] < y.head[0] ? -1 : 1;
        if (x.head[1] != y.head[1])
            return x.head[1] < y.head[1] ? -1 : 1;
        if (x.rank != 2)
            return 0;
        // Equal heads hold the same units as far as both hold them whole.
        const quint32 n = std::min(x.size, y.size);
        quint32 i = std::min<quint32>(std::min(x.units, y.units), n);
        const char16_t* a = text + x.at;
        const char16_t* b = text + y.at;
        while (i < n && a[i] == b[i])
            ++i;
        if (i < n)
            return a[i] < b[i] ? -1 : 1;
        return x.size == y.size ? 0 : (x.size < y.size ? -1 : 1);
    };
    // Ties keep table (ID) order in both directions.
    const bool desc = sortDescending_;
    std::sort(keys.begin(), keys.end(), [&compare, desc](const Key& x, const Key& y) {
        const int c = compare(x, y);
        if (c != 0)
            return desc ? c > 0 : c < 0;
        return x.row < y.row;
    });
    for (size_t i = 0; i < keys.size(); ++i)
        order_[i] = keys[i].row;
}

void Recordset::rebuildView() {
    if (!matcher_) {
        view_ = order_;
        return;
    }
    view_.clear();
    std::vector<QVariant> scratch;
    for (int r : order_) {
        if (matcher_->matches(matchRow(r, matcherColumns_, scratch)))
            view_.push_back(r);
    }
}

void Recordset::moveToFirst() {
    cur_ = 0;
    onDeleted_ = false;
}

void Recordset::setSort(const QString& order) {
    requireOpen();
    commitPending();
    const QStringList words = order.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    int column = -1;
    bool desc = false;
    if (!words.isEmpty()) {
        QString name = words.first();
        if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
            name = name.mid(1, name.size() - 2);
        for (int i = 0; i < columns_.size(); ++i) {
            if (columns_[i].name.compare(name, Qt::CaseInsensitive) == 0)
                column = i;
        }
        const bool badOrder =
            words.size() > 2 ||
            (words.size() == 2 && words[1].compare(QLatin1String("ASC"), Qt::CaseInsensitive) != 0 &&
             words[1].compare(QLatin1String("DESC"), Qt::CaseInsensitive) != 0);
        if (column < 0 || badOrder)
            throw DbError(DbError::Kind::Usage, ErrorText::ItemNotFound);
        desc = words.size() == 2 && words[1].compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
    }
    sort_ = order;
    sortColumn_ = column;
    sortDescending_ = desc;
    rebuildOrder();
    rebuildView();
    moveToFirst();
}

void Recordset::setFilter(const QString& criteria) {
    requireOpen();
    commitPending();
    if (criteria.trimmed().isEmpty()) {
        setFilter(0);
        return;
    }
    // Parse and bind before touching anything: a bad filter leaves the old one in force.
    const Criteria parsed = Criteria::parse(criteria);
    RowMatcher matcher(parsed, columns_);
    matcherColumns_ = criteriaColumns(parsed);
    matcher_.emplace(std::move(matcher));
    filter_ = criteria;
    rebuildView();
    moveToFirst();
}

void Recordset::setFilter(int none) {
    requireOpen();
    if (none != 0)
        throw DbError(DbError::Kind::Usage, ErrorText::OutOfRange);
    commitPending();
    matcher_.reset();
    matcherColumns_.clear();
    filter_.clear();
    rebuildView();
    moveToFirst();
}

void Recordset::Find(const QString& criteria, int skipRecords, int searchDirection) {
    requireOpen();
    commitPending();
    const Criteria parsed = Criteria::parse(criteria);
    const RowMatcher matcher(parsed, columns_);
    const std::vector<int> columns = criteriaColumns(parsed);
    std::vector<QVariant> scratch;
    const qsizetype n = qsizetype(view_.size());
    const int step = searchDirection == adSearchBackward ? -1 : 1;
    qsizetype i;
    if (onDeleted_)
        i = step > 0 ? cur_ : cur_ - 1;
    else if (cur_ < 0)
        i = step > 0 ? 0 : -1;
    else
        i = cur_;
    if (i >= 0 && i < n)
        i += qsizetype(skipRecords) * step;
    onDeleted_ = false;
    for (; i >= 0 && i < n; i += step) {
        if (matcher.matches(matchRow(view_[i], columns, scratch))) {
            cur_ = i;
            return;
        }
    }
    cur_ = step > 0 ? n : -1;
}

int Recordset::RecordCount() const {
    requireOpen();
    return int(view_.size());
}

bool Recordset::Eof() const {
    requireOpen();
    if (mode_ == EditMode::Add)
        return false;
    return view_.empty() || cur_ >= qsizetype(view_.size());
}

bool Recordset::Bof() const {
    requireOpen();
    if (mode_ == EditMode::Add)
        return false;
    return view_.empty() || cur_ < 0;
}

bool Recordset::hasCurrentRow() const {
    return !onDeleted_ && cur_ >= 0 && cur_ < qsizetype(view_.size());
}

int Recordset::currentRow() const {
    if (!hasCurrentRow())
        throw DbError(DbError::Kind::Usage, ErrorText::NoCurrentRecord);
    return view_[cur_];
}

int Recordset::AbsolutePosition() const {
    requireOpen();
    if (mode_ == EditMode::Add || onDeleted_)
        return adPosUnknown;
    if (view_.empty() || cur_ < 0)
        return adPosBOF;
    if (cur_ >= qsizetype(view_.size()))
        return adPosEOF;
    return int(cur_ + 1);
}

void Recordset::setAbsolutePosition(int position) {
    requireOpen();
    commitPending();
    if (position < 1 || position > qsizetype(view_.size()))
        throw DbError(DbError::Kind::Usage, ErrorText::OutOfRange);
    cur_ = position - 1;
    onDeleted_ = false;
}

void Recordset::MoveFirst() {
    requireOpen();
    commitPending();
    moveToFirst();
}

void Recordset::MoveLast() {
    requireOpen();
    commitPending();
    cur_ = qsizetype(view_.size()) - 1;
    onDeleted_ = false;
}

void Recordset::MoveNext() {
    requireOpen();
    commitPending();
    if (Eof())
        throw DbError(DbError::Kind::Usage, ErrorText::NoCurrentRecord);
    if (onDeleted_)
        onDeleted_ = false; // cur_ already names the row after the deleted one
    else
        ++cur_;
}

void Recordset::MovePrevious() {
    requireOpen();
    commitPending();
    if (Bof())
        throw DbError(DbError::Kind::Usage, ErrorText::NoCurrentRecord);
    --cur_;
    onDeleted_ = false;
}

Field Recordset::Fields(const QString& name) {
    requireOpen();
    for (int i = 0; i < columns_.size(); ++i) {
        if (columns_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return Field(this, i);
    }
    throw DbError(DbError::Kind::Usage, ErrorText::ItemNotFound);
}

Field Recordset::Fields(int index) {
    requireOpen();
    if (index < 0 || index >= columns_.size())
        throw DbError(DbError::Kind::Usage, ErrorText::ItemNotFound);
    return Field(this, index);
}

void Recordset::readEntries(const QString& textColumn, const QString& intColumn, QStringList* texts,
                            std::vector<int>* ints) {
    const int textAt = Fields(textColumn).index_;
    const int intAt = Fields(intColumn).index_;
    commitPending();
    moveToFirst();
    texts->clear();
    ints->clear();
    texts->reserve(qsizetype(view_.size()));
    ints->reserve(view_.size());
    // The rows come in sort order, scattered over the blocks: each row's cells are fetched sixteen rows
    // ahead, and its text eight rows ahead once its cell is in.
    constexpr size_t CellsAhead = 16;
    constexpr size_t TextAhead = 8;
    const size_t n = view_.size();
    for (size_t i = 0; i < n; ++i) {
        if (i + CellsAhead < n)
            __builtin_prefetch(rowCells(view_[i + CellsAhead]) + std::min(textAt, intAt));
        if (i + TextAhead < n) {
            QStringView ahead;
            if (textOf(rowCells(view_[i + TextAhead])[textAt], &ahead))
                __builtin_prefetch(ahead.utf16());
        }
        const Cell* cells = rowCells(view_[i]);
        QStringView text;
        if (textOf(cells[textAt], &text))
            texts->append(text.isEmpty() ? QString(QLatin1StringView("")) : text.toString());
        else
            texts->append(decode(cells[textAt]).toString());
        const Cell id = cells[intAt];
        ints->push_back((id & KindMask) == IntCell ? int(quint32(id >> 32)) : decode(id).toInt());
    }
}

int Recordset::FieldCount() const {
    requireOpen();
    return int(columns_.size());
}

QVariant Recordset::value(int column) const {
    requireOpen();
    if (mode_ != EditMode::None)
        return buffer_[column];
    return decode(rowCells(currentRow())[column]);
}

void Recordset::setValue(int column, const QVariant& value) {
    requireOpen();
    if (columns_[column].type == ColumnType::AutoNumber)
        throw DbError(DbError::Kind::Usage,
                      QStringLiteral("Field '%1' cannot be updated.").arg(columns_[column].name));
    if (mode_ == EditMode::None) {
        const Cell* row = rowCells(currentRow());
        const QVariant stored = coerceForColumn(columns_[column], value); // a bad value leaves no edit behind
        buffer_.resize(size_t(columns_.size()));
        for (int i = 0; i < columns_.size(); ++i)
            buffer_[size_t(i)] = decode(row[i]);
        dirty_.assign(columns_.size(), 0);
        mode_ = EditMode::Edit;
        buffer_[column] = stored;
    } else {
        buffer_[column] = coerceForColumn(columns_[column], value);
    }
    dirty_[column] = 1;
}

void Recordset::AddNew() {
    requireOpen();
    commitPending();
    curBeforeAdd_ = cur_;
    buffer_.assign(columns_.size(), QVariant());
    dirty_.assign(columns_.size(), 0);
    mode_ = EditMode::Add;
    onDeleted_ = false;
}

void Recordset::discardPending() {
    if (mode_ == EditMode::Add)
        cur_ = curBeforeAdd_;
    mode_ = EditMode::None;
    buffer_.clear();
    dirty_.clear();
}

void Recordset::CancelUpdate() {
    requireOpen();
    discardPending();
}

void Recordset::commitPending() {
    if (mode_ != EditMode::None)
        Update();
}

void Recordset::Update() {
    SqliteDb& sql = db();
    if (mode_ == EditMode::None)
        return;
    QStringList names;
    QList<int> changed;
    for (int i = 0; i < columns_.size(); ++i) {
        if (dirty_[i]) {
            names.append(schema::quoted(columns_[i].name));
            changed.append(i);
        }
    }
    try {
        if (mode_ == EditMode::Edit) {
            const int row = view_[cur_];
            if (!changed.isEmpty()) {
                QStringList sets;
                for (const QString& n : names)
                    sets.append(n + QStringLiteral(" = ?"));
                Statement st(sql,
                             QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                                 .arg(schema::quoted(table_), sets.join(QStringLiteral(", "))),
                             true);
                int p = 1;
                for (int i : changed)
                    st.bind(p++, buffer_[i]);
                st.bind(p, rowids_[row]);
                st.step();
                if (sql.changes() == 0)
                    throw DbError(DbError::Kind::Engine,
                                  QStringLiteral("Row cannot be located for updating. Some values may have "
                                                 "been changed since it was last read."));
                for (int i : changed)
                    rowCells(row)[i] = encode(buffer_[i]);
            }
        } else {
            const QString sqlText =
                changed.isEmpty()
                    ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(schema::quoted(table_))
                    : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(schema::quoted(table_), names.join(QStringLiteral(", ")),
                               QStringList(changed.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
            Statement st(sql, sqlText, true);
            int p = 1;
            for (int i : changed)
                st.bind(p++, buffer_[i]);
            st.step();
            const qint64 rowid = sql.lastInsertRowid();
            for (int i = 0; i < columns_.size(); ++i) {
                if (columns_[i].type == ColumnType::AutoNumber)
                    buffer_[i] = int(rowid);
            }
            Cell* cells = appendRow();
            for (int i = 0; i < columns_.size(); ++i)
                cells[i] = encode(buffer_[i]);
            const int row = int(rowids_.size()) - 1;
            rowids_.back() = rowid;
            deleted_.push_back(0);
            // Like a client cursor: the new row joins the end of the set and is current.
            order_.push_back(row);
            view_.push_back(row);
            curBeforeAdd_ = qsizetype(view_.size()) - 1;
        }
    } catch (...) {
        discardPending(); // the file was not changed, so the snapshot goes back to what it holds
        throw;
    }
    discardPending();
}

void Recordset::Delete(int affectRecords) {
    SqliteDb& sql = db();
    if (affectRecords != adAffectCurrent)
        throw DbError(DbError::Kind::Usage, ErrorText::OutOfRange);
    if (mode_ == EditMode::Add) {
        discardPending();
        return;
    }
    discardPending();
    const int row = currentRow();
    Statement st(sql, QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(schema::quoted(table_)), true);
    st.bind(1, rowids_[row]);
    st.step();
    deleted_[row] = 1;
    order_.erase(std::find(order_.begin(), order_.end(), row));
    view_.erase(view_.begin() + cur_);
    onDeleted_ = true;
}

} // namespace data
