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
    // Folded texts one after another as UTF-8, each between zero bytes: one search runs over all of
    // them at memory speed, instead of one call per record.
    struct Texts {
        // A zero byte before the first text too; Padding zero bytes after the last, so that a search
        // may read whole blocks.
        std::string bytes = std::string(1, '\0');
        std::vector<quint32> start{1}; // text i is bytes[start[i], start[i + 1] - 1)
        quint32 add(const QString& folded);
        void close();
        qsizetype count() const { return qsizetype(start.size()) - 1; }
    };
    // Ranks every occurrence of query in texts, keeping each text's best (plus offset) in best; texts
    // ranked at offset or better, or NoMatch, are not looked at. everyText: one pass over all the
    // bytes, else one search per text still in the running (cheaper when few are).
    static void scan(const Texts& texts, const QByteArray& query, int offset, bool everyText,
                     std::vector<qint8>& best);

    QList<PaletteRecord> records_;
    Texts descriptions_;
    // Each host once: many records share one, and its rank is found once per search.
    Texts hosts_;
    std::vector<quint32> hostOf_; // per record, its host in hosts_
    std::vector<qint8> best_;     // per record: its rank, NoMatch, or Pending while a search runs
    std::vector<qint8> hostBest_; // per host, while a search runs
    std::vector<int> result_;
    // The last folded text searched, and how many records matched it: a text that goes on from it can
    // only match those again. Empty when the last search listed everything.
    QByteArray last_;
    qsizetype lastCount_ = 0;
};
