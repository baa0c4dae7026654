// Lets tests make the k-th file step of a maintenance routine fail, to prove nothing is lost.
#pragma once

#include <functional>

namespace data {

class FaultInjection {
public:
    // 0 turns injection off; otherwise step k (counting from 1 after reset) throws.
    static void failAtStep(int k);
    static int stepsSeen();
    // Called before each step that changes files; throws DbError when this is the chosen step.
    static void checkpoint(const char* step);
    // Called at every checkpoint before the failure check, so a test can look at the files between
    // steps; empty turns it off.
    static void setObserver(std::function<void(const char* step)> observer);
};

} // namespace data
