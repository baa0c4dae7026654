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
class Statement;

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
    // Reads the current row again from the file, so its values are what the file holds now; an edit
    // under way is dropped. Throws DbError when the row is no longer in the file.
    void Resync();
    // The current row written anew, for a row another writer deleted since it was read (Update threw
    // RowGone): every value as read, with an edit under way over them, under the row's own rowid, so
    // the row keeps its place. Throws DbError; the edit is dropped either way.
    void Reinsert();

    // A row of this snapshot: it keeps naming that row while the recordset stays open, also once the
    // row is deleted or leaves the filter. Close and Open make every bookmark stale.
    using Bookmark = int;
    // The bookmark of every row from the first to the last, and each row's value of intColumn as
    // Value().toInt() reads it, in one pass. Leaves the first row current. Throws DbError for a column
    // it lacks.
    void readBookmarks(const QString& intColumn, std::vector<Bookmark>* bookmarks, std::vector<int>* ints);
    // The value of column `column` (as Fields(column).Value().toString() reads it) in the row a bookmark
    // names; an empty text for a stale bookmark or a column out of range.
    QString textAt(Bookmark bookmark, int column) const;

    const QString& tableName() const { return table_; }
    const QList<Column>& columns() const { return columns_; }

private:
    friend class Field;
    enum class EditMode { None, Edit, Add };

    SqliteDb& db() const;
    // db() on the file now at the connection's path (see Connection::Shared::ensureCurrent).
    SqliteDb& currentDb() const;
    void requireOpen() const;
    bool hasCurrentRow() const;
    int currentRow() const; // index into the cells; throws without a current row
    void commitPending();
    void discardPending();
    // A column's value in a statement's row, as Open reads it into a cell and decode() gives it back.
    static QVariant readStored(const Statement& st, int position, ColumnType type);
    void rebuildOrder();
    void rebuildView();
    void moveToFirst();
    QVariant value(int column) const;
    void setValue(int column, const QVariant& value);

    // One cell in eight bytes: its kind in the low bits, then an int, a text's place in the chunks, or
    // the index of a value kept whole in others_. Most cells of a table are Null, short text or small
    // numbers, so a large table takes a fraction of the memory one QVariant per cell would.
    using Cell = quint64;
    // A text where a cell keeps it: one byte per unit (ASCII) or UTF-16.
    struct TextRef {
        const char* ascii = nullptr;
        const char16_t* utf16 = nullptr;
        qsizetype size = 0;
        QString toString() const;
    };
    struct MatchScratch {
        std::vector<QVariant> values;
        std::vector<std::vector<char16_t>> wide; // ASCII texts widened, by column
    };
    Cell cell(int row, int column) const {
        const std::vector<std::vector<Cell>>& blocks = cells_[size_t(column)];
        const size_t b = size_t(row) >> BlockShift;
        const size_t i = size_t(row) & (BlockRows - 1);
        return b < blocks.size() && i < blocks[b].size() ? blocks[b][i] : 0;
    }
    void setCell(int row, int column, Cell value) {
        std::vector<std::vector<Cell>>& blocks = cells_[size_t(column)];
        const size_t b = size_t(row) >> BlockShift;
        const size_t i = size_t(row) & (BlockRows - 1);
        if (b < blocks.size() && i < blocks[b].size())
            blocks[b][i] = value;
        else if (value != 0) // an unallocated cell is Null already
            growCells(row, column, value);
    }
    void growCells(int row, int column, Cell value); // setCell where the cell is not allocated yet
    int appendRow(qint64 rowid);                     // a new row, all Null; returns its index
    QVariant decode(Cell cell) const;
    // The text of a text cell, valid while the recordset holds its rows; false for any other cell.
    bool textOf(Cell cell, TextRef* text) const;
    Cell encode(const QVariant& value, int column);
    Cell keepUtf8(const char* utf8, int bytes, int column);
    Cell keepText(const char16_t* units, qsizetype size, int column);
    // Room for a text in the column's chunks (not yet taken: textCell takes it), or nullptr.
    char* textRoom(int column, size_t bytes, bool wide) {
        const TextArena& arena = arenas_[size_t(column)];
        const size_t at = wide ? (arena.used + 1) & ~size_t(1) : arena.used; // UTF-16 at an even offset
        return at + bytes <= arena.size ? arena.base + at : newChunk(column, bytes);
    }
    char* newChunk(int column, size_t bytes);
    Cell textCell(int column, const char* at, size_t size, bool wide); // takes the room textRoom gave
    Cell keepOther(const QVariant& value);
    // The row's cells as values for a matcher: only the columns it reads are filled in.
    const QVariant* matchRow(int row, const std::vector<int>& columns, MatchScratch& scratch) const;
    std::vector<int> criteriaColumns(const Criteria& criteria) const;

    int cursorLocation_ = adUseServer;
    std::shared_ptr<Connection::Shared> conn_;
    QString table_;
    QList<Column> columns_;
    // The cells by column, each column in blocks of BlockRows rows: memory follows the rows read (never
    // the IDs), a block stays unallocated while its cells are all Null (most columns of most tables),
    // and a growing table never moves the rows it already holds.
    static constexpr int BlockShift = 12;
    static constexpr int BlockRows = 1 << BlockShift;
    std::vector<std::vector<std::vector<Cell>>> cells_;
    // The text of the text cells, in chunks that never move; each column fills chunks of its own, so one
    // column's texts lie together. value() hands out copies.
    struct TextArena {
        char* base = nullptr; // of the chunk in use
        quint32 chunk = 0;    // in textChunks_
        quint32 chunks = 0;   // taken so far, which sizes the next
        size_t used = 0;
        size_t size = 0;
    };
    std::vector<std::unique_ptr<char[]>> textChunks_;
    std::vector<TextArena> arenas_; // by column
    std::vector<QVariant> others_;  // the values no compact cell holds (dates, blobs, long texts)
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
