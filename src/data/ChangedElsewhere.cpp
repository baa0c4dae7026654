#include "data/ChangedElsewhere.h"

namespace data {

QString changedElsewhere(const QString& description, const QDateTime& when, int limit) {
    const QString suffix = QStringLiteral(" (changed elsewhere %1)")
                               .arg(when.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    return description.left(std::max<qsizetype>(0, limit - suffix.size())) + suffix;
}

} // namespace data
