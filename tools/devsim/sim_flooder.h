#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <netinet/in.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Garbage at a fixed rate to requesters, sent from a thread of its own so that a
// flood pours in evenly, one datagram every 1/rate s, whatever the simulator's
// event loop is doing: a receiver that keeps reading until its socket is empty
// finds no pause to stop in.
//
// Contract: Start and the destructor are called on one thread (the
// simulator's). The sending thread uses only what a flood carries: its socket,
// which the caller keeps open while the flooder lives, and its datagrams. The
// log function is called on the sending thread, once as each flood ends.
class TSimFlooder {
public:
    struct TFlood {
        int Socket = -1;
        sockaddr_in To{};
        int PerSecond = 0;
        int DurationMs = 0;
        QList<QByteArray> Pool; // sent round and round; not empty
        QString Name;           // who floods whom, for the log line
    };
    using TLog = std::function<void(const QString& line)>;

    explicit TSimFlooder(TLog log);
    ~TSimFlooder(); // ends every flood and joins the thread
    TSimFlooder(const TSimFlooder&) = delete;
    TSimFlooder& operator=(const TSimFlooder&) = delete;

    // False when a flood from that socket to that address and port runs already
    // (both Lantronix requests of one search come from one port).
    bool Start(TFlood flood);

private:
    using TClock = std::chrono::steady_clock;
    struct TRunning {
        TFlood Flood;
        TClock::time_point Started;
        std::int64_t Sent = 0;
        std::int64_t Missed = 0; // send failed (buffer full), or skipped after a stall
    };
    void Run();
    // Sends what each flood owes now, ends the floods whose time is up, and
    // returns when the next datagram is due.
    TClock::time_point SendDue();

    TLog FLog;
    std::mutex FMutex;
    std::condition_variable FChanged;
    std::vector<TRunning> FRunning; // guarded by FMutex
    bool FStop = false;             // guarded by FMutex
    bool FAdded = false;            // guarded by FMutex
    std::thread FThread;
};

// How many datagrams a flood of perSecond owes elapsed after its start: never
// more than its duration allows.
std::int64_t FloodDue(int perSecond, std::chrono::nanoseconds elapsed, int durationMs);
