#include "app/Module1.h"

#include "data/Connection.h"

#include <QCoreApplication>

namespace Module1 {
namespace {
bool ending = false;
}

QString appFile(const QString& fileName) {
    return AppPath + QLatin1Char('/') + fileName;
}

QString connectionString() {
    // A folder named with ";" could otherwise end the path early and name another file.
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") +
           data::ConnectionString::value(AppPath + QLatin1Char('/') + DatabaseFile) +
           QStringLiteral(";Persist Security Info=False;Jet OLEDB:Database Password=") +
           data::ConnectionString::value(DbPassword);
}

QString versionText() {
    return pelmora::version::text();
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
