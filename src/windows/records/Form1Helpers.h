// records window: names and small steps its parts share (included by the window's own files only)
#pragma once

#include "data/DbError.h"
#include "windows/records/Quoted.h"

#include <QComboBox>
#include <QString>

namespace form1 {

inline const QString Accounts = QStringLiteral("Accounts");
inline const QString Links = QStringLiteral("Links");
inline const QString Shortcuts = QStringLiteral("Shortcuts");
inline const QString Notes = QStringLiteral("Notes");
inline const QString SubCategorySource = QStringLiteral("Select * from SubCategory");
inline const QString DescriptionColumn = QStringLiteral("Description");

// Runs one step whose failure is passed over, as the list fills do.
template <class F> void skipping(F&& step) {
    try {
        step();
    } catch (const data::DbError&) {
    }
}

// The box shows text; the list entry that reads the same is selected, so leaving the box does not
// count as a new choice.
inline void setComboText(QComboBox* combo, const QString& text) {
    combo->setCurrentIndex(
        text.isEmpty() ? -1 : combo->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive));
    if (combo->isEditable())
        combo->setEditText(text);
}

} // namespace form1
