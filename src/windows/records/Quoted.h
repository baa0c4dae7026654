// records window: a value put into a filter or find text
#pragma once

#include <QString>

// The value between apostrophes, its own apostrophes doubled, so "O'Brien" is looked for as written.
inline QString quoted(QString value) {
    value.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + value + QLatin1Char('\'');
}
