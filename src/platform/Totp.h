// One-time codes (RFC 6238 TOTP) from the otpauth:// line authenticator apps export.
#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>
#include <optional>

namespace platform::totp {

struct Secret {
    QByteArray key;
    int digits = 6;
    int period = 30;
    QCryptographicHash::Algorithm algorithm = QCryptographicHash::Sha1;
};

// The secret of the first otpauth://totp/ line of a record's notes; nothing when there is no such
// line or it cannot be read (bad base32, digits, period or algorithm).
std::optional<Secret> fromNotes(const QString& notes);
// The code shown at that moment, zero-padded to s.digits; empty for a secret that cannot give one.
QString code(const Secret& s, qint64 unixSeconds);
// Seconds until the code changes, 1 to s.period.
int secondsLeft(const Secret& s, qint64 unixSeconds);

} // namespace platform::totp
