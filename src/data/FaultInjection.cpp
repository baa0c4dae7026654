/*
 * Counts checkpoints in file-level state shared by every caller and throws at the chosen one,
 * after the observer has seen it.
 */
#include "data/FaultInjection.h"

#include "data/DbError.h"

namespace data {
namespace {
int failAt = 0;
int seen = 0;
std::function<void(const char*)> observe;
} // namespace

void FaultInjection::failAtStep(int k) {
    failAt = k;
    // Resetting the count makes k relative to this call: failAtStep(3) throws at the third
    // checkpoint after it.
    seen = 0;
}

int FaultInjection::stepsSeen() {
    return seen;
}

void FaultInjection::setObserver(std::function<void(const char* step)> observer) {
    observe = std::move(observer);
}

void FaultInjection::checkpoint(const char* step) {
    ++seen;
    if (observe)
        observe(step);
    if (failAt > 0 && seen == failAt)
        throw DbError(DbError::Kind::Engine,
                      QStringLiteral("Injected failure at step %1 (%2).").arg(seen).arg(QLatin1String(step)));
}

} // namespace data
