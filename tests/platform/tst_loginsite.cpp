// The site of a login page: its scheme and registrable domain, by the system's public suffix list.
#include "platform/LoginSite.h"
#include "support/Required.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using platform::loginsite::isLinksSite;
using platform::loginsite::registrableDomain;
using platform::loginsite::siteOf;

class TestLoginSite : public QObject {
    Q_OBJECT

private slots:
    // Every expected domain below, except in withoutAList, depends on that list's rules; the
    // message names the package that provides the list.
    void initTestCase() {
        PELMORA_REQUIRE(QFile::exists(QStringLiteral("/usr/share/publicsuffix/public_suffix_list.dat")),
                        "the public suffix list (package publicsuffix)");
    }

    void registrableDomains_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("domain");
        QTest::newRow("plain name") << "www.example.com"
                                    << "example.com";
        QTest::newRow("two-label suffix") << "accounts.example.co.uk"
                                          << "example.co.uk";
        QTest::newRow("a suffix alone") << "co.uk"
                                        << "co.uk";
        QTest::newRow("hosted under a private suffix") << "alice.github.io"
                                                       << "alice.github.io";
        QTest::newRow("wildcard rule") << "login.shop.foo.ck"
                                       << "shop.foo.ck";
        QTest::newRow("exception to a wildcard") << "a.www.ck"
                                                 << "www.ck";
        QTest::newRow("unlisted top-level name") << "login.intranet.corp"
                                                 << "intranet.corp";
        QTest::newRow("upper case and a trailing dot") << "Login.Example.COM."
                                                       << "example.com";
        QTest::newRow("IPv4 address") << "127.0.0.1"
                                      << "127.0.0.1";
        QTest::newRow("IPv6 address") << "::1"
                                      << "::1";
        QTest::newRow("single label") << "localhost"
                                      << "localhost";
        QTest::newRow("international name, ACE form") << "www.xn--bcher-kva.de"
                                                      << "xn--bcher-kva.de";
    }
    void registrableDomains() {
        QFETCH(QString, host);
        QFETCH(QString, domain);
        QCOMPARE(registrableDomain(host), domain);
    }

    // Two addresses are one site when scheme and registrable domain agree.
    void sites_data() {
        // Scheme and registrable domain must both agree, and the port is ignored. The one
        // difference allowed is an http link that ends on https, and only in that direction. An
        // address and a name never match, even for the same machine.
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("another subdomain") << "https://example.com/login"
                                           << "https://accounts.example.com/signin?x=1" << true;
        QTest::newRow("another port") << "http://127.0.0.1:8080/a"
                                      << "http://127.0.0.1:9090/b" << true;
        QTest::newRow("http after https") << "https://example.com/"
                                          << "http://example.com/" << false;
        QTest::newRow("look-alike domain") << "https://example.com/"
                                           << "https://example.com.evil.net/" << false;
        QTest::newRow("sibling under a private suffix") << "https://alice.github.io/"
                                                        << "https://mallory.github.io/" << false;
        QTest::newRow("address and name") << "http://127.0.0.1/"
                                          << "http://localhost/" << false;
        // A link typed without https, sent on to it by the site itself.
        QTest::newRow("upgraded to https") << "http://example.com/login"
                                           << "https://www.example.com/signin" << true;
        QTest::newRow("upgraded to https on another site") << "http://example.com/"
                                                           << "https://example.net/" << false;
    }
    // a is the link, b the page it ended on.
    void sites() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        // The link comes first; swapping the arguments would turn the http-to-https rows around,
        // and "http after https" shows the reverse is refused.
        QCOMPARE(isLinksSite(QUrl(a), QUrl(b)), same);
    }

    // Without a list the last two labels make the domain; this runs last, as it replaces the list.
    void withoutAList() {
        // none.dat never exists in the new temporary folder, so the fallback takes the last two
        // labels and github.io's users share one domain. The list stays replaced for the rest of
        // the process, so this slot is declared last, and QtTest runs slots in declaration order.
        QTemporaryDir dir;
        platform::loginsite::useSuffixList(dir.filePath(QStringLiteral("none.dat")));
        QCOMPARE(registrableDomain(QStringLiteral("a.b.example.com")), QStringLiteral("example.com"));
        QCOMPARE(registrableDomain(QStringLiteral("alice.github.io")), QStringLiteral("github.io"));
    }
};

QTEST_GUILESS_MAIN(TestLoginSite)
#include "tst_loginsite.moc"
