#include "app/Module1.h"

#include <QCoreApplication>

namespace Module1 {
namespace {
bool ending = false;
}

QString appFile(const QString& fileName) {
    return AppPath + QLatin1Char('/') + fileName;
}

QString connectionString() {
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + AppPath + QLatin1Char('/') +
           DatabaseFile + QStringLiteral(";Persist Security Info=False;Jet OLEDB:Database Password=") +
           DbPassword;
}

QString versionText() {
    return QString::number(AppMajor) + QLatin1Char('.') + QString::number(AppMinor);
}

void End() {
    ending = true;
    QCoreApplication::exit(0); // leaves the event loop if it runs; Main checks endRequested() itself
}

bool endRequested() {
    return ending;
}

void clearEndRequest() {
    ending = false;
}

} // namespace Module1
