#pragma once

#include "device_record.h"
#include "sanitizer_slowdown.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>

// What the fault-matrix tests share: a probe of the GUI thread's responsiveness,
// waiting in a real event loop, the simulators' logs, and the modules a search
// must end with. GUI thread only.

// A timer every 10 ms on the GUI thread; the worst lateness of a tick is the
// longest the window would have kept a key press or a click waiting. Measures
// only while the event loop runs it: the gap up to the first tick after Resume
// (or creation) is not counted, so work done outside the event loop, such as
// building the window before its first search, stays out.
class TLatencyProbe : public QObject {
    Q_OBJECT
public:
    static constexpr int IntervalMs = 10;

    TLatencyProbe();
    void Pause();
    void Resume();
    qint64 WorstDelayMs() const { return FWorstMs; }
    // When the worst delay ended, in ms since the probe was made.
    qint64 WorstAtMs() const { return FWorstAtMs; }
    qint64 Ticks() const { return FTicks; }

private:
    void Tick();

    QTimer FTimer;
    QElapsedTimer FClock;
    qint64 FLastMs = -1; // -1: the next tick only arms the probe
    qint64 FWorstMs = 0;
    qint64 FWorstAtMs = 0;
    qint64 FTicks = 0;
};

// Runs the GUI thread's event loop, as the application does, until done() holds
// (checked every 20 ms) or timeoutMs have passed. Returns done()'s last value.
bool RunEventLoopUntil(const std::function<bool()>& done, int timeoutMs);

// Runs the event loop for milliseconds.
void RunEventLoopFor(int milliseconds);

// The logs of the simulators of the lab named by TROVIX_LAB_PREFIX, one string.
QString LabLogs();

// A module as the main window must hold it once the search is over.
struct TExpectedModule {
    QString IP;
    QString Connection;        // name of the PC's connection (the lab's lanK)
    QString LocalIP;           // that connection's address
    std::uint8_t Kind = 0;     // DiscoveryKind
    std::uint8_t NoAnswer = 0; // 1: its controller gave no valid answer
    bool Recognized = true;    // shown under its connection, not "Unrecognized devices"
    TPropertyList ModuleRows;
    TPropertyList DeviceRows;
};

// The modules each lab must end with: the lab's well-behaved modules with every
// row, and those whose controller fails with their discovery rows only.
QList<TExpectedModule> ExpectedModules(const QString& lab);
// Addresses that may or may not appear (a reply padded past any real size).
QStringList ToleratedAddresses(const QString& lab);
// Lines the simulators must have logged during the first search, as regular
// expressions: the evidence that every fault of the lab really happened.
QStringList FaultEvidence(const QString& lab);

// One line per row, "id: text", for comparisons that print readably.
QString Describe(const TPropertyList& rows);
