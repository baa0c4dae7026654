/*
 * Lists the descriptions of the Notes table as a Qt list model and keeps the record shown in step
 * with the recordset. Entry i stands for rows_[i] and ids_[i] and lies at absolute position i + 1
 * of set_. load builds a new recordset; addNew, rename and remove call reorder, which sorts again,
 * refills the entries and finds the record shown by its id. beforeMove_ runs before any move away
 * from the record shown, and generation_ grows with each reload or reordering, so callers can tell
 * when entry numbers may have changed. writeShown keeps a change when another writer changed or
 * deleted the row meanwhile.
 */
#include "windows/records/RecordsList.h"

#include "data/ChangedElsewhere.h"
#include "data/Connection.h"
#include "data/Criteria.h"
#include "data/DbError.h"
#include "windows/records/Quoted.h"

#include <QScopedValueRollback>
#include <optional>
#include <utility>

using data::DbError;
using data::Recordset;

namespace {

const QString NotesSource = QStringLiteral("Select * from Notes");
const QString DescriptionColumn = QStringLiteral("Description");
const QString IdColumn = QStringLiteral("ID");

} // namespace

RecordsList::RecordsList(QObject* parent) : QAbstractListModel(parent) {}

RecordsList::~RecordsList() = default;

bool RecordsList::isOpen() const {
    return set_ && set_->State() == Recordset::adStateOpen;
}

bool RecordsList::hasRecords() const {
    return isOpen() && !rows_.empty();
}

// Reads through the row's bookmark, so the current row does not move.
QString RecordsList::entry(int entry) const {
    if (!set_ || entry < 0 || entry >= count())
        return {};
    return set_->textAt(rows_[size_t(entry)], descriptionAt_);
}

// Columns are matched in any case; an unknown column gives an empty text.
QString RecordsList::text(int entry, const QString& column) const {
    if (!set_ || entry < 0 || entry >= count())
        return {};
    const QList<data::Column>& columns = set_->columns();
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(column, Qt::CaseInsensitive) == 0)
            return set_->textAt(rows_[size_t(entry)], i);
    return {};
}

// Out of range gives 0, the id that entryOf and the shown record treat as none.
int RecordsList::idAt(int entry) const {
    return entry >= 0 && entry < int(ids_.size()) ? ids_[entry] : 0;
}

int RecordsList::entryOf(int id) const {
    if (id == 0)
        return -1;
    for (int i = 0; i < int(ids_.size()); ++i)
        if (ids_[i] == id)
            return i;
    return -1;
}

void RecordsList::beforeMove() {
    if (!beforeMove_ || inBeforeMove_)
        return;
    // Stops the callback from starting itself again; the flag is reset even when the callback
    // throws.
    const QScopedValueRollback<bool> busy(inBeforeMove_, true);
    beforeMove_();
}

void RecordsList::requireOpen() const {
    if (!isOpen())
        throw DbError(DbError::Kind::Usage, data::ErrorText::ObjectClosed);
}

void RecordsList::load(const data::Connection& connection, const QString& filter) {
    beforeMove();
    // Built aside and taken over whole: a failure leaves the list and the set as they were.
    auto set = std::make_unique<Recordset>();
    set->setCursorLocation(Recordset::adUseClient);
    set->Open(NotesSource, connection, Recordset::adOpenKeyset, Recordset::adLockOptimistic,
              Recordset::adCmdUnknown);
    // Sorting comes before filtering; a filter of 0 is set first, then the one asked for, if any.
    set->setSort(DescriptionColumn);
    set->setFilter(0);
    if (!filter.isEmpty())
        set->setFilter(filter);
    std::vector<Recordset::Bookmark> rows;
    std::vector<int> ids;
    // A record without a description still gets its (empty) entry, so entries and rows stay in step.
    if (set->RecordCount() > 0)
        set->readBookmarks(IdColumn, &rows, &ids);
    // A new set shows no record, and the rise in generation_ tells a running search to start over.
    shownId_ = 0;
    shownEntry_ = -1;
    ++generation_;
    takeEntries(std::move(set), std::move(rows), std::move(ids));
}

void RecordsList::fillEntries() {
    std::vector<Recordset::Bookmark> rows;
    std::vector<int> ids;
    if (isOpen() && set_->RecordCount() > 0)
        set_->readBookmarks(IdColumn, &rows, &ids);
    takeEntries(nullptr, std::move(rows), std::move(ids));
}

void RecordsList::takeEntries(std::unique_ptr<Recordset> set, std::vector<Recordset::Bookmark> rows,
                              std::vector<int> ids) {
    // An empty list that stays empty is left alone: the box keeps the text it shows.
    const bool reset = !rows.empty() || !rows_.empty();
    // One reset for the whole list: no signal per entry, and no entry is read from a set it is not of.
    if (reset)
        beginResetModel();
    // A null set keeps the current one, as fillEntries passes; a new set has its description
    // column looked up once.
    if (set) {
        set_ = std::move(set);
        const QList<data::Column>& columns = set_->columns();
        descriptionAt_ = -1;
        for (int i = 0; i < columns.size() && descriptionAt_ < 0; ++i)
            if (columns[i].name.compare(DescriptionColumn, Qt::CaseInsensitive) == 0)
                descriptionAt_ = i;
    }
    rows_ = std::move(rows);
    ids_ = std::move(ids);
    if (reset)
        endResetModel();
}

void RecordsList::refill() {
    if (!isOpen())
        return;
    beforeMove();
    reorder();
}

// After the re-sort the record shown is found by id: gone, it is shown no more; still there, the
// current row moves back to it.
void RecordsList::reorder() {
    ++generation_;
    set_->setSort(DescriptionColumn);
    fillEntries();
    shownEntry_ = entryOf(shownId_);
    if (shownEntry_ < 0)
        shownId_ = 0;
    else
        set_->setAbsolutePosition(shownEntry_ + 1);
}

void RecordsList::show(int entry) {
    requireOpen();
    if (entry < 0 || entry >= count())
        throw DbError(DbError::Kind::Usage, data::ErrorText::OutOfRange);
    beforeMove();
    // Absolute positions count from 1, so entry 0 is position 1.
    set_->setAbsolutePosition(entry + 1);
    shownEntry_ = entry;
    shownId_ = ids_[entry];
}

void RecordsList::showNone() {
    beforeMove();
    shownId_ = 0;
    shownEntry_ = -1;
}

bool RecordsList::makeShownCurrent() {
    if (shownId_ == 0 || !hasRecords())
        return false;
    // Moves only when the current row is not already the shown one.
    if (set_->AbsolutePosition() != shownEntry_ + 1)
        set_->setAbsolutePosition(shownEntry_ + 1);
    return true;
}

bool RecordsList::writeShown(const QList<QPair<QString, QVariant>>& values) {
    if (!makeShownCurrent())
        return false;
    // The values the user changed: only these go over another writer's.
    QList<QPair<QString, QVariant>> changed;
    for (const auto& [column, value] : values) {
        try {
            const data::Field field = set_->Fields(column);
            // A Null value against an empty field, or a value equal to the stored one, is not a
            // change; a column that cannot be read is kept so the second write names it.
            if (!(value.isNull() && field.ActualSize() == 0) && value != field.Value())
                changed.append({column, value});
        } catch (const DbError&) {
            changed.append({column, value}); // refused again below, and named
        }
    }
    // A conflict keeps the other writer's row as a record of its own, then writes only the user's
    // changes, so the other writer's values in untouched columns stay.
    std::optional<DbError> failure = writeCurrent(values);
    if (failure && failure->kind() == DbError::Kind::Conflict) {
        // Both versions stay: the other writer's as a record of its own, with the user's changes over
        // it in the record shown.
        keptVersions_.append(data::keepStoredCopy(*set_, descriptionAt_));
        failure = writeCurrent(changed);
    } else if (failure && failure->kind() == DbError::Kind::RowGone) {
        // Deleted elsewhere while it was being changed here: the change brings the record back.
        failure = writeCurrent(values, true);
        if (!failure)
            restored_.append(shownDescription());
    }
    if (failure)
        throw *failure;
    return true;
}

std::optional<DbError> RecordsList::writeCurrent(const QList<QPair<QString, QVariant>>& values,
                                                 bool reinsert) {
    // Every field is tried even after one fails; only the first field error is kept.
    std::optional<DbError> failure;
    for (const auto& [column, value] : values) {
        try {
            data::Field field = set_->Fields(column);
            // An empty box stands for Null and for an empty text alike: neither replaces the other.
            if (value.isNull() && field.Value().typeId() == QMetaType::QString && field.ActualSize() == 0)
                continue;
            field.setValue(value);
        } catch (const DbError& e) {
            if (!failure)
                failure = e;
        }
    }
    try {
        if (reinsert)
            set_->Reinsert();
        else
            set_->Update();
    } catch (const DbError& e) {
        // A conflict or a deleted row from the update replaces an earlier field error, since
        // writeShown chooses its remedy by these kinds.
        if (!failure || e.kind() == DbError::Kind::Conflict || e.kind() == DbError::Kind::RowGone)
            failure = e;
    }
    return failure;
}

QStringList RecordsList::takeKeptVersions() {
    // The list is handed over and emptied, so each name is reported once.
    return std::exchange(keptVersions_, {});
}

QStringList RecordsList::takeRestored() {
    return std::exchange(restored_, {});
}

// Moves the current row to the record with this id; an id not in the list throws.
void RecordsList::moveTo(int id) {
    const int entry = entryOf(id);
    if (entry < 0)
        throw DbError(DbError::Kind::Usage, data::ErrorText::NoCurrentRecord);
    set_->setAbsolutePosition(entry + 1);
}

int RecordsList::addNew(const QString& description) {
    requireOpen();
    beforeMove();
    // Read before the row is added: a filter that cannot be read presets nothing.
    QList<data::Condition> preset;
    // Equality conditions of the current filter are written into the new row so it passes the
    // filter and appears in the list; a number condition is stored as a double.
    try {
        if (!set_->Filter().isEmpty())
            preset = data::Criteria::parse(set_->Filter()).conditions();
    } catch (const DbError&) {
    }
    set_->AddNew();
    try {
        set_->Fields(DescriptionColumn).setValue(description);
        for (const data::Condition& c : std::as_const(preset))
            if (c.op == data::Condition::Op::Equal)
                set_->Fields(c.column).setValue(c.number ? QVariant(c.text.toDouble()) : QVariant(c.text));
        set_->Update();
    } catch (const DbError&) {
        // Dropping the half-made row leaves the set as before the add.
        set_->CancelUpdate();
        throw;
    }
    // The id is read after Update, and reorder then finds the new record by it and shows it.
    const int id = set_->Fields(IdColumn).Value().toInt();
    shownId_ = id;
    reorder();
    return id;
}

void RecordsList::rename(int id, const QString& description) {
    requireOpen();
    beforeMove();
    moveTo(id);
    set_->Fields(DescriptionColumn).setValue(description);
    try {
        set_->Update();
    } catch (const DbError&) {
        // A failed rename moves the current row back to the record shown before rethrowing.
        makeShownCurrent();
        throw;
    }
    reorder();
}

void RecordsList::remove(int id) {
    requireOpen();
    beforeMove();
    moveTo(id);
    set_->Delete(Recordset::adAffectCurrent);
    // Removing the record shown leaves none shown.
    if (id == shownId_)
        shownId_ = 0;
    reorder();
}

QList<QVariant> RecordsList::column(const QString& name) {
    QList<QVariant> values;
    if (!hasRecords())
        return values;
    values.reserve(count());
    // The current row is put back after the walk; a position of 0 or less means none, and the
    // first row becomes current.
    const int at = set_->AbsolutePosition();
    const data::Field field = set_->Fields(name);
    set_->MoveFirst();
    while (!set_->Eof()) {
        values.append(field.Value());
        set_->MoveNext();
    }
    if (at > 0)
        set_->setAbsolutePosition(at);
    else
        set_->MoveFirst();
    return values;
}

int RecordsList::find(const QString& text, int from, bool wrap) {
    if (!hasRecords())
        return -1;
    // With 5 entries, from 5 and wrap give 0; from 5 without wrap gives -1.
    from = qMax(from, 0);
    // Every record holds the empty text, also one whose description is empty.
    if (text.isEmpty())
        return from < count() ? from : (wrap ? 0 : -1);
    const QString criterion =
        QStringLiteral("Description Like ") + quoted(QLatin1Char('*') + text + QLatin1Char('*'));
    int found = -1;
    const auto search = [&](int start) {
        try {
            // The search runs forward from entry start; a position of 0 or less after Find counts
            // as no match.
            set_->setAbsolutePosition(start + 1);
            set_->Find(criterion);
            const int position = set_->AbsolutePosition();
            if (position > 0)
                found = position - 1;
        } catch (const DbError&) {
        }
    };
    if (from < count())
        search(from);
    // A second pass from the top only with wrap and a start past 0, since a start at 0 already
    // covered every row.
    if (found < 0 && wrap && from > 0)
        search(0);
    try {
        // Find moved the current row, so it goes back to the record shown, errors ignored.
        makeShownCurrent();
    } catch (const DbError&) {
    }
    return found;
}

int RecordsList::rowCount(const QModelIndex& parent) const {
    // A flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : count();
}

QVariant RecordsList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return entry(index.row());
}
