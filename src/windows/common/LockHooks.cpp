/*
 * Holds a single set of hooks in a function-local static, and set() replaces all four at once.
 */
#include "windows/common/LockHooks.h"

#include <utility>

namespace {
LockHooks::Hooks& hooks() {
    static LockHooks::Hooks h;
    return h;
}
} // namespace

void LockHooks::set(Hooks h) {
    hooks() = std::move(h);
}

// An unset hook makes this call do nothing.
void LockHooks::lockNow() {
    if (hooks().lockNow)
        hooks().lockNow();
}

bool LockHooks::locked() {
    // With no hook set, locked() is false.
    return hooks().locked && hooks().locked();
}

void LockHooks::unlocked() {
    if (hooks().unlocked)
        hooks().unlocked();
}

void LockHooks::idleMinutesChosen(int minutes) {
    if (hooks().idleMinutesChosen)
        hooks().idleMinutesChosen(minutes);
}
