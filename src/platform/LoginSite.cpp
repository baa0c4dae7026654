/*
 * Reduces a host to its registrable domain by public suffix rules, then builds scheme-plus-domain
 * keys to compare a link with the page it ended on. rules() parses the list file lazily under a
 * mutex into three sets and keeps them for the process. useSuffixList changes the path and empties
 * the cache so that the next call reads the new file. registrableDomain walks the labels from the
 * left, so the first match it meets is the longest suffix.
 */
#include "platform/LoginSite.h"

#include <QFile>
#include <QHostAddress>
#include <QMutex>
#include <QSet>
#include <QStringList>

namespace platform::loginsite {
namespace {

QString listPath = QStringLiteral("/usr/share/publicsuffix/public_suffix_list.dat");

struct Rules {
    QSet<QString> exact;      // "co.uk"
    QSet<QString> wildcard;   // "*.ck" kept as "ck"
    QSet<QString> exceptions; // "!www.ck" kept as "www.ck"
    bool loaded = false;
};

Rules& rules() {
    static Rules r;
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    if (r.loaded)
        return r;
    // loaded is set before the file is opened, so a missing or unreadable list is tried only once.
    // The sets then stay empty, which registrableDomain treats as the two-label fallback.
    r.loaded = true;
    QFile file(listPath);
    if (!file.open(QIODevice::ReadOnly))
        return r;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1String("//")))
            continue;
        // The list writes names in Unicode; hosts reach us in their ASCII form.
        const QString rule = line.section(QLatin1Char(' '), 0, 0);
        const auto ascii = [](const QString& name) {
            return QString::fromLatin1(QUrl::toAce(name)).toLower();
        };
        if (rule.startsWith(QLatin1String("*.")))
            r.wildcard.insert(ascii(rule.mid(2)));
        else if (rule.startsWith(QLatin1Char('!')))
            r.exceptions.insert(ascii(rule.mid(1)));
        else
            r.exact.insert(ascii(rule));
    }
    return r;
}

} // namespace

// Assigning an empty Rules clears loaded, so the next rules() call reads path.
void useSuffixList(const QString& path) {
    listPath = path;
    rules() = Rules();
}

QString registrableDomain(const QString& host) {
    QString name = host.toLower();
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    // An IP literal parsed by QHostAddress, or a bracketed one, is returned as given, because
    // suffix rules only apply to names.
    if (QHostAddress(name).protocol() != QAbstractSocket::UnknownNetworkLayerProtocol ||
        name.startsWith(QLatin1Char('[')))
        return name;
    const QStringList labels = name.split(QLatin1Char('.'));
    if (labels.size() < 2)
        return name;
    const Rules& r = rules();
    if (r.exact.isEmpty() && r.wildcard.isEmpty())
        return labels.mid(labels.size() - 2).join(QLatin1Char('.'));
    // The longest public suffix that matches decides; a name that is itself a suffix stands alone.
    // Unlisted top-level names count as suffixes, as the list's implicit "*" rule says.
    qsizetype suffixLabels = 1;
    for (qsizetype i = 0; i < labels.size(); ++i) {
        const QString candidate = labels.mid(i).join(QLatin1Char('.'));
        if (r.exceptions.contains(candidate)) {
            suffixLabels = labels.size() - i - 1;
            break;
        }
        // i > 0 is required because a wildcard must have a label in front of it. For "x.y.ck" with
        // wildcard "ck", i=2 gives 3-2+1 = 2 suffix labels ("y.ck"), and the result is "x.y.ck".
        if (i > 0 && r.wildcard.contains(candidate)) {
            suffixLabels = labels.size() - i + 1;
            break;
        }
        if (r.exact.contains(candidate)) {
            suffixLabels = labels.size() - i;
            break;
        }
    }
    // A name that is all suffix, such as "co.uk" itself, has as many suffix labels as labels and
    // is returned whole.
    if (suffixLabels >= labels.size())
        return name;
    return labels.mid(labels.size() - suffixLabels - 1).join(QLatin1Char('.'));
}

QString siteOf(const QUrl& url) {
    // FullyEncoded yields the ASCII (punycode) host, the same form the rules were stored in.
    return url.scheme().toLower() + QStringLiteral("://") + registrableDomain(url.host(QUrl::FullyEncoded));
}

bool isLinksSite(const QUrl& link, const QUrl& page) {
    if (siteOf(page) == siteOf(link))
        return true;
    // Otherwise only an http link landing on https of the same registrable domain counts; the
    // reverse direction does not.
    return link.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 &&
           page.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
           registrableDomain(page.host(QUrl::FullyEncoded)) ==
               registrableDomain(link.host(QUrl::FullyEncoded));
}

} // namespace platform::loginsite
