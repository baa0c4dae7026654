#include "windows/palette/PaletteMatcher.h"

#include "data/Connection.h"
#include "windows/records/RecordsList.h"

#include <QHash>
#include <array>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr qint8 NoMatch = -1;
constexpr qint8 Pending = 127; // still a candidate, no occurrence seen yet: worse than any rank
constexpr size_t Padding = 32;

// The category as one of four shared texts, or null when the palette does not list it: 100,000
// records then hold no copy of their category each.
QString listed(const QString& category) {
    static const QString categories[] = {QStringLiteral("Accounts"), QStringLiteral("Links"),
                                         QStringLiteral("Shortcuts"), QStringLiteral("Notes")};
    for (const QString& c : categories)
        if (category == c)
            return c;
    return {};
}

} // namespace

QList<PaletteRecord> PaletteMatcher::read(const data::Connection& connection) {
    RecordsList list;
    list.load(connection, {});
    QList<PaletteRecord> records;
    records.reserve(list.count());
    for (int i = 0; i < list.count(); ++i) {
        const QString category = listed(list.text(i, QStringLiteral("Category")));
        if (category.isNull())
            continue;
        records.append({list.idAt(i), list.entry(i), category, list.text(i, QStringLiteral("Link"))});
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

quint32 PaletteMatcher::Texts::add(const QString& folded) {
    bytes += folded.toStdString();
    bytes.push_back('\0');
    start.push_back(quint32(bytes.size()));
    return quint32(start.size() - 2);
}

void PaletteMatcher::Texts::close() {
    bytes.append(Padding, '\0');
    bytes.shrink_to_fit();
    start.shrink_to_fit();
}

void PaletteMatcher::setRecords(QList<PaletteRecord> records) {
    records_ = std::move(records);
    descriptions_ = {};
    hosts_ = {};
    hostOf_ = {};
    descriptions_.start.reserve(records_.size() + 1);
    hostOf_.reserve(records_.size());
    QHash<QString, quint32> hosts;
    for (const PaletteRecord& r : records_) {
        descriptions_.add(fold(r.description));
        const QString host = hostOf(r.link);
        auto known = hosts.constFind(host);
        if (known == hosts.cend())
            known = hosts.insert(host, hosts_.add(fold(host)));
        hostOf_.push_back(*known);
    }
    descriptions_.close();
    hosts_.close();
    // Hidden, the palette drops its records: nothing of a long list stays behind.
    best_.assign(records_.size(), NoMatch);
    best_.shrink_to_fit();
    hostBest_.assign(hosts_.count(), NoMatch);
    hostBest_.shrink_to_fit();
    result_ = {};
    last_.clear();
    lastCount_ = 0;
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

// Which ASCII bytes are letters or digits.
constexpr std::array<bool, 128> AsciiWord = [] {
    std::array<bool, 128> word{};
    for (int c = 0; c < 128; ++c)
        word[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    return word;
}();

// Whether the code point at p, or the one ending just before p, is part of a word; the zero byte
// between texts is not. Plain ASCII is looked up, the rest decoded.
inline bool wordAt(const unsigned char* p) {
    return *p < 0x80 ? AsciiWord[*p] : isWord(decode(p));
}
inline bool wordBefore(const unsigned char* first, const unsigned char* p) {
    return p[-1] < 0x80 ? AsciiWord[p[-1]] : isWord(decodeBefore(first, p));
}

// Calls hit(at) for each occurrence of q (length n) that starts in s[from, stop); hit returns where
// the search goes on. Reads up to Padding bytes past stop + n - 1. Thirty-two places are tried at once
// on their first and last byte; only those that pass both are compared whole.
template <typename Hit>
void forEachOccurrence(const unsigned char* s, size_t from, size_t stop, const unsigned char* q, size_t n,
                       Hit&& hit) {
#ifdef __SSE2__
    const __m128i first = _mm_set1_epi8(char(q[0]));
    const __m128i last = _mm_set1_epi8(char(q[n - 1]));
    const auto candidates = [&](size_t at) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at + n - 1));
        return unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
    };
    size_t block = from;
    while (block < stop) {
        quint64 mask = candidates(block) | quint64(candidates(block + 16)) << 16;
        if (stop - block < 32)
            mask &= (quint64(1) << (stop - block)) - 1;
        while (mask) {
            const size_t at = block + size_t(__builtin_ctzll(mask));
            mask &= mask - 1;
            if (at < from || (n > 2 && std::memcmp(s + at + 1, q + 1, n - 2) != 0))
                continue;
            from = hit(at);
        }
        block = std::max(block + 32, from);
    }
#else
    while (from < stop) {
        const void* found = memmem(s + from, stop + n - 1 - from, q, n);
        if (!found)
            return;
        from = hit(size_t(static_cast<const unsigned char*>(found) - s));
    }
#endif
}

} // namespace

void PaletteMatcher::scan(const Texts& texts, const QByteArray& query, int offset, bool everyText,
                          std::vector<qint8>& best) {
    const auto* all = reinterpret_cast<const unsigned char*>(texts.bytes.data());
    const size_t length = size_t(query.size());
    const auto* q = reinterpret_cast<const unsigned char*>(query.constData());
    // A query that starts or ends with a blank or a sign is at a word's edge on that side anyway.
    const bool edgeFirst = !isWord(decode(q));
    const bool edgeLast = !isWord(decodeBefore(q, q + length));
    const auto rank = [&](size_t at) {
        const bool starts = edgeFirst || !wordBefore(all, all + at);
        const bool ends = edgeLast || !wordAt(all + at + length);
        return qint8((starts ? (ends ? 0 : 1) : 2) + offset);
    };
    const size_t count = best.size();
    if (everyText) {
        const size_t size = texts.start[count];
        if (size < texts.start[0] + length)
            return;
        size_t text = 0;
        forEachOccurrence(all, texts.start[0], size - length + 1, q, length, [&](size_t at) {
            while (texts.start[text + 1] <= at)
                ++text;
            const size_t next = texts.start[text + 1]; // past the ending zero
            qint8& b = best[text];
            // A text that already has a rank this one cannot better is passed over whole.
            if (b <= offset)
                return next;
            const qint8 r = rank(at);
            if (r < b)
                b = r;
            // A whole word is as good as it gets: the rest of this text is passed over.
            return r == offset ? next : at + 1;
        });
        return;
    }
    for (size_t text = 0; text < count; ++text) {
        qint8& b = best[text];
        if (b <= offset)
            continue;
        const size_t begin = texts.start[text];
        const size_t end = texts.start[text + 1] - 1;
        if (end - begin < length)
            continue;
        forEachOccurrence(all, begin, end - length + 1, q, length, [&](size_t at) {
            const qint8 r = rank(at);
            if (r < b)
                b = r;
            return r == offset ? end : at + 1;
        });
    }
}

const std::vector<int>& PaletteMatcher::match(const QString& text) {
    const QString folded = fold(QStringView(text).trimmed());
    result_.clear();
    const int count = int(records_.size());
    if (folded.isEmpty()) {
        last_.clear();
        result_.resize(count);
        for (int i = 0; i < count; ++i)
            result_[i] = i;
        return result_;
    }
    const QByteArray query = folded.toUtf8();
    // Every record that holds the new text holds the last one too (both folded the same way): only the
    // last matches can match again, though each may rank otherwise now.
    const bool narrowing = !last_.isEmpty() && query.startsWith(last_);
    if (narrowing) {
        for (qint8& best : best_)
            if (best != NoMatch)
                best = Pending;
    } else {
        std::fill(best_.begin(), best_.end(), Pending);
    }
    // A few records are quicker searched one by one than all the bytes at once.
    const bool everyText = !narrowing || lastCount_ > count / 8;
    // Description ranks 0..2, host ranks 3..5; within a rank the records keep their order.
    scan(descriptions_, query, 0, everyText, best_);
    // Only the hosts of records still unranked are worth a look: a description's rank beats any host's.
    // Where the records share few hosts, searching them all costs less than picking those out.
    if (hosts_.count() <= count / 8) {
        std::fill(hostBest_.begin(), hostBest_.end(), Pending);
    } else {
        std::fill(hostBest_.begin(), hostBest_.end(), NoMatch);
        for (int i = 0; i < count; ++i)
            if (best_[i] == Pending)
                hostBest_[hostOf_[i]] = Pending;
    }
    scan(hosts_, query, 3, everyText, hostBest_);
    std::array<int, 7> first{};
    for (int i = 0; i < count; ++i) {
        qint8& rank = best_[i];
        if (rank == Pending) {
            const qint8 host = hostBest_[hostOf_[i]];
            rank = host == Pending ? NoMatch : host;
        }
        if (rank >= 0)
            ++first[rank + 1];
    }
    for (int r = 1; r < 7; ++r)
        first[r] += first[r - 1];
    result_.resize(first[6]);
    for (int i = 0; i < count; ++i)
        if (best_[i] >= 0)
            result_[first[best_[i]]++] = i;
    last_ = query;
    lastCount_ = qsizetype(result_.size());
    return result_;
}
