// A row's version as a version vector: how many changes each replica made to it, as the text
// "replica:counter" pairs sorted by replica and joined by commas ("" before any tracked change).
#pragma once

#include <QByteArray>
#include <QMap>

namespace data {

class VersionVector {
public:
    enum class Order { Equal, FirstNewer, SecondNewer, Concurrent };

    VersionVector() = default;
    // Reads the text form; pairs that do not read as "replica:counter" are passed over.
    static VersionVector parse(const QByteArray& text);
    QByteArray text() const;

    // One more change by replica.
    VersionVector bumped(const QByteArray& replica) const;
    // Every replica's larger counter of the two.
    static VersionVector merged(const VersionVector& a, const VersionVector& b);
    // FirstNewer: every counter of a is at least b's and one is larger (b's changes are all in a).
    // Concurrent: each holds a change the other lacks.
    static Order compare(const VersionVector& a, const VersionVector& b);

private:
    QMap<QByteArray, quint64> counters_;
};

} // namespace data
