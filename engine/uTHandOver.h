#pragma once

// Queued signals carry values from one thread to the other through Qt's event
// queue, which Qt orders with its own locks. Qt is not instrumented, so
// ThreadSanitizer cannot see those locks and would take every hand-over for a
// race. Each message between the GUI and the engine thread is therefore sent
// while a THandOver lives and taken after THandOver::Take: the order Qt already
// guarantees, spelled out where the checker sees it. Uncontended and cheap: a
// search sends a few hundred messages.
//
// Contract: any thread. Never held while a slot of another object could run
// directly (only around emits whose receivers live on another thread).
class THandOver {
public:
    THandOver();
    ~THandOver();
    THandOver(const THandOver&) = delete;
    THandOver& operator=(const THandOver&) = delete;

    // On the receiving side, before reading what came.
    static void Take();
};
