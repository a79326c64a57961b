#pragma once

// Queued signals carry values from one thread to the other through Qt's event
// queue, which Qt orders with its own locks. Qt is not instrumented, so
// ThreadSanitizer cannot see those locks and would take a hand-over for a race.
// These annotations spell out that order where the checker sees it; outside a
// ThreadSanitizer build they are nothing.
//
// The sending side opens a TThreadSend around the emit: the release comes
// first, so whatever the sender wrote before is ordered before the receiver's
// ThreadReceived. The emit itself copies the arguments into Qt's event after
// that release, and the receiver may run before the emit has returned, so the
// checker skips the emit's own accesses: Qt's copy and the wake-up of the other
// thread's event loop (GLib's eventfd), both ordered by Qt's lock. The receiver
// reads the arguments after ThreadReceived.
//
// Contract: any thread. One address per direction, so a receiver sees at least
// as much as the message it takes was sent with (a little more when the sender
// has sent again since). A TThreadSend is only around emits and posts whose
// receivers live on the other thread: a slot run directly inside it would not be
// checked.

#if defined(__SANITIZE_THREAD__)
#define TROVIX_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TROVIX_THREAD_SANITIZER 1
#endif
#endif

#ifdef TROVIX_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
#endif

enum class TThreadHop { ToEngine, ToGui };

#ifdef TROVIX_THREAD_SANITIZER
namespace ThreadOrder {
// One per direction; only their addresses count.
inline char Channels[2];

inline void* Channel(TThreadHop hop) {
    return &Channels[static_cast<int>(hop)];
}
} // namespace ThreadOrder
#endif

// Around an emit (or a post) to the other thread.
class TThreadSend {
public:
#ifdef TROVIX_THREAD_SANITIZER
    explicit TThreadSend(TThreadHop hop) : FChannel(ThreadOrder::Channel(hop)) {
        __tsan_release(FChannel);
        // The checker skips every access and every synchronisation until the
        // matching post_signal, as it does inside a lock's own wake-up.
        __tsan_mutex_pre_signal(FChannel, 0);
    }
    ~TThreadSend() {
        __tsan_mutex_post_signal(FChannel, 0);
    }
#else
    explicit TThreadSend(TThreadHop) {}
#endif
    TThreadSend(const TThreadSend&) = delete;
    TThreadSend& operator=(const TThreadSend&) = delete;

private:
#ifdef TROVIX_THREAD_SANITIZER
    void* FChannel;
#endif
};

// On the receiving side, before reading what came.
inline void ThreadReceived([[maybe_unused]] TThreadHop hop) {
#ifdef TROVIX_THREAD_SANITIZER
    __tsan_acquire(ThreadOrder::Channel(hop));
#endif
}
