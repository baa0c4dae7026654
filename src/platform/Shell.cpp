#include "platform/Shell.h"

#include <QAbstractFileIconProvider>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace platform::shell {
namespace {
Opener testOpener;
}

bool open(const QString& target) {
    if (testOpener)
        return testOpener(target);
    const QUrl url = QFileInfo::exists(target) ? QUrl::fromLocalFile(target) : QUrl::fromUserInput(target);
    return url.isValid() && QDesktopServices::openUrl(url);
}

namespace {
bool isBareName(const QString& target) {
    return !target.isEmpty() && !target.contains(QLatin1Char('/')) && !target.contains(QLatin1Char(':'));
}
} // namespace

QString localTarget(const QString& target) {
    QString path = target.trimmed();
    if (path.isEmpty())
        return {};
    if (path.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        path = QUrl(path).toLocalFile();
    if (QDir::isAbsolutePath(path) && QFileInfo::exists(path))
        return QDir::cleanPath(path);
    if (isBareName(path))
        return QStandardPaths::findExecutable(path);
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
