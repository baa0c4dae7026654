#include "windows/palette/PaletteMatcher.h"

#include "data/Connection.h"
#include "windows/records/RecordsList.h"

#include <array>

namespace {

bool isWordChar(QChar c) {
    return c.isLetterOrNumber();
}

bool listed(const QString& category) {
    return category == QLatin1String("Accounts") || category == QLatin1String("Links") ||
           category == QLatin1String("Shortcuts") || category == QLatin1String("Notes");
}

} // namespace

QList<PaletteRecord> PaletteMatcher::read(const data::Connection& connection) {
    RecordsList list;
    list.load(connection, {});
    const QList<QVariant> categories = list.column(QStringLiteral("Category"));
    const QList<QVariant> links = list.column(QStringLiteral("Link"));
    QList<PaletteRecord> records;
    records.reserve(list.count());
    for (int i = 0; i < list.count(); ++i) {
        const QString category = categories.value(i).toString();
        if (!listed(category))
            continue;
        records.append({list.idAt(i), list.entry(i), category, links.value(i).toString()});
    }
    return records;
}

QString PaletteMatcher::fold(QStringView text) {
    bool ascii = true;
    for (QChar c : text) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return text.toString().toLower();
    const QString unfolded = text.toString().normalized(QString::NormalizationForm_KD);
    QString bare;
    bare.reserve(unfolded.size());
    for (QChar c : unfolded)
        if (!c.isMark())
            bare.append(c);
    return bare.toCaseFolded();
}

QString PaletteMatcher::hostOf(const QString& link) {
    QStringView rest = QStringView(link).trimmed();
    const qsizetype scheme = rest.indexOf(QLatin1String("://"));
    if (scheme > 0) {
        rest = rest.mid(scheme + 3);
    } else {
        // Without a scheme only a name that looks like a host counts: "www.example.com/login".
        if (rest.startsWith(QLatin1Char('/')) || rest.startsWith(QLatin1Char('\\')) ||
            rest.contains(QLatin1Char(':')))
            return {};
    }
    qsizetype end = 0;
    while (end < rest.size() && !QStringView(u"/?#\\").contains(rest.at(end)))
        ++end;
    QStringView authority = rest.left(end);
    const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
    if (at >= 0)
        authority = authority.mid(at + 1);
    if (authority.startsWith(QLatin1Char('['))) {
        const qsizetype close = authority.indexOf(QLatin1Char(']'));
        return close > 0 ? authority.mid(1, close - 1).toString() : QString();
    }
    const qsizetype colon = authority.indexOf(QLatin1Char(':'));
    if (colon >= 0)
        authority = authority.left(colon);
    if (scheme <= 0 && !authority.contains(QLatin1Char('.')))
        return {};
    return authority.toString();
}

void PaletteMatcher::setRecords(QList<PaletteRecord> records) {
    records_ = std::move(records);
    descriptions_.clear();
    hosts_.clear();
    descriptions_.reserve(records_.size());
    hosts_.reserve(records_.size());
    for (const PaletteRecord& r : records_) {
        descriptions_.push_back(fold(r.description));
        hosts_.push_back(fold(hostOf(r.link)));
    }
    lastQuery_.clear();
    lastHits_.clear();
    result_.clear();
}

int PaletteMatcher::rank(const QString& text, const QString& query) {
    int best = -1;
    qsizetype from = 0;
    const qsizetype length = query.size();
    for (;;) {
        const qsizetype at = text.indexOf(query, from);
        if (at < 0)
            break;
        const bool starts = at == 0 || !isWordChar(text.at(at - 1)) || !isWordChar(query.front());
        const bool ends =
            at + length == text.size() || !isWordChar(text.at(at + length)) || !isWordChar(query.back());
        const int r = starts ? (ends ? 0 : 1) : 2;
        if (best < 0 || r < best)
            best = r;
        if (best == 0)
            break;
        from = at + 1;
    }
    return best;
}

const std::vector<int>& PaletteMatcher::match(const QString& text) {
    const QString query = fold(QStringView(text).trimmed());
    result_.clear();
    if (query.isEmpty()) {
        lastQuery_.clear();
        lastHits_.clear();
        result_.reserve(records_.size());
        for (int i = 0; i < int(records_.size()); ++i)
            result_.push_back(i);
        return result_;
    }
    // What matches the longer text matches the shorter one it starts with.
    const bool narrowing = !lastQuery_.isEmpty() && query.startsWith(lastQuery_);
    std::vector<int> all;
    if (!narrowing) {
        all.resize(records_.size());
        for (int i = 0; i < int(records_.size()); ++i)
            all[i] = i;
    }
    const std::vector<int>& candidates = narrowing ? lastHits_ : all;

    // Description ranks 0..2, host ranks 3..5; within a rank the records keep their order.
    std::array<std::vector<int>, 6> ranks;
    std::vector<int> hits;
    hits.reserve(candidates.size());
    for (int i : candidates) {
        int r = rank(descriptions_[i], query);
        if (r < 0) {
            r = rank(hosts_[i], query);
            if (r >= 0)
                r += 3;
        }
        if (r < 0)
            continue;
        ranks[r].push_back(i);
        hits.push_back(i);
    }
    for (const std::vector<int>& bucket : ranks)
        result_.insert(result_.end(), bucket.begin(), bucket.end());
    lastQuery_ = query;
    lastHits_ = std::move(hits);
    return result_;
}
