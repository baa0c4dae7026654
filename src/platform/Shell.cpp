#include "platform/Shell.h"

#include <QAbstractFileIconProvider>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

namespace platform::shell {
namespace {
Opener testOpener;

Handling openWith(const QUrl& url) {
    return {Handling::Kind::Open, url, {}};
}

Handling start(const QString& program) {
    return {Handling::Kind::Start, {}, program};
}

// "https://…", "mailto:…": a scheme of two letters or more (one letter would be a drive), not a host
// and its port ("localhost:8080").
bool hasScheme(const QString& text) {
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:(?![0-9])"));
    return scheme.match(text).hasMatch();
}

// A file the system runs as a program: an ELF image or a script with its "#!" line. Any other file
// with the executable bit (a document from a FAT stick or an archive) is a document.
bool isProgram(const QFileInfo& info) {
    if (!info.isFile() || !info.isExecutable())
        return false;
    QFile file(info.absoluteFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(4);
    return head == QByteArrayLiteral("\x7f"
                                     "ELF") ||
           head.startsWith("#!");
}

} // namespace

Handling resolve(const QString& target) {
    const QString text = target.trimmed();
    if (text.isEmpty())
        return {};
    QString path = text;
    if (text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(text);
        if (!url.isValid() || !url.isLocalFile())
            return {};
        path = url.toLocalFile();
    } else if (hasScheme(text)) {
        const QUrl url(text, QUrl::TolerantMode);
        return url.isValid() ? openWith(url) : Handling{};
    }
    const QFileInfo info(path);
    if (info.exists()) {
        if (isProgram(info))
            return start(info.absoluteFilePath());
        return openWith(QUrl::fromLocalFile(info.absoluteFilePath()));
    }
    if (path != text || path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1Char('~')) ||
        path.startsWith(QLatin1Char('.')))
        return {};
    if (!path.contains(QLatin1Char('/'))) {
        const QString program = QStandardPaths::findExecutable(path);
        if (!program.isEmpty() && isProgram(QFileInfo(program)))
            return start(program);
    }
    // A web address typed without its scheme ("www.example.com/login"): its host has a dot in it.
    const QUrl url = QUrl::fromUserInput(text);
    if (!url.isValid() || url.isLocalFile() ||
        (!url.host().contains(QLatin1Char('.')) && url.host() != QLatin1String("localhost")))
        return {};
    return openWith(url);
}

bool open(const QString& target) {
    if (testOpener)
        return testOpener(target);
    const Handling handling = resolve(target);
    switch (handling.kind) {
    case Handling::Kind::Start:
        return QProcess::startDetached(handling.program, {});
    case Handling::Kind::Open:
        return QDesktopServices::openUrl(handling.url);
    case Handling::Kind::None:
        break;
    }
    return false;
}

namespace {
bool isBareName(const QString& target) {
    return !target.isEmpty() && !target.contains(QLatin1Char('/')) && !target.contains(QLatin1Char(':'));
}
} // namespace

// The file the link names, by the same rule Open Link follows.
QString localTarget(const QString& target) {
    const Handling handling = resolve(target);
    if (handling.kind == Handling::Kind::Start)
        return handling.program;
    if (handling.kind == Handling::Kind::Open && handling.url.isLocalFile())
        return QDir::cleanPath(handling.url.toLocalFile());
    return {};
}

QIcon fileIcon(const QString& target, const QAbstractFileIconProvider& provider) {
    const QString path = localTarget(target);
    if (path.isEmpty())
        return {};
    if (isBareName(target.trimmed())) {
        const QIcon themed = QIcon::fromTheme(target.trimmed());
        if (!themed.isNull())
            return themed;
    }
    return provider.icon(QFileInfo(path));
}

void setOpenerForTesting(Opener opener) {
    testOpener = std::move(opener);
}

} // namespace platform::shell
