// Whether the page a login link ended on is the site the link named: the scheme and the registrable
// domain (the name a registrant holds, one label under a public suffix) of both.
#pragma once

#include <QString>
#include <QUrl>

namespace platform::loginsite {

// The registrable domain of host ("accounts.example.co.uk" -> "example.co.uk"), by the public
// suffix list Debian installs (package publicsuffix); without it, the last two labels. An address
// (127.0.0.1, [::1]) and a single-label name stand for themselves.
QString registrableDomain(const QString& host);

// "scheme://registrable-domain" of url, lower case.
QString siteOf(const QUrl& url);

// Whether page is on the site link names; a page sent on from http to https of the same registrable
// domain still is (the site's own upgrade of a link typed without https).
bool isLinksSite(const QUrl& link, const QUrl& page);

// The public suffix list read from path instead of the system's (tests).
void useSuffixList(const QString& path);

} // namespace platform::loginsite
