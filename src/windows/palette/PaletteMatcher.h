// search palette: which records match the typed text, best first (no widgets)
#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <string>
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
    // Folded texts one after another as UTF-8, each ended by a zero byte: one search runs over all of
    // them at memory speed, instead of one call per record.
    struct Texts {
        std::string bytes;
        std::vector<quint32> start{0}; // text i is bytes[start[i], start[i + 1] - 1)
        void add(const QString& folded);
    };
    // Ranks every occurrence of query in texts, keeping each record's best (plus offset) in best_.
    void scan(const Texts& texts, const QByteArray& query, int offset);

    QList<PaletteRecord> records_;
    Texts descriptions_;
    Texts hosts_;
    std::vector<qint8> best_; // per record; -1 for no match
    std::vector<int> result_;
};
