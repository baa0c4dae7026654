// The description a record's other version is kept under when two writers changed it: the save that
// found the record changed meanwhile, and the merge of two copies of the file.
#pragma once

#include <QDateTime>
#include <QString>

namespace data {

class Recordset;

// "<description> (changed elsewhere yyyy-MM-dd HH:mm)" in local time, the description cut so that the
// whole fits limit characters.
QString changedElsewhere(const QString& description, const QDateTime& when, int limit);

// The current row of rs as the file holds it now, added as a row of its own with column labelColumn
// marked as above; the row stays current, an edit under way is dropped. Returns the marked label.
// Throws DbError (RowGone when the row is no longer in the file); nothing is added then.
QString keepStoredCopy(Recordset& rs, int labelColumn);

} // namespace data
