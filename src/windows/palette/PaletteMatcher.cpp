#include "windows/palette/PaletteMatcher.h"

#include "data/Connection.h"
#include "windows/records/RecordsList.h"

#include <array>
#include <cstring>

namespace {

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

void PaletteMatcher::Texts::add(const QString& folded) {
    bytes += folded.toStdString();
    bytes.push_back('\0');
    start.push_back(quint32(bytes.size()));
}

void PaletteMatcher::setRecords(QList<PaletteRecord> records) {
    records_ = std::move(records);
    descriptions_ = {};
    hosts_ = {};
    descriptions_.start.reserve(records_.size() + 1);
    hosts_.start.reserve(records_.size() + 1);
    for (const PaletteRecord& r : records_) {
        descriptions_.add(fold(r.description));
        hosts_.add(fold(hostOf(r.link)));
    }
    best_.assign(records_.size(), -1);
    result_.clear();
}

namespace {

// The code point that starts at p (UTF-8).
char32_t decode(const unsigned char* p) {
    const unsigned char b = p[0];
    if (b < 0x80)
        return b;
    if ((b & 0xe0) == 0xc0)
        return char32_t((b & 0x1f) << 6 | (p[1] & 0x3f));
    if ((b & 0xf0) == 0xe0)
        return char32_t((b & 0x0f) << 12 | (p[1] & 0x3f) << 6 | (p[2] & 0x3f));
    return char32_t((b & 0x07) << 18 | (p[1] & 0x3f) << 12 | (p[2] & 0x3f) << 6 | (p[3] & 0x3f));
}

bool isWord(char32_t c) {
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    return QChar::isLetterOrNumber(c);
}

// The code point that ends just before p, not going back past first.
char32_t decodeBefore(const unsigned char* first, const unsigned char* p) {
    const unsigned char* lead = p - 1;
    while (lead > first && (*lead & 0xc0) == 0x80)
        --lead;
    return decode(lead);
}

} // namespace

void PaletteMatcher::scan(const Texts& texts, const QByteArray& query, int offset) {
    const auto* all = reinterpret_cast<const unsigned char*>(texts.bytes.data());
    const size_t size = texts.bytes.size();
    const size_t length = size_t(query.size());
    const auto* q = reinterpret_cast<const unsigned char*>(query.constData());
    // A query that starts or ends with a blank or a sign is at a word's edge on that side anyway.
    const bool edgeFirst = !isWord(decode(q));
    const bool edgeLast = !isWord(decodeBefore(q, q + length));
    size_t record = 0;
    size_t from = 0;
    while (from + length <= size) {
        const void* hit = memmem(all + from, size - from, q, length);
        if (!hit)
            break;
        const size_t at = size_t(static_cast<const unsigned char*>(hit) - all);
        while (texts.start[record + 1] <= at)
            ++record;
        const size_t begin = texts.start[record];
        const size_t end = texts.start[record + 1] - 1; // the ending zero
        qint8& best = best_[record];
        // A record that already has a rank this text cannot better is passed over whole.
        if (best >= 0 && best <= offset) {
            from = end + 1;
            continue;
        }
        const bool starts = edgeFirst || at == begin || !isWord(decodeBefore(all + begin, all + at));
        const bool ends = edgeLast || at + length == end || !isWord(decode(all + at + length));
        const qint8 rank = qint8((starts ? (ends ? 0 : 1) : 2) + offset);
        if (best < 0 || rank < best)
            best = rank;
        // A whole word is as good as it gets: the rest of this text is passed over.
        from = rank == offset ? end + 1 : at + 1;
    }
}

const std::vector<int>& PaletteMatcher::match(const QString& text) {
    const QString folded = fold(QStringView(text).trimmed());
    result_.clear();
    const int count = int(records_.size());
    if (folded.isEmpty()) {
        result_.resize(count);
        for (int i = 0; i < count; ++i)
            result_[i] = i;
        return result_;
    }
    const QByteArray query = folded.toUtf8();
    std::fill(best_.begin(), best_.end(), qint8(-1));
    // Description ranks 0..2, host ranks 3..5; within a rank the records keep their order.
    scan(descriptions_, query, 0);
    scan(hosts_, query, 3);
    std::array<int, 7> first{};
    for (qint8 rank : best_)
        if (rank >= 0)
            ++first[rank + 1];
    for (int r = 1; r < 7; ++r)
        first[r] += first[r - 1];
    result_.resize(first[6]);
    for (int i = 0; i < count; ++i)
        if (best_[i] >= 0)
            result_[first[best_[i]]++] = i;
    return result_;
}
