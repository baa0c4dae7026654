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
        std::vector<char> text(size_t(n), 0);
        for (int i = 0; i < n; ++i)
            text[size_t(i)] =
                fresh.columns_[i].type == ColumnType::Text || fresh.columns_[i].type == ColumnType::Memo;
        while (rows.step()) {
            QVariant* cells = fresh.appendRow();
            fresh.rowids_.back() = rows.int64(0);
            for (int i = 0; i < n; ++i) {
                if (!text[size_t(i)]) {
                    cells[i] = rows.value(i + 1, fresh.columns_[i].type);
                    continue;
                }
                int bytes = 0;
                if (const char* utf8 = rows.text(i + 1, &bytes)) // Null stays Null
                    cells[i] = fresh.keepText(utf8, bytes);
            }
        }
    }

    conn_ = std::move(shared);
    table_ = table;
    columns_ = std::move(fresh.columns_);
    blocks_ = std::move(fresh.blocks_);
    textChunks_ = std::move(fresh.textChunks_);
    textFree_ = std::exchange(fresh.textFree_, nullptr);
    textLeft_ = std::exchange(fresh.textLeft_, 0);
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
    blocks_.clear(); // before the text the cells refer to
    textChunks_.clear();
    textFree_ = nullptr;
    textLeft_ = 0;
    rowids_.clear();
    deleted_.clear();
    order_.clear();
    view_.clear();
    matcher_.reset();
    sort_.clear();
    filter_.clear();
    sortColumn_ = -1;
    mode_ = EditMode::None;
    buffer_.clear();
    dirty_.clear();
    cur_ = 0;
    onDeleted_ = false;
}

QVariant* Recordset::appendRow() {
    const size_t width = size_t(columns_.size());
    const size_t row = rowids_.size();
    if ((row & (BlockRows - 1)) == 0) {
        blocks_.emplace_back();
        // Past the first block the table is known to be large; a small one grows as it reads.
        if (row > 0)
            blocks_.back().reserve(BlockRows * width);
    }
    std::vector<QVariant>& block = blocks_.back();
    block.resize(block.size() + width);
    rowids_.push_back(0);
    return block.data() + (block.size() - width);
}

QString Recordset::keepText(const char* utf8, int bytes) {
    if (bytes > 0 && size_t(bytes) > textLeft_) {
        // Chunks grow with the table, so a small one stays small.
        const size_t last = textChunks_.empty() ? 0 : textChunks_.size();
        const size_t size = std::max(size_t(bytes), size_t(512) << std::min<size_t>(last, 7));
        textChunks_.push_back(std::make_unique_for_overwrite<char16_t[]>(size));
        textFree_ = textChunks_.back().get();
        textLeft_ = size;
    }
    // ASCII widens unit by unit; anything else (and the empty text) is decoded as before.
    unsigned char seen = 0;
    for (int i = 0; i < bytes; ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        seen |= c;
        textFree_[i] = c;
    }
    if (bytes == 0 || seen >= 0x80)
        return QString::fromUtf8(utf8, bytes);
    const QString kept = QString::fromRawData(reinterpret_cast<const QChar*>(textFree_), bytes);
    textFree_ += bytes;
    textLeft_ -= size_t(bytes);
    return kept;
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
    // (a number's order-keeping bits, or a text's first eight folded code units) settles most comparisons
    // without leaving the keys; texts with equal heads compare in full from one buffer of folded text.
    struct Key {
        quint64 head[2];
        quint32 at; // the folded text in `folded`
        quint32 size;
        int row;
        int rank; // 0 Null, 1 number, 2 text
    };
    std::vector<Key> keys;
    keys.reserve(order_.size());
    std::vector<char16_t> folded;
    for (int r : order_) {
        const QVariant& v = rowCells(r)[sortColumn_];
        if (v.isNull()) {
            keys.push_back({{0, 0}, 0, 0, r, 0});
        } else if (isNumeric(v)) {
            double n = v.typeId() == QMetaType::Bool ? (v.toBool() ? -1.0 : 0.0) : v.toDouble();
            if (n == 0)
                n = 0; // -0 ties with 0
            const auto bits = std::bit_cast<quint64>(n);
            keys.push_back({{bits >> 63 ? ~bits : bits | (quint64(1) << 63), 0}, 0, 0, r, 1});
        } else {
            const QString text =
                v.typeId() == QMetaType::QString ? *static_cast<const QString*>(v.constData()) : v.toString();
            const auto* units = reinterpret_cast<const char16_t*>(text.constData());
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
                const QString f = text.toCaseFolded();
                folded.resize(at);
                const auto* fu = reinterpret_cast<const char16_t*>(f.utf16());
                folded.insert(folded.end(), fu, fu + f.size());
            }
            const size_t size = folded.size() - at;
            Key key{{0, 0}, quint32(at), quint32(size), r, 2};
            for (size_t i = 0; i < 8; ++i)
                key.head[i / 4] = key.head[i / 4] << 16 | (i < size ? folded[at + i] : 0);
            keys.push_back(key);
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
        // Equal heads of texts this long mean equal first eight units.
        const quint32 n = std::min(x.size, y.size);
        quint32 i = n >= 8 ? 8 : 0;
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
    for (int r : order_) {
        if (matcher_->matches(rowCells(r)))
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
    RowMatcher matcher(Criteria::parse(criteria), columns_);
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
    filter_.clear();
    rebuildView();
    moveToFirst();
}

void Recordset::Find(const QString& criteria, int skipRecords, int searchDirection) {
    requireOpen();
    commitPending();
    const RowMatcher matcher(Criteria::parse(criteria), columns_);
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
        if (matcher.matches(rowCells(view_[i]))) {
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

int Recordset::FieldCount() const {
    requireOpen();
    return int(columns_.size());
}

QVariant Recordset::value(int column) const {
    requireOpen();
    const QVariant& v = mode_ != EditMode::None ? buffer_[column] : rowCells(currentRow())[column];
    if (v.typeId() == QMetaType::QString) {
        const QString& s = *static_cast<const QString*>(v.constData());
        if (!s.isNull() && !s.data_ptr().isMutable()) // text kept in the chunks: a copy of its own
            return QString(s.constData(), s.size());
    }
    return v;
}

void Recordset::setValue(int column, const QVariant& value) {
    requireOpen();
    if (columns_[column].type == ColumnType::AutoNumber)
        throw DbError(DbError::Kind::Usage,
                      QStringLiteral("Field '%1' cannot be updated.").arg(columns_[column].name));
    if (mode_ == EditMode::None) {
        const QVariant* row = rowCells(currentRow());
        const QVariant stored = coerceForColumn(columns_[column], value); // a bad value leaves no edit behind
        buffer_.assign(row, row + columns_.size());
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
                std::copy(buffer_.begin(), buffer_.end(), rowCells(row));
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
            std::copy(buffer_.begin(), buffer_.end(), appendRow());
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
