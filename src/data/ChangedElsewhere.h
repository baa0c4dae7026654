// The description a record's other version is kept under when two writers changed it: the save that
// found the record changed meanwhile, and the merge of two copies of the file.
#pragma once

#include <QDateTime>
#include <QString>

namespace data {

// "<description> (changed elsewhere yyyy-MM-dd HH:mm)" in local time, the description cut so that the
// whole fits limit characters.
QString changedElsewhere(const QString& description, const QDateTime& when, int limit);

} // namespace data
