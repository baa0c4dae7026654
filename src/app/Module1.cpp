#include "app/Module1.h"

namespace Module1 {

QString appFile(const QString& fileName) { return AppPath + QLatin1Char('/') + fileName; }

QString connectionString() {
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + AppPath + QLatin1Char('/') +
           DatabaseFile + QStringLiteral(";Persist Security Info=False;Jet OLEDB:Database Password=") +
           DbPassword;
}

} // namespace Module1
