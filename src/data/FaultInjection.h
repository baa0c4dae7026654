// Lets tests make the k-th file step of a maintenance routine fail, to prove nothing is lost.
#pragma once

namespace data {

class FaultInjection {
public:
    // 0 turns injection off; otherwise step k (counting from 1 after reset) throws.
    static void failAtStep(int k);
    static int stepsSeen();
    // Called before each step that changes files; throws DbError when this is the chosen step.
    static void checkpoint(const char* step);
};

} // namespace data
