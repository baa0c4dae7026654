/*
 * Keeps the Forms Fill information sets in a client-side keyset recordset over FrmFill, sorted by
 * pTitle and optionally filtered to one ALRecID, together with a title list read from it in row
 * order. The set on screen is tracked by its ID in shownId_, not by the cursor. Each operation on
 * it first calls makeShownCurrent to find that ID again, so a cursor moved by a search or a failed
 * step cannot send a write to another row. Every change to the rows or their order ends in refill,
 * which sorts again, rereads the titles and puts the cursor back on the shown set. write sends
 * only the values that differ and settles rows that another writer changed or deleted.
 */
#include "windows/formsfill/InfoSets.h"

#include "data/ChangedElsewhere.h"
#include "data/DbError.h"

using data::DbError;
using data::Recordset;

namespace {

const QString Source = QStringLiteral("Select * from FrmFill");
const QString TitleSort = QStringLiteral("pTitle");

// Find criterion for one set; for example, 7 gives "ID=7".
QString idCriterion(int id) {
    return QStringLiteral("ID=") + QString::number(id);
}

// Null and a zero-length text are both an empty box, but only the same value needs no write.
bool sameValue(const QVariant& stored, const QVariant& wanted) {
    // Null matches only Null, so Null against "" counts as a difference and is written. Other
    // values compare as text, so 5 and "5" count as the same value.
    if (stored.isNull() || wanted.isNull())
        return stored.isNull() == wanted.isNull();
    return stored.toString() == wanted.toString();
}

} // namespace

void InfoSets::open(const data::Connection& cn, std::optional<int> linkedTo) {
    close();
    auto rs = std::make_unique<Recordset>();
    rs->setCursorLocation(Recordset::adUseClient);
    rs->Open(Source, cn, Recordset::adOpenKeyset, Recordset::adLockOptimistic, Recordset::adCmdUnknown);
    rs->setSort(TitleSort);
    if (linkedTo)
        rs->setFilter(QStringLiteral("ALRecID=") + QString::number(*linkedTo));
    // rs_ and linkedTo_ are set only after Open succeeds. close() has already cleared the old
    // state, so an Open that throws leaves the object closed.
    rs_ = std::move(rs);
    linkedTo_ = linkedTo;
    // Entry 0 is the first set by title. An empty result leaves shownId_ at 0.
    refill();
    if (count() > 0)
        select(0);
}

void InfoSets::reopen(const data::Connection& cn) {
    // Saved before open, because open calls close, which resets shownId_ to 0.
    const int shown = shownId_;
    open(cn, linkedTo_);
    // Walks the entries until the old ID turns up; select then sets shownId_, which ends the loop.
    // When the set is gone, the loop runs to the end and the first set chosen by open stays shown,
    // with the cursor left on the last row.
    for (int entry = 0; entry < count() && shownId_ != shown; ++entry) {
        rs_->setAbsolutePosition(entry + 1);
        if (currentId() == shown)
            select(entry);
    }
}

void InfoSets::close() {
    rs_.reset();
    titles_.clear();
    linkedTo_.reset();
    shownId_ = 0;
}

bool InfoSets::isOpen() const {
    return rs_ && rs_->State() == Recordset::adStateOpen;
}

int InfoSets::count() const {
    return isOpen() ? rs_->RecordCount() : 0;
}

int InfoSets::currentId() const {
    // AbsolutePosition counts from 1; a value of 0 or less means the cursor is on no row, which is
    // reported as ID 0.
    if (!isOpen() || rs_->AbsolutePosition() <= 0)
        return 0;
    return rs_->Fields(IdColumn).Value().toInt();
}

void InfoSets::showCurrent() {
    shownId_ = currentId();
}

int InfoSets::shownEntry() const {
    if (shownId_ == 0 || !isOpen())
        return -1;
    const int position = rs_->AbsolutePosition();
    // This method does not move the cursor, so -1 also results when the cursor has moved off the
    // shown set. makeShownCurrent brings it back.
    if (position > 0 && currentId() == shownId_)
        return position - 1;
    return -1;
}

void InfoSets::select(int entry) {
    if (!isOpen())
        throw DbError(DbError::Kind::Usage, data::ErrorText::ObjectClosed);
    // Entry n is row n + 1, so entry 0 sets AbsolutePosition to 1.
    rs_->setAbsolutePosition(entry + 1);
    showCurrent();
}

bool InfoSets::makeShownCurrent() {
    if (shownId_ == 0 || count() == 0)
        return false;
    // The cursor is already on the shown set, so no search is needed.
    if (currentId() == shownId_)
        return true;
    // Starting from the first row lets the search cover every row, whatever row the cursor was on.
    rs_->MoveFirst();
    rs_->Find(idCriterion(shownId_));
    if (rs_->AbsolutePosition() > 0)
        return true;
    // The set is no longer in the recordset (deleted, or filtered out), so from here on no set
    // counts as shown.
    shownId_ = 0;
    return false;
}

QVariant InfoSets::shownValue(int column) {
    if (!makeShownCurrent())
        return {};
    return rs_->Fields(column).Value();
}

bool InfoSets::setValues(const QList<QPair<int, QVariant>>& columns, QString* error) {
    bool changed = false;
    for (const auto& [column, value] : columns) {
        try {
            // Each column is tried on its own: a refused value is skipped and the loop goes on.
            data::Field field = rs_->Fields(column);
            if (sameValue(field.Value(), value))
                continue;
            field.setValue(value);
            changed = true;
        } catch (const DbError& e) {
            // error must not be null. The first description is kept and later ones are dropped.
            if (error->isEmpty())
                *error = e.description();
        }
    }
    return changed;
}

InfoSets::Saved InfoSets::write(const QList<QPair<int, QVariant>>& columns) {
    Saved saved;
    try {
        if (!makeShownCurrent())
            return saved;
        // The values the user changed: only these go over another writer's.
        QList<QPair<int, QVariant>> changed;
        // For example, the pairs {3:"A", 5:"B"} with column 3 already holding "A" leave only
        // {5:"B"}.
        for (const auto& [column, value] : columns)
            if (!sameValue(rs_->Fields(column).Value(), value))
                changed.append({column, value});
        // When nothing differs, or every value was refused, no Update is issued. saved then
        // carries only an error, if one was recorded.
        if (!setValues(changed, &saved.error))
            return saved;
        try {
            rs_->Update();
        } catch (const DbError& e) {
            if (e.kind() == DbError::Kind::Conflict) {
                // Both versions stay: the other writer's as a set of its own, with the user's changes
                // over it in the set shown.
                saved.keptAs = data::keepStoredCopy(*rs_, TitleColumn);
                setValues(changed, &saved.error);
                rs_->Update();
                // Only this path refills, because the kept copy added a row and a title.
                refill();
            } else if (e.kind() == DbError::Kind::RowGone) {
                // Deleted elsewhere while it was being changed here: the change brings the set back.
                setValues(changed, &saved.error);
                rs_->Reinsert();
                saved.restored = true;
            } else {
                // Other kinds go to the outer catch, which also catches a failure of the second
                // Update. Either way the description ends up in saved.error, so write does not let
                // a DbError escape.
                throw;
            }
        }
    } catch (const DbError& e) {
        saved.error = e.description();
    }
    return saved;
}

int InfoSets::add(const QString& title, std::optional<int> linkTo) {
    if (!isOpen())
        throw DbError(DbError::Kind::Usage, data::ErrorText::ObjectClosed);
    // AddNew opens a pending row. Any failure before the Update succeeds cancels it and then
    // rethrows.
    rs_->AddNew();
    try {
        rs_->Fields(TitleColumn).setValue(title);
        if (linkTo)
            rs_->Fields(LinkColumn).setValue(*linkTo);
        rs_->Update();
    } catch (const DbError&) {
        rs_->CancelUpdate();
        throw;
    }
    // The new row joined the end of the set; sorting puts it at its title's place.
    shownId_ = currentId();
    refill();
    return shownId_;
}

void InfoSets::removeShown() {
    if (!makeShownCurrent())
        return;
    rs_->Delete(Recordset::adAffectCurrent);
    // Cleared before refill, so refill does not search for the deleted ID.
    shownId_ = 0;
    refill();
    // Shows the first set by title, or none when the list is now empty.
    if (count() > 0)
        select(0);
}

void InfoSets::rename(const QString& title) {
    if (!makeShownCurrent())
        return;
    rs_->Fields(TitleColumn).setValue(title);
    rs_->Update();
    // refill moves the title to its new sorted place; shownId_ keeps the same set shown.
    refill();
}

void InfoSets::link(int recordId) {
    if (!makeShownCurrent())
        return;
    rs_->Fields(LinkColumn).setValue(recordId);
    rs_->Update();
}

int InfoSets::find(const QString& text, bool next) {
    if (count() == 0)
        return -1;
    // Wildcards on both sides make this a contains-search. Single quotes are doubled so the text
    // stays inside the quoted literal: O'Neil becomes '*O''Neil*'.
    QString pattern = QStringLiteral("*") + text + QStringLiteral("*");
    pattern.replace(QLatin1Char('\''), QStringLiteral("''"));
    const QString criterion = QStringLiteral("pTitle Like '") + pattern + QLatin1Char('\'');
    // Find Next starts after the set shown and goes round to the first set at the end, so the set
    // shown is found again when it is the only match.
    if (next && makeShownCurrent()) {
        rs_->MoveNext();
        rs_->Find(criterion);
        if (rs_->AbsolutePosition() > 0) {
            showCurrent();
            // Entries count from 0: AbsolutePosition 4 gives entry 3.
            return rs_->AbsolutePosition() - 1;
        }
    }
    rs_->MoveFirst();
    rs_->Find(criterion);
    if (rs_->AbsolutePosition() > 0) {
        showCurrent();
        return rs_->AbsolutePosition() - 1;
    }
    // With no match, the cursor goes back to the shown set, which stays shown.
    makeShownCurrent();
    return -1;
}

void InfoSets::refill() {
    titles_.clear();
    if (!isOpen())
        return;
    // The ID is held across the reread and written back before the cursor is moved onto it again.
    const int keep = shownId_;
    // Sorting again also applies the filter to rows added or changed since it was set.
    rs_->setSort(TitleSort);
    QStringList titles;
    titles.reserve(rs_->RecordCount());
    // The field is taken once and read after each move of the cursor, so each pass of the loop
    // yields that row's title.
    const data::Field title = rs_->Fields(TitleColumn);
    for (rs_->MoveFirst(); !rs_->Eof(); rs_->MoveNext())
        titles.append(title.Value().toString());
    titles_ = titles;
    shownId_ = keep;
    if (shownId_ != 0 && !makeShownCurrent())
        shownId_ = 0;
    // With no set shown, the cursor rests on the first row.
    if (shownId_ == 0 && count() > 0)
        rs_->MoveFirst();
}
