/*
 * Implements a row's version vector as a QMap from replica to counter, so text() comes out sorted
 * by replica. parse, bumped and merged each build a new vector, and compare decides which of two
 * versions holds the other's changes.
 */
#include "data/VersionVector.h"

#include <QList>

namespace data {

VersionVector VersionVector::parse(const QByteArray& text) {
    VersionVector v;
    for (const QByteArray& pair : text.split(',')) {
        // The last colon splits the pair, so a replica name may itself contain colons. An empty
        // name, a missing colon, and a zero or unreadable counter are all passed over, and
        // repeated names keep the largest counter. "a:2,b:0,a:5,:3" reads as {a:5}.
        const qsizetype colon = pair.lastIndexOf(':');
        if (colon <= 0)
            continue;
        bool ok = false;
        const quint64 counter = pair.mid(colon + 1).toULongLong(&ok);
        if (ok && counter > 0) {
            quint64& kept = v.counters_[pair.left(colon)];
            kept = std::max(kept, counter);
        }
    }
    return v;
}

QByteArray VersionVector::text() const {
    QByteArray out;
    for (auto it = counters_.constBegin(); it != counters_.constEnd(); ++it) {
        if (!out.isEmpty())
            out += ',';
        out += it.key() + ':' + QByteArray::number(it.value());
    }
    return out;
}

VersionVector VersionVector::bumped(const QByteArray& replica) const {
    VersionVector v = *this;
    // A replica absent from the vector starts at 0, so bumping an empty vector gives
    // "<replica>:1".
    ++v.counters_[replica];
    return v;
}

VersionVector VersionVector::merged(const VersionVector& a, const VersionVector& b) {
    VersionVector v = a;
    for (auto it = b.counters_.constBegin(); it != b.counters_.constEnd(); ++it) {
        quint64& kept = v.counters_[it.key()];
        kept = std::max(kept, it.value());
    }
    return v;
}

VersionVector::Order VersionVector::compare(const VersionVector& a, const VersionVector& b) {
    bool aAhead = false;
    bool bAhead = false;
    for (auto it = a.counters_.constBegin(); it != a.counters_.constEnd(); ++it) {
        const quint64 other = b.counters_.value(it.key(), 0);
        aAhead = aAhead || it.value() > other;
        bAhead = bAhead || it.value() < other;
    }
    // A replica named only in b counts as b being ahead, since parse and bumped never store a
    // zero. For example, a = x:2 and b = x:1,y:1 compare as Concurrent.
    for (auto it = b.counters_.constBegin(); it != b.counters_.constEnd(); ++it)
        bAhead = bAhead || !a.counters_.contains(it.key());
    if (aAhead && bAhead)
        return Order::Concurrent;
    if (aAhead)
        return Order::FirstNewer;
    if (bAhead)
        return Order::SecondNewer;
    return Order::Equal;
}

} // namespace data
