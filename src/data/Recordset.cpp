/*
 * Keeps a whole SQLite table in memory as a snapshot that the cursor, sort and filter work on, and
 * writes edits back one row at a time. Open reads every row at once. Each value is packed into a
 * 64-bit cell per column: small values sit inline, text goes in shared byte chunks, and other
 * values go in a side list. rebuildOrder builds order_, the live rows in sort order, and
 * rebuildView narrows that to view_ through the filter; the cursor cur_ is a position in view_. A
 * setValue or AddNew opens a buffered edit, which every move, sort or filter change commits first
 * through Update. Field is a handle made of a recordset and a column index.
 */
#include "data/Recordset.h"

#include "data/DbError.h"
#include "data/SqliteDb.h"

#include <QRegularExpression>
#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <utility>

namespace data {
namespace {

// A Null in either form (no value, or a null text) is only the same as another Null; an empty text is a
// value of its own.
bool sameValue(const QVariant& a, const QVariant& b) {
    // A null QString wrapped in a QVariant counts as Null, but QString("") does not: only the
    // text's null flag is tested, not its length.
    const auto null = [](const QVariant& v) {
        return !v.isValid() || (v.typeId() == QMetaType::QString && v.toString().isNull());
    };
    if (null(a) || null(b))
        return null(a) && null(b);
    // Both hold values here, so QVariant's own equality decides.
    return a == b;
}

// Accepts only "select * from name" or "select * from [any name]", in any case, with an optional
// semicolon. For example, "SELECT * FROM [My Table];" yields "My Table".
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
    // Group 1 is the bracketed name and group 2 the bare one; only one of them is ever filled.
    return m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
}

// The kinds of cell, in its low three bits.
constexpr quint64 NullCell = 0;
constexpr quint64 IntCell = 1;  // the int in the high 32 bits
constexpr quint64 BoolCell = 2; // bit 32
// A text's units (UTF-16 in TextCell, one byte each in AsciiCell) in bits 3-23, its byte offset in
// its chunk in bits 24-47, the chunk in bits 48-63. The empty text is a TextCell of size 0.
constexpr quint64 TextCell = 3;
constexpr quint64 OtherCell = 4; // the index into others_ in the high 32 bits
constexpr quint64 AsciiCell = 5;
// Masks the kind from a cell's low three bits; the remaining bits are read by kind.
constexpr quint64 KindMask = 7;
// 2^21-1 units, the most that bits 3-23 can hold; longer texts go to others_ as QStrings.
constexpr size_t MaxCellText = (size_t(1) << 21) - 1;
// The chunk index has 16 bits, so at most 65536 chunks can be addressed.
constexpr size_t MaxChunks = size_t(1) << 16;

bool isText(quint64 cell) {
    return (cell & KindMask) == TextCell || (cell & KindMask) == AsciiCell;
}

// The int goes through quint32 so a negative keeps its two's-complement bits and doesn't spill
// into the kind bits. For example, -1 stores 0xFFFFFFFF in the high word, and decode turns it back
// with int(quint32(...)).
quint64 intCell(int n) {
    return quint64(quint32(n)) << 32 | IntCell;
}

// Decides which values from others_ sort as numbers rather than as text in rebuildOrder.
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
    // Goes through the recordset, so during an edit or add it yields the buffered value, not the
    // stored cell.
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

// Text and Memo sizes are counted in UTF-16 units of the decoded text, not in bytes; the other
// types report fixed sizes.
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
    // Reached only for a ColumnType value the switch does not list.
    return 0;
}

// ---- Recordset

Recordset::Recordset() = default;
Recordset::~Recordset() = default;

// Throws ObjectClosed before Open, after Close, or once the shared connection has dropped its
// database.
SqliteDb& Recordset::db() const {
    if (!conn_ || !conn_->db)
        throw DbError(DbError::Kind::Usage, ErrorText::ObjectClosed);
    return *conn_->db;
}

// Brings the shared connection up to date before handing out its database; it is used before every
// statement that writes or re-reads.
SqliteDb& Recordset::currentDb() const {
    requireOpen();
    conn_->ensureCurrent();
    return *conn_->db;
}

void Recordset::requireOpen() const {
    (void)db();
}

int Recordset::State() const {
    return conn_ && conn_->db ? adStateOpen : adStateClosed;
}

// The three trailing options are accepted and ignored; the snapshot behaves the same whatever they
// are.
void Recordset::Open(const QString& source, const Connection& connection, int, int, int) {
    // A second Open needs a Close in between.
    if (State() == adStateOpen)
        throw DbError(DbError::Kind::Usage,
                      QStringLiteral("Operation is not allowed when the object is open."));
    const QString table = tableFromSource(source);
    auto shared = connection.shared();
    if (!shared || !shared->db)
        throw DbError(DbError::Kind::Usage, ErrorText::ObjectClosed);
    shared->ensureCurrent();
    SqliteDb& sql = *shared->db;

    QList<Column> columns;
    {
        // In SQLite's table_info, column 1 is the name, 2 the declared type and 5 the primary-key
        // flag.
        Statement info(sql, QStringLiteral("PRAGMA table_info(%1)").arg(schema::quoted(table)), false);
        while (info.step()) {
            columns.append(schema::columnFromDeclaration(info.value(1, ColumnType::Memo).toString(),
                                                         info.value(2, ColumnType::Memo).toString(),
                                                         info.int64(5) != 0));
        }
    }
    // table_info returns no rows for a table that does not exist, so an empty column list means an
    // unknown table.
    if (columns.isEmpty())
        throw DbError(DbError::Kind::Usage, ErrorText::cannotFindTable(table));

    // Read into a fresh snapshot first: a failure leaves the recordset closed and unchanged.
    Recordset fresh;
    fresh.columns_ = std::move(columns);
    {
        // The rowid comes first, so table column i is read at position i + 1. Reading in rowid
        // order makes row indices ascend with rowid, and the sort uses those indices to break
        // ties.
        Statement rows(
            sql, QStringLiteral("SELECT rowid, * FROM %1 ORDER BY rowid").arg(schema::quoted(table)), false);
        const int n = int(fresh.columns_.size());
        // The types are copied once into a plain vector so the per-cell switch does not go through
        // the column list.
        std::vector<ColumnType> types(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            types[size_t(i)] = fresh.columns_[i].type;
        clearUpperVectorState(); // the window's drawing may have left it in use; the read is long
        // Each column gets its own list of cell blocks and its own text arena.
        fresh.cells_.resize(size_t(n));
        fresh.arenas_.resize(size_t(n));
        while (rows.step()) {
            // The new row's index is its position in rowids_.
            const int row = fresh.appendRow(rows.int64(0));
            for (int i = 0; i < n; ++i) {
                switch (types[size_t(i)]) { // a Null stays Null, and takes no cell
                case ColumnType::Text:
                case ColumnType::Memo: {
                    int bytes = 0;
                    // The text is read as UTF-8 bytes. A null pointer means Null, which stores no
                    // cell; a pointer with zero bytes becomes the empty TextCell.
                    if (const char* utf8 = rows.text(i + 1, &bytes))
                        fresh.setCell(row, i, fresh.keepUtf8(utf8, bytes, i));
                    break;
                }
                case ColumnType::AutoNumber:
                case ColumnType::Long:
                    if (!rows.isNull(i + 1))
                        fresh.setCell(row, i, intCell(int(rows.int64(i + 1))));
                    break;
                case ColumnType::YesNo:
                    if (!rows.isNull(i + 1))
                        fresh.setCell(row, i, quint64(rows.int64(i + 1) != 0) << 32 | BoolCell);
                    break;
                default:
                    // The remaining types, such as DateTime and Ole, are converted by the
                    // statement and kept through encode.
                    if (!rows.isNull(i + 1))
                        fresh.setCell(row, i, fresh.encode(rows.value(i + 1, types[size_t(i)]), i));
                    break;
                }
            }
        }
    }

    // The recordset takes the new state only after every row has been read. A throw above leaves
    // it as it was.
    conn_ = std::move(shared);
    table_ = table;
    columns_ = std::move(fresh.columns_);
    cells_ = std::move(fresh.cells_);
    textChunks_ = std::move(fresh.textChunks_);
    arenas_ = std::move(fresh.arenas_);
    others_ = std::move(fresh.others_);
    rowids_ = std::move(fresh.rowids_);
    // Starts with one cleared flag per row; Delete sets a row's flag.
    deleted_.assign(rowids_.size(), 0);
    sort_.clear();
    sortColumn_ = -1;
    filter_.clear();
    matcher_.reset();
    // Any pending edit of an earlier snapshot is dropped without being written.
    mode_ = EditMode::None;
    // order_ must be rebuilt before view_, because the view filters the order. With the sort
    // cleared, this gives rowid order.
    rebuildOrder();
    rebuildView();
    moveToFirst();
}

// Drops the connection, so State reports closed and every member that needs the database throws
// ObjectClosed.
void Recordset::Close() {
    conn_.reset();
    table_.clear();
    columns_.clear();
    cells_.clear();
    textChunks_.clear();
    arenas_.clear();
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

// Adds no cells. growCells pads any cell it creates with NullCell, so a row with no cell set reads
// as Null.
int Recordset::appendRow(qint64 rowid) {
    rowids_.push_back(rowid);
    return int(rowids_.size()) - 1;
}

// The row splits into a block number and a slot within the block. BlockRows is a power of two, so
// the mask gives the remainder.
void Recordset::growCells(int row, int column, Cell value) {
    std::vector<std::vector<Cell>>& blocks = cells_[size_t(column)];
    const size_t b = size_t(row) >> BlockShift;
    const size_t i = size_t(row) & (BlockRows - 1);
    if (b >= blocks.size())
        blocks.resize(b + 1);
    // Past the first block the table is known to be large and a block is taken whole; the first grows
    // as it fills, so a small table stays small.
    std::vector<Cell>& block = blocks[b];
    // The first block grows by doubling as rows are filled in order. A block of size 0 becomes 1
    // for slot 0, 2 for slot 1, 4 for slot 2 and 8 for slot 4, up to BlockRows.
    block.resize(b > 0 ? size_t(BlockRows)
                       : std::min<size_t>(BlockRows, std::max<size_t>(i + 1, 2 * block.size())),
                 NullCell);
    block[i] = value;
}

// Returns null once 65536 chunks exist, since a cell could not address another.
char* Recordset::newChunk(int column, size_t bytes) {
    if (textChunks_.size() >= MaxChunks)
        return nullptr;
    // A column's chunks grow with it, so a small table stays small.
    TextArena& arena = arenas_[size_t(column)];
    // Chunk sizes double with each chunk the column has taken: 1 KiB, 2 KiB, 4 KiB, and so on, up
    // to 1 MiB from the eleventh on, or the requested size if that is larger. For example, a
    // column's third chunk has 4096 bytes.
    const size_t chunk = std::max(bytes, size_t(1024) << std::min<size_t>(arena.chunks, 10));
    // The bytes are left uninitialised; every byte handed out is written before any cell points at
    // it.
    textChunks_.push_back(std::make_unique_for_overwrite<char[]>(chunk));
    arena.base = textChunks_.back().get();
    // textChunks_ is shared by all columns; the arena keeps the index of the one it is filling.
    arena.chunk = quint32(textChunks_.size() - 1);
    ++arena.chunks;
    arena.used = 0;
    arena.size = chunk;
    return arena.base;
}

// Marks the arena as used up to the end of the text at `at`, which takes two bytes per unit when
// wide, and packs chunk, offset, unit count and kind. For example, chunk 2, offset 100 and 5 ASCII
// units give (2<<48)|(100<<24)|(5<<3)|5.
Recordset::Cell Recordset::textCell(int column, const char* at, size_t size, bool wide) {
    TextArena& arena = arenas_[size_t(column)];
    const auto offset = size_t(at - arena.base);
    arena.used = offset + (wide ? 2 * size : size);
    return quint64(arena.chunk) << 48 | quint64(offset) << 24 | quint64(size) << 3 |
           (wide ? TextCell : AsciiCell);
}

// Zero bytes gives the empty TextCell, which is kept apart from Null because Null stores no cell
// at all.
Recordset::Cell Recordset::keepUtf8(const char* utf8, int bytes, int column) {
    if (bytes == 0)
        return TextCell;
    const auto size = size_t(bytes);
    if (size <= MaxCellText) {
        // Copies into ASCII room while OR-ing every byte. If any byte has its top bit set,
        // textCell is never called, the arena's used mark does not move, and the copied bytes get
        // overwritten later.
        if (char* out = textRoom(column, size, false)) {
            // Copied and checked in one pass; the room is only taken for ASCII.
            unsigned char seen = 0;
            for (size_t i = 0; i < size; ++i) {
                const char c = utf8[i];
                seen |= static_cast<unsigned char>(c);
                out[i] = c;
            }
            if (seen < 0x80)
                return textCell(column, out, size, false);
        }
    }
    // Handles non-ASCII or over-long text. For example, "café" is 5 UTF-8 bytes, decodes to 4
    // units and is stored wide in 8 bytes.
    const QString decoded = QString::fromUtf8(utf8, bytes);
    return keepText(reinterpret_cast<const char16_t*>(decoded.utf16()), decoded.size(), column);
}

// Stores one byte per unit if every unit is below 0x80, otherwise the UTF-16 units as they are.
Recordset::Cell Recordset::keepText(const char16_t* units, qsizetype size, int column) {
    if (size == 0)
        return TextCell;
    bool ascii = true;
    for (qsizetype i = 0; i < size && ascii; ++i)
        ascii = units[i] < 0x80;
    const size_t bytes = ascii ? size_t(size) : 2 * size_t(size);
    // Text over MaxCellText units, or text that gets no room, is kept whole as a QString in
    // others_.
    char* out = size_t(size) <= MaxCellText ? textRoom(column, bytes, !ascii) : nullptr;
    if (!out)
        return keepOther(QString(reinterpret_cast<const QChar*>(units), size));
    if (ascii) {
        // Each unit fits a byte, so narrowing halves the storage; textOf later reads it as ASCII.
        for (qsizetype i = 0; i < size; ++i)
            out[i] = char(units[i]);
    } else {
        std::memcpy(out, units, bytes);
    }
    return textCell(column, out, size_t(size), !ascii);
}

Recordset::Cell Recordset::keepOther(const QVariant& value) {
    others_.push_back(value);
    return quint64(others_.size() - 1) << 32 | OtherCell;
}

// An invalid QVariant gives NullCell, and Int, Bool and non-null QString are packed. A null
// QString and every other type, such as LongLong, Double or byte arrays, goes to others_.
Recordset::Cell Recordset::encode(const QVariant& value, int column) {
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return NullCell;
    case QMetaType::Int:
        return intCell(value.toInt());
    case QMetaType::Bool:
        return quint64(value.toBool()) << 32 | BoolCell;
    case QMetaType::QString: {
        // Reads the QString held inside the variant without making a copy of it.
        const QString& text = *static_cast<const QString*>(value.constData());
        if (!text.isNull())
            return keepText(reinterpret_cast<const char16_t*>(text.utf16()), text.size(), column);
        break;
    }
    default:
        break;
    }
    return keepOther(value);
}

// The empty text gives an empty, non-null QString, so it stays apart from Null in sameValue.
QString Recordset::TextRef::toString() const {
    if (size == 0)
        return QString(QLatin1StringView(""));
    // The bytes are all below 0x80, so Latin-1 decoding gives the same units.
    if (ascii)
        return QString::fromLatin1(ascii, size);
    return QString(reinterpret_cast<const QChar*>(utf16), size);
}

// Returns false for cells that are not text. For the empty text the size is 0 and both pointers
// stay null. The pointers point into textChunks_ and stay valid until the chunks are cleared by
// Close or Open.
bool Recordset::textOf(Cell cell, TextRef* text) const {
    if (!isText(cell))
        return false;
    *text = {};
    text->size = qsizetype((cell >> 3) & MaxCellText);
    if (text->size == 0)
        return true;
    // Bits 48-63 select the chunk, and bits 24-47 give the byte offset within it.
    const char* at = textChunks_[size_t(cell >> 48)].get() + ((cell >> 24) & 0xFFFFFF);
    if ((cell & KindMask) == AsciiCell)
        text->ascii = at;
    else
        text->utf16 = reinterpret_cast<const char16_t*>(at);
    return true;
}

// NullCell, and any kind not listed, decodes to an invalid QVariant, which is Null.
QVariant Recordset::decode(Cell cell) const {
    switch (cell & KindMask) {
    case IntCell:
        return int(quint32(cell >> 32));
    case BoolCell:
        return bool(cell >> 32 & 1);
    case TextCell:
    case AsciiCell: {
        TextRef text;
        textOf(cell, &text);
        return text.toString();
    }
    case OtherCell:
        return others_[size_t(cell >> 32)];
    default:
        return {};
    }
}

// Fills only the listed columns, each at its own index, and returns an array that RowMatcher reads
// by column. Texts are wrapped without copying, so each value stays valid only until the same
// scratch is used for the next row.
const QVariant* Recordset::matchRow(int row, const std::vector<int>& columns, MatchScratch& scratch) const {
    scratch.values.resize(size_t(columns_.size()));
    scratch.wide.resize(size_t(columns_.size()));
    for (int c : columns) {
        const Cell cell = this->cell(row, c);
        TextRef text;
        QVariant& value = scratch.values[size_t(c)];
        if (!textOf(cell, &text)) {
            value = decode(cell);
        } else if (text.ascii) { // widened into the column's scratch, which outlives the match
            std::vector<char16_t>& wide = scratch.wide[size_t(c)];
            wide.resize(size_t(text.size));
            for (qsizetype i = 0; i < text.size; ++i)
                wide[size_t(i)] = char16_t(static_cast<unsigned char>(text.ascii[i]));
            value = QString::fromRawData(reinterpret_cast<const QChar*>(wide.data()), text.size);
        } else if (text.utf16) { // the text stays where it is
            value = QString::fromRawData(reinterpret_cast<const QChar*>(text.utf16), text.size);
        } else {
            // Reached for the empty text; it gets an empty, non-null string, as in decode.
            value = QString(QLatin1StringView(""));
        }
    }
    return scratch.values.data();
}

// Finds each condition's column by name, ignoring case. A name that matches no column adds
// nothing, and a column used by two conditions appears twice.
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

// order_ starts as the live rows in row order, which is the rowid order of the read, and stays so
// when no sort is set.
void Recordset::rebuildOrder() {
    order_.clear();
    order_.reserve(rowids_.size());
    for (int r = 0; r < int(rowids_.size()); ++r) {
        if (!deleted_[r])
            order_.push_back(r);
    }
    if (sortColumn_ < 0)
        return;
    // One small key per row: Null first, then numbers, then case-folded text. The head (a number's
    // order-keeping bits, or a text's first folded units) settles most comparisons without leaving the
    // keys; a text the head does not hold whole also keeps its folded units aside, for equal heads.
    struct Key {
        quint64 head[2];
        quint32 at; // the folded text in `folded`, for a text the head does not hold whole
        quint32 size;
        int row;
        quint16 rank;  // 0 Null, 1 number, 2 text
        quint16 units; // the text's units the head holds whole
    };
    std::vector<Key> keys;
    keys.reserve(order_.size());
    // Starts with room for one head's units, so a text's start (at) never falls before the buffer.
    std::vector<char16_t> folded(16);
    // Maps the double's bits so that unsigned order matches numeric order: a positive gets its
    // sign bit set and a negative has every bit inverted. For example, 1.0 (0x3FF0...) becomes
    // 0xBFF0..., and -1.0 (0xBFF0...) becomes 0x400F..., which is smaller.
    const auto addNumber = [&keys](double n, int r) {
        if (n == 0)
            n = 0; // -0 ties with 0
        const auto bits = std::bit_cast<quint64>(n);
        keys.push_back({{bits >> 63 ? ~bits : bits | (quint64(1) << 63), 0}, 0, 0, r, 1, 0});
    };
    // Packs the sixteen bytes big-endian into two words, so comparing head[0] and then head[1]
    // matches comparing the bytes in order.
    const auto pack = [](const quint8(&bytes)[16], Key& key) {
        for (size_t i = 0; i < 16; ++i)
            key.head[i / 8] = key.head[i / 8] << 8 | bytes[i];
    };
    // Lowers only A-Z. For ASCII this agrees with the full case folding used for other text.
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c; };
    // A text the head does not hold whole keeps the rest of its folded units aside, from the first the
    // head lacks: equal heads of two such texts hold the same number of whole units.
    const auto keepRest = [&folded](Key& key, const char16_t* units, size_t size) {
        // Sets `at` so that folded[at + i] is unit i of the folded text for every i from key.units
        // on. The sixteen spare units at the start keep it from going below zero.
        key.at = quint32(folded.size() - key.units);
        folded.insert(folded.end(), units + key.units, units + size);
    };
    // ASCII folds byte by byte.
    const auto addAscii = [&keys, &folded, &pack, &lower](const char* text, qsizetype size, int r) {
        quint8 bytes[16] = {};
        const qsizetype whole = std::min<qsizetype>(size, 16);
        for (qsizetype i = 0; i < whole; ++i)
            bytes[i] = quint8(lower(char16_t(static_cast<unsigned char>(text[i]))));
        Key key{{0, 0}, 0, quint32(size), r, 2, quint16(whole)};
        if (whole < size) {
            const size_t at = folded.size();
            folded.resize(at + size_t(size - whole));
            char16_t* out = folded.data() + at;
            for (qsizetype i = whole; i < size; ++i)
                *out++ = lower(char16_t(static_cast<unsigned char>(text[i])));
            key.at = quint32(at - size_t(whole));
        }
        pack(bytes, key);
        keys.push_back(key);
    };
    // Anything else takes the full Unicode folding, as toCaseFolded gives it.
    const auto addText = [&keys, &keepRest, &pack](QStringView text, int r) {
        const QString f = text.toString().toCaseFolded();
        const auto* units = reinterpret_cast<const char16_t*>(f.utf16());
        const auto size = size_t(f.size());
        // The head: the first units in sixteen bytes, one byte for a unit below 0x80 and three for any
        // other, so heads compare as the texts do, and the usual text fits whole.
        quint8 bytes[16] = {};
        size_t b = 0;
        quint16 whole = 0;
        for (size_t i = 0; i < size && b < sizeof bytes; ++i) {
            const char16_t c = units[i];
            if (c < 0x80) {
                bytes[b++] = quint8(c);
                ++whole;
                continue;
            }
            // Splits a unit into 4, 6 and 6 bits behind a lead byte of at least 0x80, so it sorts
            // above any ASCII byte and in unit order. For example, U+00E9 gives 0x80 0x03 0x29.
            const quint8 wide[3] = {quint8(0x80 | c >> 12), quint8(c >> 6 & 0x3F), quint8(c & 0x3F)};
            size_t k = 0;
            while (k < 3 && b < sizeof bytes)
                bytes[b++] = wide[k++];
            // A unit cut off at the end of the head is not counted as whole, so the comparison
            // reads it from folded.
            if (k < 3)
                break;
            ++whole;
        }
        Key key{{0, 0}, 0, quint32(size), r, 2, whole};
        if (whole < size)
            keepRest(key, units, size);
        pack(bytes, key);
        keys.push_back(key);
    };
    // false maps to 0 and true to -1, so true sorts before false, as with stored -1 truth values.
    for (int r : order_) {
        const Cell cell = this->cell(r, sortColumn_);
        TextRef cellText;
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
        case AsciiCell:
            textOf(cell, &cellText);
            if (cellText.utf16)
                addText(QStringView(cellText.utf16, cellText.size), r);
            else
                addAscii(cellText.ascii, cellText.size, r);
            continue;
        default:
            break;
        }
        // Holds values kept aside in others_: a null variant ranks as Null, numeric types as
        // numbers, and anything else as its text.
        const QVariant& v = others_[size_t(cell >> 32)];
        if (v.isNull()) {
            keys.push_back({{0, 0}, 0, 0, r, 0, 0});
        } else if (isNumeric(v)) {
            addNumber(v.typeId() == QMetaType::Bool ? (v.toBool() ? -1.0 : 0.0) : v.toDouble(), r);
        } else {
            addText(v.toString(), r);
        }
    }
    // The pointer is taken only after every key is built, because adding rests can reallocate
    // folded.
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
        // Equal heads hold the same units as far as both hold them whole; when either text is whole in
        // its head that is all of the shorter one, so only the rests kept aside are read on.
        const quint32 n = std::min(x.size, y.size);
        quint32 i = std::min<quint32>(std::min(x.units, y.units), n);
        const char16_t* a = text + x.at;
        const char16_t* b = text + y.at;
        while (i < n && a[i] == b[i])
            ++i;
        if (i < n)
            return a[i] < b[i] ? -1 : 1;
        // The texts agree as far as the shorter one goes, so the shorter sorts first, and texts of
        // equal length are equal.
        return x.size == y.size ? 0 : (x.size < y.size ? -1 : 1);
    };
    // Ties keep table (ID) order in both directions.
    const bool desc = sortDescending_;
    const auto before = [&compare, desc](const Key& x, const Key& y) {
        const int c = compare(x, y);
        if (c != 0)
            return desc ? c > 0 : c < 0;
        return x.row < y.row;
    };
    // Radix first: the keys are spread by the rank, then by each byte of the head in turn, which keep the
    // order of the comparison; a stretch that gets small, or whose heads are all equal, is sorted with
    // it. Far fewer comparisons than sorting the whole set with it, each within a small stretch.
    constexpr int Digits = 17; // the rank and the head's sixteen bytes
    constexpr size_t SortBelow = 64;
    // Digit 0 is the rank, and digit d is head byte d-1. For example, d = 9 is the top byte of
    // head[1]. For descending order each value is flipped, so the buckets come out in reverse.
    const auto digit = [desc](const Key& k, int d) {
        const unsigned v = d == 0 ? k.rank : unsigned(k.head[(d - 1) / 8] >> (56 - 8 * ((d - 1) % 8)) & 0xFF);
        return desc ? 255 - v : v;
    };
    std::vector<Key> spread;
    struct Stretch {
        size_t first;
        size_t last;
        int digit;
    };
    // An explicit stack of stretches, each waiting to be split by its next digit, takes the place
    // of recursion.
    std::vector<Stretch> todo{{0, keys.size(), 0}};
    while (!todo.empty()) {
        const Stretch s = todo.back();
        todo.pop_back();
        // Small stretches, and stretches that have used all seventeen digits, are finished by the
        // full comparison, which also reads the rests and breaks ties by row.
        if (s.last - s.first < SortBelow || s.digit == Digits) {
            std::sort(keys.begin() + qsizetype(s.first), keys.begin() + qsizetype(s.last), before);
            continue;
        }
        size_t count[256] = {};
        for (size_t i = s.first; i < s.last; ++i)
            ++count[digit(keys[i], s.digit)];
        if (count[digit(keys[s.first], s.digit)] == s.last - s.first) { // one value: on to the next byte
            todo.push_back({s.first, s.last, s.digit + 1});
            continue;
        }
        size_t next[256];
        size_t at = s.first;
        // Gives each bucket its start position. A bucket holding one key is already in its final
        // place; larger buckets wait for the next digit.
        for (size_t v = 0; v < 256; ++v) {
            next[v] = at;
            if (count[v] > 1)
                todo.push_back({at, at + count[v], s.digit + 1});
            at += count[v];
        }
        // Allocated once at full size and reused for each stretch; scattering in order keeps equal
        // digits in their previous order.
        if (spread.empty())
            spread.resize(keys.size());
        for (size_t i = s.first; i < s.last; ++i)
            spread[next[digit(keys[i], s.digit)]++] = keys[i];
        std::copy(spread.begin() + qsizetype(s.first), spread.begin() + qsizetype(s.last),
                  keys.begin() + qsizetype(s.first));
    }
    // keys holds one key per entry of order_, so the sorted rows overwrite it in place.
    for (size_t i = 0; i < keys.size(); ++i)
        order_[i] = keys[i].row;
}

// Without a filter the view is the whole order; otherwise only rows the matcher accepts, in sort
// order, with one scratch reused for every row.
void Recordset::rebuildView() {
    if (!matcher_) {
        view_ = order_;
        return;
    }
    view_.clear();
    MatchScratch scratch;
    for (int r : order_) {
        if (matcher_->matches(matchRow(r, matcherColumns_, scratch)))
            view_.push_back(r);
    }
}

void Recordset::moveToFirst() {
    cur_ = 0;
    onDeleted_ = false;
}

// Accepts "", "Name", "[Name] ASC" or "Name DESC", with the name matched ignoring case. An empty
// order clears the sort and goes back to rowid order.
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
        // If names repeat ignoring case, the last matching column is the one used.
        for (int i = 0; i < columns_.size(); ++i) {
            if (columns_[i].name.compare(name, Qt::CaseInsensitive) == 0)
                column = i;
        }
        const bool badOrder =
            words.size() > 2 ||
            (words.size() == 2 && words[1].compare(QLatin1String("ASC"), Qt::CaseInsensitive) != 0 &&
             words[1].compare(QLatin1String("DESC"), Qt::CaseInsensitive) != 0);
        // An unknown column, a third word or any second word other than ASC or DESC throws before
        // any sort state changes. A pending edit has already been committed by then.
        if (column < 0 || badOrder)
            throw DbError(DbError::Kind::Usage, ErrorText::ItemNotFound);
        desc = words.size() == 2 && words[1].compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
    }
    sort_ = order;
    sortColumn_ = column;
    sortDescending_ = desc;
    // Re-sorting invalidates view positions, so the cursor goes back to the first row.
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

// Only 0 is accepted, and it clears the filter.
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

// Searches only the current view, from the cursor, and moves the cursor to the first match. If
// nothing matches, the cursor goes to EOF (view size) going forward or BOF (-1) going back. For
// example, with 5 rows, cursor 2 and skip 1 forward, rows 3 and 4 are tested, and with no match
// the cursor ends at 5.
void Recordset::Find(const QString& criteria, int skipRecords, int searchDirection) {
    requireOpen();
    commitPending();
    const Criteria parsed = Criteria::parse(criteria);
    const RowMatcher matcher(parsed, columns_);
    const std::vector<int> columns = criteriaColumns(parsed);
    MatchScratch scratch;
    const qsizetype n = qsizetype(view_.size());
    const int step = searchDirection == adSearchBackward ? -1 : 1;
    qsizetype i;
    // After a Delete, cur_ already names the row that followed the deleted one, so a forward
    // search starts there and a backward one at the row before.
    if (onDeleted_)
        i = step > 0 ? cur_ : cur_ - 1;
    else if (cur_ < 0)
        i = step > 0 ? 0 : -1;
    else
        i = cur_;
    // The skip applies only when the start lies inside the view; from BOF a backward search tests
    // nothing.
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

// While a new record is being added, the cursor is neither at EOF nor at BOF.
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

// False right after a Delete and whenever the cursor lies outside the view.
bool Recordset::hasCurrentRow() const {
    return !onDeleted_ && cur_ >= 0 && cur_ < qsizetype(view_.size());
}

// Returns the row index in the snapshot, not the position in the view.
int Recordset::currentRow() const {
    if (!hasCurrentRow())
        throw DbError(DbError::Kind::Usage, ErrorText::NoCurrentRecord);
    return view_[cur_];
}

// Positions are 1-based; the position is unknown while adding and right after a Delete.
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

// An empty view leaves cur_ at -1, which is BOF.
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

// Right after a Delete, this moves to the row before the deleted one, because cur_ names the row
// that followed it.
void Recordset::MovePrevious() {
    requireOpen();
    commitPending();
    if (Bof())
        throw DbError(DbError::Kind::Usage, ErrorText::NoCurrentRecord);
    --cur_;
    onDeleted_ = false;
}

// Returns the first column whose name matches, ignoring case.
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

// Bookmarks are row indices into the snapshot. The column is looked up first, so an unknown name
// throws before the pending edit is committed or the cursor moves. IDs that are not inline ints
// are converted by toInt, so Null gives 0.
void Recordset::readBookmarks(const QString& intColumn, std::vector<Bookmark>* bookmarks,
                              std::vector<int>* ints) {
    const int intAt = Fields(intColumn).index_;
    commitPending();
    moveToFirst();
    bookmarks->assign(view_.begin(), view_.end());
    ints->clear();
    ints->reserve(view_.size());
    for (const int row : view_) {
        const Cell id = cell(row, intAt);
        ints->push_back((id & KindMask) == IntCell ? int(quint32(id >> 32)) : decode(id).toInt());
    }
}

// Reads the snapshot by row index whatever the filter, sort or cursor. An index out of range gives
// a null QString.
QString Recordset::textAt(Bookmark bookmark, int column) const {
    if (bookmark < 0 || size_t(bookmark) >= rowids_.size() || column < 0 || column >= columns_.size())
        return {};
    return decode(cell(bookmark, column)).toString();
}

int Recordset::FieldCount() const {
    requireOpen();
    return int(columns_.size());
}

// During an edit or add, returns the buffered value; otherwise, with no current row, currentRow
// throws NoCurrentRecord.
QVariant Recordset::value(int column) const {
    requireOpen();
    if (mode_ != EditMode::None)
        return buffer_[column];
    return decode(cell(currentRow(), column));
}

// The first set on a row copies the whole row into the buffer and switches to Edit mode. The new
// value is coerced before any of that, so a bad value leaves no edit behind. AutoNumber columns
// are read-only.
void Recordset::setValue(int column, const QVariant& value) {
    requireOpen();
    if (columns_[column].type == ColumnType::AutoNumber)
        throw DbError(DbError::Kind::Usage,
                      QStringLiteral("Field '%1' cannot be updated.").arg(columns_[column].name));
    if (mode_ == EditMode::None) {
        const int row = currentRow();
        const QVariant stored = coerceForColumn(columns_[column], value); // a bad value leaves no edit behind
        buffer_.resize(size_t(columns_.size()));
        for (int i = 0; i < columns_.size(); ++i)
            buffer_[size_t(i)] = decode(cell(row, i));
        dirty_.assign(columns_.size(), 0);
        mode_ = EditMode::Edit;
        buffer_[column] = stored;
    } else {
        buffer_[column] = coerceForColumn(columns_[column], value);
    }
    // Only a value that differs from the one read is written: writing back what was read would undo
    // whatever another writer stored meanwhile, and would change a file that was only looked at.
    dirty_[column] =
        mode_ == EditMode::Add || !sameValue(buffer_[column], decode(cell(currentRow(), column)));
}

// Every column starts as Null. The cursor is remembered so that cancelling the add can restore it.
void Recordset::AddNew() {
    requireOpen();
    commitPending();
    curBeforeAdd_ = cur_;
    buffer_.assign(columns_.size(), QVariant());
    dirty_.assign(columns_.size(), 0);
    mode_ = EditMode::Add;
    onDeleted_ = false;
}

// After an add, this restores the cursor: on cancel, to where AddNew found it, and after a
// successful Update, to the new row.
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

// Makes every move, sort or filter change save the pending edit first; errors from Update pass
// through to the caller.
void Recordset::commitPending() {
    if (mode_ != EditMode::None)
        Update();
}

// Writes only the dirty columns. Whether it succeeds or throws, the edit buffer is cleared
// afterwards.
void Recordset::Update() {
    requireOpen();
    if (mode_ == EditMode::None)
        return;
    SqliteDb& sql = currentDb();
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
                // Another program may share the file: a value is written only where the file still holds
                // the one read, checked and written under one write lock.
                const bool ownTransaction = !sql.inTransaction();
                if (ownTransaction)
                    sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
                try {
                    Statement stored(sql,
                                     QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                                         .arg(names.join(QStringLiteral(", ")), schema::quoted(table_)),
                                     false);
                    stored.bind(1, rowids_[row]);
                    if (!stored.step())
                        throw DbError(DbError::Kind::RowGone, ErrorText::RowNotFound);
                    for (int k = 0; k < changed.size(); ++k) {
                        const int i = changed[k];
                        const QVariant now = readStored(stored, k, columns_[i].type);
                        // Stored meanwhile as it is to be written, the value is no conflict.
                        if (!sameValue(now, decode(cell(row, i))) && !sameValue(now, buffer_[i]))
                            throw DbError(DbError::Kind::Conflict, ErrorText::ChangedElsewhere);
                    }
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
                    // No row changed means the row went away between the check and the write.
                    if (sql.changes() == 0)
                        throw DbError(DbError::Kind::RowGone, ErrorText::RowNotFound);
                    if (ownTransaction)
                        sql.exec(QStringLiteral("COMMIT"));
                } catch (...) {
                    if (ownTransaction)
                        sql.rollbackQuietly();
                    throw;
                }
                // The snapshot takes the new values only after the write has committed, or has
                // joined the caller's transaction.
                for (int i : changed)
                    setCell(row, i, encode(buffer_[i], i));
            }
        } else {
            // With no column set, the row is inserted with the table's defaults.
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
            // AutoNumber columns in the buffer take the new rowid, so the snapshot shows the ID
            // that was handed out.
            const qint64 rowid = sql.lastInsertRowid();
            for (int i = 0; i < columns_.size(); ++i) {
                if (columns_[i].type == ColumnType::AutoNumber)
                    buffer_[i] = int(rowid);
            }
            // The new row goes at the end of order_ and view_ without being re-sorted or checked
            // against the filter.
            const int row = appendRow(rowid);
            for (int i = 0; i < columns_.size(); ++i)
                setCell(row, i, encode(buffer_[i], i));
            deleted_.push_back(0);
            // Like a client cursor: the new row joins the end of the set and is current.
            order_.push_back(row);
            view_.push_back(row);
            // discardPending restores the cursor from this value, so the new row becomes current.
            curBeforeAdd_ = qsizetype(view_.size()) - 1;
        }
    } catch (...) {
        discardPending(); // the file was not changed, so the snapshot goes back to what it holds
        throw;
    }
    discardPending();
}

// Converts a stored value the same way Open does, so it compares like with like against a decoded
// cell. A null text pointer gives Null.
QVariant Recordset::readStored(const Statement& st, int position, ColumnType type) {
    if (st.isNull(position))
        return {};
    switch (type) {
    case ColumnType::Text:
    case ColumnType::Memo: {
        int bytes = 0;
        const char* utf8 = st.text(position, &bytes);
        return utf8 ? QString::fromUtf8(utf8, bytes) : QVariant();
    }
    case ColumnType::AutoNumber:
    case ColumnType::Long:
        return int(st.int64(position));
    case ColumnType::YesNo:
        return st.int64(position) != 0;
    default:
        return st.value(position, type);
    }
}

// Drops any pending edit without writing it, then re-reads every column of the current row. SELECT
// * carries no rowid column, so statement positions equal column indices. If the row is gone,
// RowGone is thrown and the cells are left unchanged.
void Recordset::Resync() {
    SqliteDb& sql = currentDb();
    discardPending();
    const int row = currentRow();
    Statement st(sql, QStringLiteral("SELECT * FROM %1 WHERE rowid = ?").arg(schema::quoted(table_)), false);
    st.bind(1, rowids_[row]);
    if (!st.step())
        throw DbError(DbError::Kind::RowGone, ErrorText::RowNotFound);
    for (int i = 0; i < columns_.size(); ++i)
        setCell(row, i, encode(readStored(st, i, columns_[i].type), i));
}

void Recordset::Reinsert() {
    requireOpen();
    if (mode_ == EditMode::Add)
        throw DbError(DbError::Kind::Usage, ErrorText::NoCurrentRecord);
    // A pending edit's values are written as they stand; without one, the snapshot's values are
    // used.
    const int row = currentRow();
    if (mode_ == EditMode::None) {
        buffer_.resize(size_t(columns_.size()));
        for (int i = 0; i < columns_.size(); ++i)
            buffer_[size_t(i)] = decode(cell(row, i));
    }
    // Under its own rowid (and so its own ID: IDs are never handed out twice), so that the row keeps its
    // place in this snapshot and whatever refers to it still finds it.
    QStringList names{QStringLiteral("rowid")};
    for (const Column& c : std::as_const(columns_))
        if (c.type != ColumnType::AutoNumber)
            names.append(schema::quoted(c.name));
    try {
        // No OR clause: it would also overrule the tracking triggers' own.
        Statement st(currentDb(),
                     QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                         .arg(schema::quoted(table_), names.join(QStringLiteral(", ")),
                              QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
                     true);
        int p = 1;
        st.bind(p++, rowids_[row]);
        for (int i = 0; i < columns_.size(); ++i)
            if (columns_[i].type != ColumnType::AutoNumber)
                st.bind(p++, buffer_[i]);
        // The cells are updated only after the insert succeeds; AutoNumber cells are left as they
        // were, since the rowid stays the same.
        st.step();
        for (int i = 0; i < columns_.size(); ++i)
            if (columns_[i].type != ColumnType::AutoNumber)
                setCell(row, i, encode(buffer_[i], i));
    } catch (...) {
        discardPending();
        throw;
    }
    discardPending();
}

// Only the current record can be deleted. During an add, this just drops the new record.
void Recordset::Delete(int affectRecords) {
    requireOpen();
    if (affectRecords != adAffectCurrent)
        throw DbError(DbError::Kind::Usage, ErrorText::OutOfRange);
    if (mode_ == EditMode::Add) {
        discardPending();
        return;
    }
    // A pending edit of the row is dropped, not written, before the delete.
    discardPending();
    const int row = currentRow();
    SqliteDb& sql = currentDb();
    Statement st(sql, QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(schema::quoted(table_)), true);
    st.bind(1, rowids_[row]);
    st.step();
    // The row leaves order_ and view_ but keeps its index and cells, so bookmarks and textAt still
    // reach it. cur_ now names the next row. For example, with view [7,3,9] and cur_ 1, deleting
    // row 3 gives [7,9]; MoveNext stays on 9, and MovePrevious goes to 7.
    deleted_[row] = 1;
    order_.erase(std::find(order_.begin(), order_.end(), row));
    view_.erase(view_.begin() + cur_);
    onDeleted_ = true;
}

} // namespace data
