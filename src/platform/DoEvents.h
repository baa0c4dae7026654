// The two ways a step waits: let pending window events run, or block the thread.
#pragma once

namespace platform {

// Runs the events that are waiting (timer ticks, clicks, repaints), then returns.
void doEvents();
// Blocks the one thread for ms milliseconds; nothing else runs meanwhile.
void Sleep(int ms);

} // namespace platform
