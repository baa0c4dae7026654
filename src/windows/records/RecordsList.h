// records window: the records it walks through, their list entries and the record shown (no widgets)
#pragma once

#include "data/DbError.h"
#include "data/Recordset.h"

#include <QAbstractListModel>
#include <QList>
#include <QPair>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace data {
class Connection;
}

// Owns rsAccounts. Entry i of the list (this model's row i) is always row i + 1 of the set, and the
// record shown is one of them or none. Everything that changes the record shown, the rows or their
// order goes through here and first runs the save hook, so whatever the user typed is stored in the
// record it was typed for before another record is shown.
class RecordsList : public QAbstractListModel {
    Q_OBJECT

public:
    explicit RecordsList(QObject* parent = nullptr);
    ~RecordsList() override;

    // Runs before the record shown changes and before the rows are read or ordered again.
    void setBeforeMove(std::function<void()> hook) { beforeMove_ = std::move(hook); }

    // rsAccounts; null before the first load.
    data::Recordset* set() const { return set_.get(); }
    bool isOpen() const;
    bool hasRecords() const;
    int count() const { return int(rows_.size()); }
    QString entry(int entry) const;
    int idAt(int entry) const;
    // The entry of record id, -1 when the set does not hold it.
    int entryOf(int id) const;
    // Goes up whenever the rows or their order change, so a search knows when its last result is stale.
    int generation() const { return generation_; }

    // Reads the records of table Notes anew, sorted by description, with the filter given (empty for
    // none), and fills the list from the same rows; no record is shown afterwards. Throws DbError, and
    // then keeps the set, the list and the record shown it had.
    void load(const data::Connection& connection, const QString& filter);

    int shownId() const { return shownId_; }
    int shownEntry() const { return shownEntry_; }
    QString shownDescription() const { return entry(shownEntry_); }
    // Makes the record of an entry current and shown. Throws DbError for an entry the list lacks.
    void show(int entry);
    // No record is shown any more.
    void showNone();
    // Makes the record shown current in the set; false when no record is shown.
    bool makeShownCurrent();
    // Writes columns of the record shown and updates it. A value a column cannot take is left out and
    // the rest are stored; the first failure is thrown afterwards. False when no record is shown.
    // Where another writer changed one of those columns since the record was read, the values given
    // still win, and the record as the file held it is kept as a new record, its description marked.
    // Where another writer deleted the record meanwhile, it is written again whole, with its ID, and
    // the values given over it.
    bool writeShown(const QList<QPair<QString, QVariant>>& values);
    // The descriptions of the records kept that way since the last call; they get their entries at the
    // next refill().
    QStringList takeKeptVersions();
    // The descriptions of the records written again that way since the last call.
    QStringList takeRestored();

    // Adds a record with its description and shows it; returns its ID. The list is filled again.
    // Under a filter the record also takes the values the filter asks for (the category or
    // subcategory the window was opened for), so it gets its entry and is shown.
    int addNew(const QString& description);
    // Gives record id a new description and fills the list again. The record shown stays shown while
    // the set still holds it, otherwise none is.
    void rename(int id, const QString& description);
    // Deletes record id and fills the list again; it is no longer shown.
    void remove(int id);
    // Orders the rows again (the filter applies anew) and fills the list from them; the record shown
    // stays shown while the set still holds it, otherwise none is.
    void refill();

    // The text of one column of an entry's record, read without moving the set; empty for an entry
    // the list lacks, a column the set lacks or a Null.
    QString text(int entry, const QString& column) const;
    // The values of one column, one per entry, in list order; the record shown stays current.
    QList<QVariant> column(const QString& name);

    // The first entry at or after `from` whose description holds text (any letter case); with wrap,
    // the search goes on from the first entry. -1 for none. An empty text matches every entry. The
    // record shown stays current.
    int find(const QString& text, int from, bool wrap);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    void beforeMove();
    void requireOpen() const;
    void moveTo(int id);
    // refill() without the save hook, for the operations that ran it before changing the rows (the
    // positions of the record shown may be stale by now).
    void reorder();
    void fillEntries();
    // The values set on the current row and its update; the first failure is returned, not thrown.
    // With reinsert, the row is written anew (it was deleted elsewhere) instead of updated.
    std::optional<data::DbError> writeCurrent(const QList<QPair<QString, QVariant>>& values,
                                              bool reinsert = false);
    // Makes set (when given) rsAccounts and rows its entries, in one reset of the model.
    void takeEntries(std::unique_ptr<data::Recordset> set, std::vector<data::Recordset::Bookmark> rows,
                     std::vector<int> ids);

    std::unique_ptr<data::Recordset> set_;
    // Each entry's row, whose description is read when the entry is: a long list costs no strings.
    std::vector<data::Recordset::Bookmark> rows_;
    std::vector<int> ids_;   // ID of each entry's record
    int descriptionAt_ = -1; // the description's column in set_
    int shownId_ = 0;
    int shownEntry_ = -1;
    int generation_ = 0;
    std::function<void()> beforeMove_;
    bool inBeforeMove_ = false;
    QStringList keptVersions_;
    QStringList restored_;
};
