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
    const QVariant* rowCells(int row) const {
        return blocks_[size_t(row) >> BlockShift].data() + qsizetype(row & (BlockRows - 1)) * columns_.size();
    }
    QVariant* rowCells(int row) {
        return blocks_[size_t(row) >> BlockShift].data() + qsizetype(row & (BlockRows - 1)) * columns_.size();
    }
    QVariant* appendRow(); // the cells of a new row, all Null, at index rowids_.size() - 1
    QString keepText(const char* utf8, int bytes);

    int cursorLocation_ = adUseServer;
    std::shared_ptr<Connection::Shared> conn_;
    QString table_;
    QList<Column> columns_;
    // The cells, row-major, in blocks of BlockRows rows: memory follows the rows read (never the IDs),
    // and a growing table never moves the rows it already holds.
    static constexpr int BlockShift = 12;
    static constexpr int BlockRows = 1 << BlockShift;
    std::vector<std::vector<QVariant>> blocks_;
    // The text read from the file, in chunks that never move. A text cell read from the file refers to
    // its text here instead of holding a copy of its own (no allocation per cell); value() hands out
    // copies, so nothing outside sees the chunks.
    std::vector<std::unique_ptr<char16_t[]>> textChunks_;
    char16_t* textFree_ = nullptr;
    size_t textLeft_ = 0;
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

    EditMode mode_ = EditMode::None;
    std::vector<QVariant> buffer_;
    std::vector<char> dirty_;
    qsizetype curBeforeAdd_ = 0;
};

} // namespace data
