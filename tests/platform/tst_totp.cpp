// One-time codes: the published RFC 6238 vectors through the otpauth line, and lines that give none.
#include "platform/Totp.h"

#include <QProcess>
#include <QtTest>

namespace totp = platform::totp;

namespace {

// The RFC's keys ("1234567890" repeated to the hash's length), base32-encoded as an app exports them.
const QString sha1Key = QStringLiteral("GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ");
// The key is 32 bytes, or 256 bits, which takes 52 base32 characters. Padding rounds that up to
// 56, so four '=' close it and the padded form is exercised.
const QString sha256Key = QStringLiteral("GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZA====");
// The key is 64 bytes, or 512 bits, which takes 103 characters. Padding rounds that up to 104, so
// a single '=' closes it.
const QString sha512Key =
    QStringLiteral("GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBV"
                   "GY3TQOJQGEZDGNBVGY3TQOJQGEZDGNA=");

// Digits default to 8 because every RFC vector is an eight-digit code. The label and issuer stay
// fixed, so the code must come from secret, digits and algorithm alone.
QString line(const QString& key, const QString& algorithm, int digits = 8) {
    // One pass of arg(): the key may hold "%3D".
    return QStringLiteral(
               "otpauth://totp/Example:alice@example.com?secret=%1&digits=%2&algorithm=%3&issuer=Example")
        .arg(key, QString::number(digits), algorithm);
}

// The code oathtool (a separate implementation) gives for the base32 key at that moment; empty when it
// cannot be run.
QString oathtoolCode(const QString& key, const QString& algorithm, int digits, int period, qint64 time) {
    // The process is run and waited for synchronously, so the child is finished or killed before
    // this function returns.
    QProcess p;
    // --now=@ takes Unix seconds. The step size carries an 's' suffix. --base32 makes oathtool
    // read the key as base32 rather than hex.
    p.start(QStringLiteral("oathtool"),
            {QStringLiteral("--totp=") + algorithm, QStringLiteral("--digits=%1").arg(digits),
             QStringLiteral("--time-step-size=%1s").arg(period), QStringLiteral("--now=@%1").arg(time),
             QStringLiteral("--base32"), key});
    // A program that cannot start makes waitForFinished return false. A missing oathtool, a hang
    // past 10 s, a crash and a nonzero exit all yield the empty string.
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    // Trimming drops the line break after the printed code, so it compares equal to totp::code.
    return QString::fromLatin1(p.readAllStandardOutput()).trimmed();
}

} // namespace

// Each test slot is fed rows by its _data twin, and QFETCH reads those rows by column name.
class TestTotp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the notes text, a Unix time, the expected code and the seconds left in the
    // current step.
    void code_data() {
        QTest::addColumn<QString>("notes");
        QTest::addColumn<qint64>("time");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("secondsLeft");

        struct Vector {
            qint64 time;
            const char* sha1;
            const char* sha256;
            const char* sha512;
        };
        // Each row holds one RFC 6238 time and its eight-digit code for each hash. The last time,
        // 20000000000, does not fit in 32 bits.
        const Vector vectors[] = {
            {59, "94287082", "46119246", "90693936"},
            {1111111109, "07081804", "68084774", "25091201"},
            {1111111111, "14050471", "67062674", "99943326"},
            {1234567890, "89005924", "91819424", "93441116"},
            {2000000000, "69279037", "90698825", "38618901"},
            {20000000000, "65353130", "77737706", "47863826"},
        };
        for (const Vector& v : vectors) {
            // Vector times are positive, so % is already a floor here. For example, 59 % 30 is 29,
            // leaving 1; 1111111111 % 30 is 1, leaving 29.
            const int left = int(30 - v.time % 30);
            // Each vector gives three rows, one per hash, so the loop adds 18 rows.
            QTest::addRow("SHA1 at %lld", v.time)
                << line(sha1Key, QStringLiteral("SHA1")) << v.time << QString::fromLatin1(v.sha1) << left;
            QTest::addRow("SHA256 at %lld", v.time) << line(sha256Key, QStringLiteral("SHA256")) << v.time
                                                    << QString::fromLatin1(v.sha256) << left;
            QTest::addRow("SHA512 at %lld", v.time) << line(sha512Key, QStringLiteral("SHA512")) << v.time
                                                    << QString::fromLatin1(v.sha512) << left;
        }

        // Defaults: six digits, 30 s, SHA-1 (the last six of the eight-digit vector).
        QTest::newRow("defaults") << QStringLiteral("otpauth://totp/x?secret=") + sha1Key << qint64(59)
                                  << QStringLiteral("287082") << 1;
        // The eight-digit code for 1111111109 begins with 0, and its last six are 081804. The zero
        // must stay, padding the code to six places. 1111111109 % 30 is 29, leaving 1.
        QTest::newRow("defaults, leading zero kept") << QStringLiteral("otpauth://totp/x?secret=") + sha1Key
                                                     << qint64(1111111109) << QStringLiteral("081804") << 1;
        // Secrets as people copy them: lower case, grouped by blanks, padding (also percent-encoded).
        QTest::newRow("lower case with blanks")
            << QStringLiteral(
                   "otpauth://totp/x?secret=gezd%20gnbv%20gy3t%20qojq%20gezd%20gnbv%20gy3t%20qojq&digits=8")
            << qint64(59) << QStringLiteral("94287082") << 1;
        // Both the %3D-escaped padding and the lower-case algorithm name have to be accepted.
        QTest::newRow("percent-encoded padding")
            << line(QStringLiteral("GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZA%3D%3D%3D%3D"),
                    QStringLiteral("sha256"))
            << qint64(59) << QStringLiteral("46119246") << 1;
        // The hyphenated spelling must map to the same hash as SHA512.
        QTest::newRow("algorithm spelled SHA-512")
            << line(sha512Key, QStringLiteral("SHA-512")) << qint64(59) << QStringLiteral("90693936") << 1;
        // A longer period: 60 s and 119 s are both the second step, as 59 s is with 30 s steps.
        QTest::newRow("period 60, step start")
            << QStringLiteral("otpauth://totp/x?secret=%1&digits=8&period=60").arg(sha1Key) << qint64(60)
            << QStringLiteral("94287082") << 60;
        // 119 / 60 is step 1, and 60 - 119 % 60 leaves 1 second. At 60 the step has just begun, so
        // 60 remain.
        QTest::newRow("period 60, step end")
            << QStringLiteral("otpauth://totp/x?secret=%1&digits=8&period=60").arg(sha1Key) << qint64(119)
            << QStringLiteral("94287082") << 1;
        // Parameters in any order, unknown ones ignored, the line found among other notes.
        QTest::newRow("line among other notes")
            << QStringLiteral("Recovery codes in the safe.\r\n  OTPAUTH://TOTP/Bank?issuer=Bank&period=30&"
                              "algorithm=SHA1&digits=8&secret=%1  \nmore text")
                   .arg(sha1Key)
            << qint64(1234567890) << QStringLiteral("89005924") << 30;
        // Both lines are valid. The SHA1 line comes first, so its code 94287082 is expected rather
        // than the SHA512 line's 90693936.
        QTest::newRow("first line wins") << line(sha1Key, QStringLiteral("SHA1")) + QLatin1Char('\n') +
                                                line(sha512Key, QStringLiteral("SHA512"))
                                         << qint64(59) << QStringLiteral("94287082") << 1;
        // Before 1970 and at the ends of the range, steps are counted downwards (floor), never a crash.
        QTest::newRow("before 1970") << line(sha1Key, QStringLiteral("SHA1")) << qint64(-1)
                                     << QStringLiteral("63094451") << 1;
        // 2^63 % 30 is 8, so the floor remainder of the minimum is 22, and 30 - 22 leaves 8. The
        // latest time, 2^63 - 1, has remainder 7 and leaves 23. The time -1 has floor remainder 29
        // and leaves 1.
        QTest::newRow("earliest time")
            << line(sha1Key, QStringLiteral("SHA1")) << std::numeric_limits<qint64>::min()
            << QStringLiteral("72971429") << 8;
        QTest::newRow("latest time") << line(sha1Key, QStringLiteral("SHA1"))
                                     << std::numeric_limits<qint64>::max() << QStringLiteral("48451934")
                                     << 23;
    }

    void code() {
        QFETCH(QString, notes);
        QFETCH(qint64, time);
        QFETCH(QString, expected);
        QFETCH(int, secondsLeft);
        // fromNotes gives an optional-like result. It tests false when no usable line is found and
        // is dereferenced to reach the secret.
        const auto secret = totp::fromNotes(notes);
        QVERIFY(secret);
        QCOMPARE(totp::code(*secret, time), expected);
        // secondsLeft uses the same period the secret was read with, so period=60 rows expect up
        // to 60.
        QCOMPARE(totp::secondsLeft(*secret, time), secondsLeft);
    }

    // Other keys, lengths and steps, checked against oathtool (installed with the test packages).
    void matchesOathtool_data() {
        // The key is passed as base32 text, unchanged, to both oathtool and the otpauth line.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("algorithm"); // as oathtool and the otpauth line name it
        QTest::addColumn<int>("digits");
        QTest::addColumn<int>("period");
        QTest::addColumn<qint64>("time");
        const QString shortKey = QStringLiteral("JBSWY3DPEHPK3PXP"); // ten bytes, as many sites give
        // oathtool takes lower-case hash names. The otpauth line receives them upper-cased.
        QTest::newRow("SHA-1, 6 digits, 30 s") << shortKey << "sha1" << 6 << 30 << qint64(1700000000);
        QTest::newRow("SHA-1, 8 digits, 60 s") << shortKey << "sha1" << 8 << 60 << qint64(1700000059);
        QTest::newRow("SHA-256, 8 digits, 60 s") << sha256Key << "sha256" << 8 << 60 << qint64(1700000060);
        QTest::newRow("SHA-256, ten-byte key, 6 digits")
            << shortKey << "sha256" << 6 << 30 << qint64(1234567890);
        // 2000000000 / 45 falls in step 44444444. An odd digit count and a period that does not
        // divide a minute are both covered.
        QTest::newRow("SHA-512, 7 digits, 45 s") << sha512Key << "sha512" << 7 << 45 << qint64(2000000000);
        // A twenty-byte key is used with SHA-512, so key length and hash length differ. 1111111109
        // is the last second of 90-second step 12345678.
        QTest::newRow("SHA-512, twenty-byte key, 8 digits, 90 s")
            << sha1Key << "sha512" << 8 << 90 << qint64(1111111109);
    }

    void matchesOathtool() {
        QFETCH(QString, key);
        QFETCH(QString, algorithm);
        QFETCH(int, digits);
        QFETCH(int, period);
        QFETCH(qint64, time);
        // The expected code comes from oathtool first. An empty result means oathtool produced
        // nothing, not that the code is empty.
        const QString expected = oathtoolCode(key, algorithm, digits, period, time);
        // The row fails rather than being skipped, so a machine without oathtool cannot pass
        // silently.
        QVERIFY2(!expected.isEmpty(), "oathtool did not run: install it with scripts/install-deps.sh test");
        // One multi-argument arg() fills every placeholder in a single pass, so a key holding '%'
        // is not read as a placeholder.
        const auto secret = totp::fromNotes(
            QStringLiteral("otpauth://totp/x?secret=%1&digits=%2&period=%3&algorithm=%4")
                .arg(key, QString::number(digits), QString::number(period), algorithm.toUpper()));
        QVERIFY(secret);
        QCOMPARE(totp::code(*secret, time), expected);
    }

    void noSecret_data() {
        QTest::addColumn<QString>("notes");
        const QString base = QStringLiteral("otpauth://totp/Example:alice?secret=");
        // A null QString must be refused like any text without a line.
        QTest::newRow("empty notes") << QString();
        // "secret=" outside an otpauth line does not count.
        QTest::newRow("no otpauth line") << QStringLiteral("just a note\nsecret=%1").arg(sha1Key);
        // Only the totp kind is read; the hotp kind is refused.
        QTest::newRow("counter-based, not time-based")
            << QStringLiteral("otpauth://hotp/x?secret=%1&counter=1").arg(sha1Key);
        QTest::newRow("prefix only") << QStringLiteral("otpauth://totp/");
        QTest::newRow("no query") << QStringLiteral("otpauth://totp/Example:alice");
        QTest::newRow("no secret") << QStringLiteral("otpauth://totp/x?digits=6&period=30");
        QTest::newRow("empty secret") << base;
        // Padding alone decodes to no bytes, and an empty key is refused.
        QTest::newRow("secret of padding only") << base + QStringLiteral("====");
        // The RFC 4648 base32 alphabet is A–Z and 2–7, so 1 and 8 fall outside it.
        QTest::newRow("digit 1 is not base32") << base + QStringLiteral("GEZDGNBVGY3TQOJ1");
        QTest::newRow("digit 8 is not base32") << base + QStringLiteral("GEZDGNBVGY3TQOJ8");
        QTest::newRow("punctuation in secret") << base + QStringLiteral("GEZD-GNBV");
        QTest::newRow("non-ASCII in secret") << base + QStringLiteral("GEZDGNBVGY3TQOJ\u00c9");
        // Valid unpadded lengths mod 8 are 0, 2, 4, 5 and 7. One character is 5 bits, less than a
        // byte. Three characters give 15 bits: one byte plus 7 spare bits. Six give 30 bits: three
        // bytes plus 6 spare. A whole character would then carry nothing.
        QTest::newRow("one character cannot hold a byte") << base + QStringLiteral("G");
        QTest::newRow("three characters") << base + QStringLiteral("GEZ");
        QTest::newRow("six characters") << base + QStringLiteral("GEZDGN");
        QTest::newRow("digits not a number") << base + sha1Key + QStringLiteral("&digits=six");
        // Digits of 5 and of 11 are both refused, while the rows above take 6, 7 and 8.
        QTest::newRow("digits 5") << base + sha1Key + QStringLiteral("&digits=5");
        QTest::newRow("digits 11") << base + sha1Key + QStringLiteral("&digits=11");
        // The value does not fit in an int, and it must be refused rather than wrap into range.
        QTest::newRow("digits overflow") << base + sha1Key + QStringLiteral("&digits=99999999999999999999");
        QTest::newRow("digits negative") << base + sha1Key + QStringLiteral("&digits=-8");
        QTest::newRow("period 0") << base + sha1Key + QStringLiteral("&period=0");
        QTest::newRow("period negative") << base + sha1Key + QStringLiteral("&period=-30");
        QTest::newRow("period not a number") << base + sha1Key + QStringLiteral("&period=half");
        QTest::newRow("period empty") << base + sha1Key + QStringLiteral("&period=");
        QTest::newRow("algorithm MD5") << base + sha1Key + QStringLiteral("&algorithm=MD5");
        QTest::newRow("algorithm empty") << base + sha1Key + QStringLiteral("&algorithm=");
        // A malformed first otpauth line yields nothing; the valid line after it is not tried.
        QTest::newRow("first line malformed")
            << base + QStringLiteral("!!!\n") + line(sha1Key, QStringLiteral("SHA1"));
        // "%zz" is not a hex escape, and the final '%' has no digits after it.
        QTest::newRow("bad percent escape") << base + QStringLiteral("%zz%");
    }

    void noSecret() {
        QFETCH(QString, notes);
        QVERIFY(!totp::fromNotes(notes));
    }

    // A secret built by hand rather than read can still hold anything: no code, never a crash.
    void unusableSecret_data() {
        // These secrets bypass fromNotes, so fields it would refuse reach code() and secondsLeft()
        // directly.
        QTest::addColumn<int>("digits");
        QTest::addColumn<int>("period");
        QTest::addColumn<QByteArray>("key");
        QTest::newRow("no key") << 6 << 30 << QByteArray();
        QTest::newRow("period 0") << 6 << 0 << QByteArray("k");
        QTest::newRow("digits 0") << 0 << 30 << QByteArray("k");
        QTest::newRow("digits 40") << 40 << 30 << QByteArray("k");
    }

    void unusableSecret() {
        QFETCH(int, digits);
        QFETCH(int, period);
        QFETCH(QByteArray, key);
        // Secret is default-constructible with public key, digits and period fields.
        totp::Secret s;
        s.key = key;
        s.digits = digits;
        s.period = period;
        QVERIFY(totp::code(s, 59).isEmpty());
        // Even with period 0 the result must be a count, with no division by zero, at the most
        // negative time.
        QVERIFY(totp::secondsLeft(s, std::numeric_limits<qint64>::min()) >= 0);
        QVERIFY(totp::code(s, std::numeric_limits<qint64>::min()).isEmpty());
    }
};

// This main creates no widget application; none of these tests need one.
QTEST_GUILESS_MAIN(TestTotp)
#include "tst_totp.moc"
