/*
 * Generates passwords and passphrases with every random choice drawn through libsodium's
 * randombytes_uniform, and turns a Rule into and out of a semicolon-separated text form. fromText
 * and generate both pass the rule through normalized(), so an out-of-range length or word count,
 * or an empty class set, never reaches the generator.
 */
#include "platform/PasswordGenerator.h"

#include <QStringList>
#include <sodium.h>
#include <stdexcept>

namespace platform::passwordgen {
namespace {

quint32 uniform(quint32 upperBound) {
    // sodium_init runs once, on the first call, through the static initializer. If it failed,
    // every later call throws. randombytes_uniform returns a value in [0, upperBound) without
    // modulo bias.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("The random number source could not be started.");
    return randombytes_uniform(upperBound);
}

QChar pick(const QString& set) {
    return set.at(int(uniform(quint32(set.size()))));
}

// Three consonant-vowel syllables: 16 x 5 choices each, about 19 bits per word.
QString word() {
    static const QString consonants = QStringLiteral("bdfghjklmnprstvz");
    static const QString vowels = QStringLiteral("aeiou");
    QString w;
    for (int i = 0; i < 3; ++i) {
        w.append(pick(consonants));
        w.append(pick(vowels));
    }
    return w;
}

} // namespace

QString Rule::toText() const {
    return QStringLiteral("len=%1;lower=%2;upper=%3;digits=%4;symbols=%5;words=%6")
        .arg(length)
        .arg(int(lower))
        .arg(int(upper))
        .arg(int(digits))
        .arg(int(symbols))
        .arg(words);
}

// Each part is split at its first '='. A part whose value is not an integer is skipped, and a
// repeated key overwrites the earlier one. For example, "len=4;words=x" leaves words at 0 and sets
// length 4, which normalized raises to 8.
Rule Rule::fromText(const QString& text) {
    Rule r;
    for (const QString& part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString key = part.section(QLatin1Char('='), 0, 0).trimmed();
        bool ok = false;
        const int value = part.section(QLatin1Char('='), 1).trimmed().toInt(&ok);
        if (!ok)
            continue;
        if (key == QLatin1String("len"))
            r.length = value;
        else if (key == QLatin1String("lower"))
            r.lower = value != 0;
        else if (key == QLatin1String("upper"))
            r.upper = value != 0;
        else if (key == QLatin1String("digits"))
            r.digits = value != 0;
        else if (key == QLatin1String("symbols"))
            r.symbols = value != 0;
        else if (key == QLatin1String("words"))
            r.words = value;
    }
    return r.normalized();
}

Rule Rule::normalized() const {
    Rule r = *this;
    r.length = qBound(MinLength, r.length, MaxLength);
    // words of 0 keeps a character password; any other value, even a negative one, is clamped to
    // 3..7, so words=-1 becomes a three-word passphrase.
    if (r.words != 0)
        r.words = qBound(MinWords, r.words, MaxWords);
    if (!r.lower && !r.upper && !r.digits && !r.symbols)
        r.lower = true;
    return r;
}

QString generate(const Rule& given) {
    const Rule rule = given.normalized();
    // A passphrase ignores length and the class flags.
    if (rule.words > 0) {
        QStringList words;
        for (int i = 0; i < rule.words; ++i)
            words.append(word());
        return words.join(QLatin1Char('-'));
    }
    QStringList classes;
    if (rule.lower)
        classes.append(Lower);
    if (rule.upper)
        classes.append(Upper);
    if (rule.digits)
        classes.append(Digits);
    if (rule.symbols)
        classes.append(Symbols);
    // Since length is at least 8 and there are at most four classes, one character of each class
    // always fits.
    const QString all = classes.join(QString());
    QString out;
    // One of each chosen class, the rest from all of them, then shuffled so the classes' places vary.
    for (const QString& set : classes)
        out.append(pick(set));
    while (out.size() < rule.length)
        out.append(pick(all));
    // Fisher-Yates shuffle: each position i swaps with a uniformly drawn j in [0, i].
    for (qsizetype i = out.size() - 1; i > 0; --i) {
        const qsizetype j = qsizetype(uniform(quint32(i + 1)));
        const QChar c = out.at(i);
        out[i] = out.at(j);
        out[j] = c;
    }
    return out;
}

} // namespace platform::passwordgen
