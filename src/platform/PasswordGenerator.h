// New passwords and passphrases from the system's secure random source (libsodium).
#pragma once

#include <QString>

namespace platform::passwordgen {

inline const QString Lower = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
inline const QString Upper = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
inline const QString Digits = QStringLiteral("0123456789");
// No quotes, backslash or blank: they trip up forms and shells where passwords get pasted.
inline const QString Symbols = QStringLiteral("!#$%&()*+,-./:;<=>?@[]^_{|}~");

struct Rule {
    int length = 20; // characters; the Pwd column holds at most 50
    bool lower = true;
    bool upper = true;
    bool digits = true;
    bool symbols = true;
    int words = 0; // more than 0: a passphrase of that many made-up words joined by "-"

    static constexpr int MinLength = 8;
    static constexpr int MaxLength = 50;
    static constexpr int MinWords = 3;
    static constexpr int MaxWords = 7;

    // "len=20;lower=1;upper=1;digits=1;symbols=1;words=0"; unknown or bad parts keep their defaults,
    // and the result is always a valid rule.
    QString toText() const;
    static Rule fromText(const QString& text);
    // At least one class, length and word count within their limits.
    Rule normalized() const;
};

// A password of rule.length characters with at least one character of each chosen class, or a
// passphrase; every choice is made with randombytes_uniform.
QString generate(const Rule& rule);

} // namespace platform::passwordgen
