#include "platform/Totp.h"

#include <QMessageAuthenticationCode>
#include <QStringList>
#include <QUrl>

namespace platform::totp {

namespace {

constexpr int minDigits = 6;
constexpr int maxDigits = 10; // past 10 the 31 truncated bits would only add leading zeros

// RFC 4648 base32, any case; blanks and "=" padding are skipped. Lengths that cannot end on a whole
// byte (1, 3 or 6 characters over a block of 8) are not base32.
std::optional<QByteArray> fromBase32(const QString& text) {
    // buffer takes 5 bits per character, and a byte is emitted whenever 8 or more are pending;
    // e.g. "MY" gives 12 then 24, so 10 bits are pending and (408 >> 2) yields 'f' with 2 bits
    // left over. Bits shifted out of the 32-bit buffer are never needed, since at most 12 are
    // pending.
    QByteArray out;
    quint32 buffer = 0;
    int bits = 0;
    int count = 0;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        int value;
        if (c >= 'A' && c <= 'Z')
            value = c - 'A';
        else if (c >= 'a' && c <= 'z')
            value = c - 'a';
        else if (c >= '2' && c <= '7')
            value = c - '2' + 26;
        else if (c == '=' || c == ' ' || c == '\t')
            continue;
        else
            return std::nullopt;
        buffer = (buffer << 5) | quint32(value);
        bits += 5;
        ++count;
        if (bits >= 8) {
            bits -= 8;
            out.append(char((buffer >> bits) & 0xff));
        }
    }
    const int rest = count % 8;
    if (rest == 1 || rest == 3 || rest == 6)
        return std::nullopt;
    return out;
}

// Accepts only a decimal within [low, high], both inclusive, with surrounding blanks allowed.
std::optional<int> positiveInt(const QString& text, int low, int high) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return value;
}

std::optional<QCryptographicHash::Algorithm> algorithmNamed(QString name) {
    // Case and dashes are ignored, so "sha-256" matches SHA256.
    name = name.trimmed().toUpper().remove(QLatin1Char('-'));
    if (name == QLatin1String("SHA1"))
        return QCryptographicHash::Sha1;
    if (name == QLatin1String("SHA256"))
        return QCryptographicHash::Sha256;
    if (name == QLatin1String("SHA512"))
        return QCryptographicHash::Sha512;
    return std::nullopt;
}

// Only the text after the first "?" is read, so the label is ignored. Pairs without "=" and
// unknown names are skipped. A bad value for any known parameter rejects the whole line.
// Parameters left out keep Secret's defaults (6 digits, 30 s, SHA1).
std::optional<Secret> fromLine(const QString& line) {
    const qsizetype question = line.indexOf(QLatin1Char('?'));
    if (question < 0)
        return std::nullopt;
    Secret secret;
    bool haveSecret = false, haveDigits = false, havePeriod = false, haveAlgorithm = false;
    const QStringList pairs = line.mid(question + 1).split(QLatin1Char('&'), Qt::SkipEmptyParts);
    for (const QString& pair : pairs) {
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString name = pair.left(equals).trimmed().toLower();
        // Values are percent-decoded, so an encoded "=" or blank in a value arrives as itself.
        const QString value = QUrl::fromPercentEncoding(pair.mid(equals + 1).toUtf8());
        // A parameter given twice keeps its first value, as a line read top to bottom would.
        if (name == QLatin1String("secret") && !haveSecret) {
            const auto key = fromBase32(value);
            if (!key || key->isEmpty())
                return std::nullopt;
            secret.key = *key;
            haveSecret = true;
        } else if (name == QLatin1String("digits") && !haveDigits) {
            const auto digits = positiveInt(value, minDigits, maxDigits);
            if (!digits)
                return std::nullopt;
            secret.digits = *digits;
            haveDigits = true;
        } else if (name == QLatin1String("period") && !havePeriod) {
            // The period may be 1 second up to one day.
            const auto period = positiveInt(value, 1, 24 * 60 * 60);
            if (!period)
                return std::nullopt;
            secret.period = *period;
            havePeriod = true;
        } else if (name == QLatin1String("algorithm") && !haveAlgorithm) {
            const auto algorithm = algorithmNamed(value);
            if (!algorithm)
                return std::nullopt;
            secret.algorithm = *algorithm;
            haveAlgorithm = true;
        }
    }
    if (!haveSecret)
        return std::nullopt;
    return secret;
}

// Floor division and modulo, so moments before 1970 still count in whole periods.
qint64 floorDiv(qint64 a, qint64 b) {
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

} // namespace

// Only the first matching line counts: if it fails to parse, later otpauth lines are not tried.
std::optional<Secret> fromNotes(const QString& notes) {
    static const QLatin1String prefix("otpauth://totp/");
    const QStringList lines = notes.split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(prefix, Qt::CaseInsensitive))
            return fromLine(line);
    }
    return std::nullopt;
}

QString code(const Secret& s, qint64 unixSeconds) {
    // Accepts 1 to 10 digits, wider than fromLine allows, for Secrets built by hand.
    if (s.period <= 0 || s.digits < 1 || s.digits > maxDigits || s.key.isEmpty())
        return {};
    // e.g. t = 59 with period 30 gives counter 1; a negative counter wraps to its two's-complement
    // bit pattern.
    const quint64 counter = quint64(floorDiv(unixSeconds, s.period));
    QByteArray message(8, '\0');
    for (int i = 0; i < 8; ++i)
        message[7 - i] = char((counter >> (8 * i)) & 0xff);
    const QByteArray mac = QMessageAuthenticationCode::hash(message, s.key, s.algorithm);
    // The offset can be at most 15, so reading offset + 3 needs at least 19 bytes; SHA1's 20 is
    // the smallest digest accepted.
    if (mac.size() < 20)
        return {};
    // Dynamic truncation: 31 bits from the offset the last nibble names.
    const int offset = mac.at(mac.size() - 1) & 0x0f;
    const quint32 bin = (quint32(quint8(mac.at(offset)) & 0x7f) << 24) |
                        (quint32(quint8(mac.at(offset + 1))) << 16) |
                        (quint32(quint8(mac.at(offset + 2))) << 8) | quint32(quint8(mac.at(offset + 3)));
    // At most 10^10, which fits in quint64 but not in 32 bits.
    quint64 modulus = 1;
    for (int i = 0; i < s.digits; ++i)
        modulus *= 10;
    return QString::number(quint64(bin) % modulus).rightJustified(s.digits, QLatin1Char('0'));
}

int secondsLeft(const Secret& s, qint64 unixSeconds) {
    if (s.period <= 0)
        return 0;
    // Fold a negative remainder into [0, period): t = -1 gives 29 and so 1 second left, while t =
    // 0 gives the full 30.
    qint64 into = unixSeconds % s.period;
    if (into < 0)
        into += s.period;
    return int(s.period - into);
}

} // namespace platform::totp
