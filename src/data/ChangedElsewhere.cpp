/*
 * Keeps the other version of a record that two writers changed. changedElsewhere marks a label
 * with the time of the clash. keepStoredCopy reloads the current row as the file holds it, adds it
 * as a new row under that marked label, and puts the cursor back where it was.
 */
#include "data/ChangedElsewhere.h"

#include "data/DbError.h"
#include "data/Recordset.h"

#include <QList>
#include <QPair>
#include <QVariant>

namespace data {

QString changedElsewhere(const QString& description, const QDateTime& when, int limit) {
    const QString suffix = QStringLiteral(" (changed elsewhere %1)")
                               .arg(when.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    // The suffix is 37 characters, so a limit of 50 keeps the first 13 of the description; a limit
    // under 37 clamps to zero and drops the description entirely.
    return description.left(std::max<qsizetype>(0, limit - suffix.size())) + suffix;
}

QString keepStoredCopy(Recordset& rs, int labelColumn) {
    const int position = rs.AbsolutePosition();
    // Resync drops any edit under way, so the copy holds the file's values and not the user's.
    rs.Resync();
    QList<QPair<int, QVariant>> stored;
    const QList<Column>& columns = rs.columns();
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].type != ColumnType::AutoNumber)
            stored.append({i, rs.Fields(i).Value()});
    const Field label = rs.Fields(labelColumn);
    // The label column's defined size is the limit, so the marked label fits that column.
    const QString marked =
        changedElsewhere(label.Value().toString(), QDateTime::currentDateTime(), label.DefinedSize());
    rs.AddNew();
    try {
        for (const auto& [column, value] : std::as_const(stored))
            rs.Fields(column).setValue(value);
        rs.Fields(labelColumn).setValue(marked);
        rs.Update();
    } catch (const DbError&) {
        rs.CancelUpdate();
        rs.setAbsolutePosition(position);
        throw;
    }
    // The new row joined the end of the set, so the others kept their positions.
    rs.setAbsolutePosition(position);
    return marked;
}

} // namespace data
