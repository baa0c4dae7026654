#include "platform/Shell.h"

#include <QDesktopServices>
#include <QFileInfo>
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

void setOpenerForTesting(Opener opener) {
    testOpener = std::move(opener);
}

} // namespace platform::shell
