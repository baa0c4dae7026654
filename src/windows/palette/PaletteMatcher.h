// search palette: which records match the typed text, best first (no widgets)
#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <vector>

namespace data {
class Connection;
}

// One record as the palette lists it.
struct PaletteRecord {
    int id = 0;
    QString description;
    QString category;
    QString link;
};

// Matches typed text against the records' descriptions, then their links' hosts, ignoring letter
// case and accents. Best first: a whole word, then the start of a word, then inside a word; the
// description before the host; ties keep the order the records were given in (the records window's).
// Typing on from the last text searches only the last matches, so a keystroke stays cheap.
class PaletteMatcher {
public:
    // The records the palette lists: Accounts, Links, Shortcuts and Notes, in the records window's order.
    static QList<PaletteRecord> read(const data::Connection& connection);

    void setRecords(QList<PaletteRecord> records);
    const QList<PaletteRecord>& records() const { return records_; }

    // Indexes into records() of the matches of text, best first; every record for a blank text.
    const std::vector<int>& match(const QString& text);

    // Lower case, no accents, compatibility forms unfolded: "Ça" and "ca" compare equal.
    static QString fold(QStringView text);
    // The host of a link ("https://user@mail.example.com:8080/x" -> "mail.example.com"); empty when
    // the link names no host (a file, a program).
    static QString hostOf(const QString& link);

private:
    // 0 whole word, 1 start of a word, 2 inside a word; -1 for no match.
    static int rank(const QString& text, const QString& query);

    QList<PaletteRecord> records_;
    std::vector<QString> descriptions_; // folded
    std::vector<QString> hosts_;        // folded
    QString lastQuery_;
    std::vector<int> lastHits_; // every record that matched lastQuery_, in record order
    std::vector<int> result_;
};
