// A client-side snapshot of one table: sort, filter, find and row moves in memory; every write goes
// to the file at once through bound parameters.
#pragma once

#include "data/Connection.h"
#include "data/Criteria.h"
#include "data/Schema.h"

#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

namespace data {

class Recordset;

// One column of the current row (or of the row being edited or added).
class Field {
public:
    QVariant Value() const;
    void setValue(const QVariant& value); // throws DbError; the row is written by Update
    Field& operator=(const QVariant& value) {
        setValue(value);
        return *this;
    }
    qint64 ActualSize() const; // 0 for Null or empty
    QString Name() const;
    ColumnType Type() const;
    int DefinedSize() const;

private:
    friend class Recordset;
    Field(Recordset* rs, int index) : rs_(rs), index_(index) {}
    Recordset* rs_;
    int index_;
};

class Recordset {
public:
    enum { adUseServer = 2, adUseClient = 3 };
    enum { adOpenKeyset = 1, adLockOptimistic = 3, adCmdUnknown = -1 };
    enum { adSearchForward = 1, adSearchBackward = -1, adAffectCurrent = 1 };
    enum { adStateClosed = 0, adStateOpen = 1 };
    enum { adPosUnknown = -1, adPosBOF = -2, adPosEOF = -3 };

    Recordset();
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    void setCursorLocation(int location) { cursorLocation_ = location; }
    int CursorLocation() const { return cursorLocation_; }

    // source: "Select * from <table>". Throws DbError.
    void Open(const QString& source, const Connection& connection, int cursorType = adOpenKeyset,
              int lockType = adLockOptimistic, int options = adCmdUnknown);
    int State() const;
    void Close();

    // One column name, optionally followed by ASC or DESC; empty for table order.
    void setSort(const QString& column);
    QString Sort() const { return sort_; }
    void setFilter(const QString& criteria);
    void setFilter(int none); // 0 (adFilterNone) removes the filter
    QString Filter() const { return filter_; }
    void Find(const QString& criteria, int skipRecords = 0, int searchDirection = adSearchForward);

    int RecordCount() const;
    int AbsolutePosition() const;
    void setAbsolutePosition(int position);
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    bool Eof() const; // ADO's EOF: the name is taken by <cstdio>
    bool Bof() const;

    Field Fields(const QString& name);
    Field Fields(int index);
    int FieldCount() const;

    void AddNew();
    void Update();
    void CancelUpdate();
    void Delete(int affectRecords = adAffectCurrent);

    // For every row from the first to the last, the value of textColumn as Value().toString() reads it
    // and that of intColumn as Value().toInt() does, in one pass that fetches the rows ahead of their
    // use: on a large set far faster than walking it row by row. Leaves the first row current. Throws
    // DbError for a column it lacks.
    void readEntries(const QString& textColumn, const QString& intColumn, QStringList* texts,
                     std::vector<int>* ints);

    const QString& tableName() const { return table_; }
    const QList<Column>& columns() const { return columns_; }

private:
    friend class Field;
    enum class EditMode { None, Edit, Add };

    SqliteDb& db() const;
    void requireOpen() const;
    bool hasCurrentRow() const;
    int currentRow() const; // index into the cells; throws without a current row
    void commitPending();
    void discardPending();
    void rebuildOrder();
    void rebuildView();
    void moveToFirst();
    QVariant value(int column) const;
    void setValue(int column, const QVariant& value);

    // One cell in eight bytes: its kind in the low bits, then an int, a text's place in the chunks, or
    // the index of a value kept whole in others_. Most cells of a table are Null, short text or small
    // numbers, so a large table takes a quarter of the memory one QVariant per cell would.
    using Cell = quint64;
    const Cell* rowCells(int row) const {
        return blocks_[size_t(row) >> BlockShift].data() + qsizetype(row & (BlockRows - 1)) * columns_.size();
    }
    Cell* rowCells(int row) {
        return blocks_[size_t(row) >> BlockShift].data() + qsizetype(row & (BlockRows - 1)) * columns_.size();
    }
    Cell* appendRow(); // the cells of a new row, all Null, at index rowids_.size() - 1
    QVariant decode(Cell cell) const;
    // The text of a text cell, valid while the recordset holds its rows; false for any other cell.
    bool textOf(Cell cell, QStringView* text) const;
    Cell encode(const QVariant& value);
    Cell keepUtf8(const char* utf8, int bytes);
    Cell keepText(const char16_t* units, qsizetype size);
    char16_t* textRoom(size_t size); // room for size units in the chunks, or nullptr
    Cell keepOther(const QVariant& value);
    // The row's cells as values for a matcher: only the columns it reads are filled in.
    const QVariant* matchRow(int row, const std::vector<int>& columns, std::vector<QVariant>& scratch) const;
    std::vector<int> criteriaColumns(const Criteria& criteria) const;

    int cursorLocation_ = adUseServer;
    std::shared_ptr<Connection::Shared> conn_;
    QString table_;
    QList<Column> columns_;
    // The cells, row-major, in blocks of BlockRows rows: memory follows the rows read (never the IDs),
    // and a growing table never moves the rows it already holds.
    static constexpr int BlockShift = 12;
    static constexpr int BlockRows = 1 << BlockShift;
    std::vector<std::vector<Cell>> blocks_;
    // The text of the text cells, in chunks that never move; value() hands out copies.
    std::vector<std::unique_ptr<char16_t[]>> textChunks_;
    size_t textUsed_ = 0;          // in the last chunk
    size_t textSize_ = 0;          // of the last chunk
    std::vector<QVariant> others_; // the values no compact cell holds (dates, blobs, long texts)
    std::vector<qint64> rowids_;
    std::vector<char> deleted_;
    std::vector<int> order_; // live rows in sort order
    std::vector<int> view_;  // the rows that pass the filter, in sort order
    qsizetype cur_ = 0;      // index into view_: -1 before the first, view_.size() past the last
    bool onDeleted_ = false; // the current row was just deleted; cur_ already names the one after it

    QString sort_;
    int sortColumn_ = -1;
    bool sortDescending_ = false;
    QString filter_;
    std::optional<RowMatcher> matcher_;
    std::vector<int> matcherColumns_;

    EditMode mode_ = EditMode::None;
    std::vector<QVariant> buffer_;
    std::vector<char> dirty_;
    qsizetype curBeforeAdd_ = 0;
};

} // namespace data
