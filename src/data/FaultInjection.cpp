#include "data/FaultInjection.h"

#include "data/DbError.h"

namespace data {
namespace {
int failAt = 0;
int seen = 0;
} // namespace

void FaultInjection::failAtStep(int k) {
    failAt = k;
    seen = 0;
}

int FaultInjection::stepsSeen() {
    return seen;
}

void FaultInjection::checkpoint(const char* step) {
    ++seen;
    if (failAt > 0 && seen == failAt)
        throw DbError(DbError::Kind::Engine,
                      QStringLiteral("Injected failure at step %1 (%2).").arg(seen).arg(QLatin1String(step)));
}

} // namespace data
