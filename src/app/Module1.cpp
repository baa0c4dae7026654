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
    return data::ConnectionString::build(AppPath + QLatin1Char('/') + DatabaseFile, DbPassword);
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
