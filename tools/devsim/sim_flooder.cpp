#include "sim_flooder.h"

#include <algorithm>
#include <sys/socket.h>

using namespace Qt::StringLiterals;

namespace {

// After a stall (the machine was busy) a flood sends at most this many at once;
// the rest of its backlog is skipped, so a flood stays a flood and not a burst.
constexpr std::int64_t MaxBurst = 1000;
// The thread looks at its floods at least this often.
constexpr auto MaxSleep = std::chrono::milliseconds(1);

} // namespace

std::int64_t FloodDue(int perSecond, std::chrono::nanoseconds elapsed, int durationMs) {
    const std::chrono::nanoseconds limit = std::chrono::milliseconds(durationMs);
    const std::int64_t nanoseconds =
        std::clamp(elapsed, std::chrono::nanoseconds(0), limit).count();
    // Whole seconds first, so that rate times nanoseconds cannot overflow.
    constexpr std::int64_t Second = 1'000'000'000;
    return perSecond * (nanoseconds / Second) + perSecond * (nanoseconds % Second) / Second;
}

TSimFlooder::TSimFlooder(TLog log) : FLog(std::move(log)) {}

TSimFlooder::~TSimFlooder() {
    {
        const std::lock_guard lock(FMutex);
        FStop = true;
    }
    FChanged.notify_all();
    if (FThread.joinable())
        FThread.join();
}

bool TSimFlooder::Start(TFlood flood) {
    {
        const std::lock_guard lock(FMutex);
        for (const TRunning& running : FRunning) {
            if (running.Flood.Socket == flood.Socket &&
                running.Flood.To.sin_addr.s_addr == flood.To.sin_addr.s_addr &&
                running.Flood.To.sin_port == flood.To.sin_port)
                return false;
        }
        FRunning.push_back({std::move(flood), TClock::now()});
        FAdded = true;
    }
    FChanged.notify_all();
    if (!FThread.joinable())
        FThread = std::thread([this] { Run(); });
    return true;
}

void TSimFlooder::Run() {
    std::unique_lock lock(FMutex);
    for (;;) {
        FChanged.wait(lock, [this] { return FStop || !FRunning.empty(); });
        if (FStop)
            return;
        FAdded = false;
        const TClock::time_point next = SendDue();
        FChanged.wait_until(lock, next, [this] { return FStop || FAdded; });
    }
}

TSimFlooder::TClock::time_point TSimFlooder::SendDue() {
    const TClock::time_point now = TClock::now();
    TClock::time_point next = now + MaxSleep;
    for (auto it = FRunning.begin(); it != FRunning.end();) {
        TRunning& running = *it;
        const TFlood& flood = running.Flood;
        const std::chrono::nanoseconds elapsed = now - running.Started;
        const std::int64_t owed =
            FloodDue(flood.PerSecond, elapsed, flood.DurationMs) - running.Sent - running.Missed;
        for (std::int64_t i = 0; i < std::min(owed, MaxBurst); ++i) {
            const QByteArray& datagram = flood.Pool[static_cast<qsizetype>(
                (running.Sent + running.Missed) % flood.Pool.size())];
            if (sendto(flood.Socket, datagram.constData(),
                       static_cast<std::size_t>(datagram.size()), MSG_DONTWAIT,
                       reinterpret_cast<const sockaddr*>(&flood.To), sizeof flood.To) < 0)
                ++running.Missed;
            else
                ++running.Sent;
        }
        if (owed > MaxBurst)
            running.Missed += owed - MaxBurst;
        if (elapsed >= std::chrono::milliseconds(flood.DurationMs)) {
            FLog(flood.Name +
                 u" ended: %1 sent, %2 not sent in %3 ms"_s.arg(running.Sent)
                     .arg(running.Missed)
                     .arg(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));
            it = FRunning.erase(it);
            continue;
        }
        const auto spacing = std::chrono::nanoseconds(1'000'000'000 / flood.PerSecond);
        next = std::min(next, running.Started + spacing * (running.Sent + running.Missed + 1));
        ++it;
    }
    return next;
}
