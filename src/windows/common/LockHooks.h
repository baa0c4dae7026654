// The program's locker as the windows see it: it sits in a layer above theirs, so they reach it
// through these hooks, which it sets while it exists (none in a test of a window alone).
#pragma once

#include <functional>

class LockHooks {
public:
    struct Hooks {
        std::function<void()> lockNow;              // after a Logout: the rest of the lock
        std::function<bool()> locked;               // a lock waits for the password
        std::function<void()> unlocked;             // the right password was entered
        std::function<void(int)> idleMinutesChosen; // the user's new idle setting; 0 is never
    };
    static void set(Hooks hooks);

    static void lockNow();
    static bool locked();
    static void unlocked();
    static void idleMinutesChosen(int minutes);
};
