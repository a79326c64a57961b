/*
 * Supplies the fault tests with a delay probe, event-loop waits, the simulators' logs and the
 * results each lab must produce. The probe derives a delay from the gap between two timer ticks,
 * so it has readings only while an event loop runs, as the wait functions make it do. The expected
 * modules are built from small row builders that look names up through DM, which must therefore be
 * set, with its texts loaded, before they are called. Describe turns expected and recorded rows
 * into the same kind of text, so the two can be compared as strings.
 */
#include "fault_lab.h"

#include "catalogue.h"
#include "device_tree.h"
#include "texts.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>

using namespace Qt::StringLiterals;

TLatencyProbe::TLatencyProbe() {
    // A coarse timer may be shifted by Qt to fire together with others, and that shift would count
    // as delay here.
    FTimer.setTimerType(Qt::PreciseTimer);
    FTimer.setInterval(IntervalMs);
    connect(&FTimer, &QTimer::timeout, this, &TLatencyProbe::Tick);
    // Started once and never restarted, so the time of the worst delay stays relative to the
    // probe's creation, pauses included.
    FClock.start();
    FTimer.start();
}

void TLatencyProbe::Pause() {
    FTimer.stop();
}

void TLatencyProbe::Resume() {
    // Without this the first tick after a pause would report the whole pause as one delay. The
    // worst value and the tick count carry on from before.
    FLastMs = -1;
    FTimer.start();
}

void TLatencyProbe::Tick() {
    const qint64 now = FClock.elapsed();
    ++FTicks;
    // The interval itself is not delay: with ticks at 1000 and 1035 ms the gap is 35 and the
    // lateness 25. An early tick gives a negative value, which never exceeds the worst, as that
    // starts at 0. Of two equal delays the first keeps its time.
    if (FLastMs >= 0 && now - FLastMs - IntervalMs > FWorstMs) {
        FWorstMs = now - FLastMs - IntervalMs;
        FWorstAtMs = now;
    }
    FLastMs = now;
}

// The done function runs on the calling thread and is called again after it first held, so it must
// bear repeated calls and its condition should last.
bool RunEventLoopUntil(const std::function<bool()>& done, int timeoutMs) {
    constexpr int CheckMs = 20;
    QEventLoop loop;
    QTimer check;
    check.setInterval(CheckMs);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    // The loop is the context object, so a timeout still pending when this function returns dies
    // with the loop and cannot call into it.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    // A condition that already holds returns at once, without processing a single event.
    if (done())
        return true;
    check.start();
    loop.exec();
    // Asked afresh rather than remembered, so a condition that came true between the last check
    // and the timeout still counts as success.
    return done();
}

void RunEventLoopFor(int milliseconds) {
    // The condition never holds, so the timeout alone ends the loop and the result carries no
    // information.
    RunEventLoopUntil([] { return false; }, milliseconds);
}

QString LabLogs() {
    // Where lab.sh keeps its simulators' logs ("lab.sh logs" prints them). Read
    // here rather than through a child process: under ThreadSanitizer a process
    // that has started a child (QProcess) may start no thread afterwards.
    const QDir state(qEnvironmentVariable("TMPDIR", u"/tmp"_s) + u"/trovix-lab-"_s +
                     qEnvironmentVariable("TROVIX_LAB_PREFIX"));
    QString logs;
    // Sorted by name, so the logs come in a stable order. A missing directory yields an empty
    // string, and a log that cannot be opened is left out without notice.
    for (const QString& name : state.entryList({u"*.log"_s}, QDir::Files, QDir::Name)) {
        QFile log(state.filePath(name));
        if (log.open(QIODevice::ReadOnly))
            logs += u"== "_s + log.fileName() + u'\n' + QString::fromUtf8(log.readAll());
    }
    return logs;
}

QString Describe(const TPropertyList& rows) {
    QStringList lines;
    // Rendered as the window renders them, so that expected texts and the
    // record's codes and numbers compare.
    for (const TProperty& row : rows)
        lines.append(QString::number(row.Id) + u": "_s + DisplayText(PropertyValueText(row)));
    // Rows keep their order, so two lists with the same rows in a different order do not compare
    // equal. The row builders below must follow the order in which the records hold them.
    return lines.join(u'\n');
}

namespace {

QString Model(const QString& code) {
    // An unknown code yields a readable placeholder, so a comparison fails showing the code
    // instead of the test crashing on a null slot.
    const TTextSlot* slot = DM->FindDeviceTypeName(code);
    return slot ? slot->Text() : u"<no model name for "_s + code + u'>';
}

TPropertyList QELRows(const QString& ip, const QString& type, const QString& mac) {
    return {{PropertyId::IP, ip},
            {PropertyId::Producer, u"QEL Technology"_s},
            {PropertyId::ID, DM->ModelNameOrCode(type)},
            {PropertyId::MAC, mac}};
}

// Both replies of one module merged, the product reply in front, its address
// and maker before the firmware reply's firmware.
TPropertyList LantronixRows(const QString& ip, const QString& product, const QString& mac,
                            const QString& firmware) {
    return {{PropertyId::Name, DM->LantronixProductName(product)},
            {PropertyId::MAC, mac},
            {PropertyId::IP, ip},
            {PropertyId::Producer, u"Lantronix"_s},
            {PropertyId::Firmware, firmware}};
}

TPropertyList ADDPRows(const QString& ip, const QString& mac, const QString& gateway,
                       const QString& firmware, const QString& name) {
    return {{PropertyId::Producer, u"DIGI"_s},
            {PropertyId::MAC, mac},
            {PropertyId::IP, ip},
            {PropertyId::Mask, u"255.255.255.0"_s},
            {PropertyId::Gateway, gateway},
            {PropertyId::Firmware, firmware},
            {PropertyId::Name, name}};
}

// A controller's rows: name, hardware, firmware, and memory and speed when given.
TPropertyList ControllerRows(const QString& type, const QString& hardware, const QString& firmware,
                             const QString& memory = QString(), const QString& speed = QString()) {
    TPropertyList rows = {{PropertyId::Name, Model(type)},
                          {PropertyId::Hardware, hardware},
                          {PropertyId::ControllerFirmware, firmware}};
    // Memory decides for both rows: a speed given without a memory size is dropped. The ST10
    // controllers pass neither and end up with three rows.
    if (!memory.isEmpty())
        rows.append({{PropertyId::MemoryCapacity, memory}, {PropertyId::CommSpeed, speed}});
    return rows;
}

TExpectedModule Module(const QString& ip, std::uint8_t kind, TPropertyList moduleRows,
                       TPropertyList deviceRows) {
    const QString subnet = ip.section(u'.', 0, 2);
    TExpectedModule module;
    module.IP = ip;
    module.Connection = u"lan"_s + ip.section(u'.', 2, 2);
    module.LocalIP = subnet + u".1"_s;
    module.Kind = kind;
    module.ModuleRows = std::move(moduleRows);
    module.DeviceRows = std::move(deviceRows);
    // Empty device rows are how a caller says that the controller fails. The member is tested, not
    // the parameter, which has been moved from by now.
    if (module.DeviceRows.isEmpty()) {
        module.NoAnswer = 1;
        module.Recognized = false;
    }
    return module;
}

// The well-behaved modules both labs share (see the labs' JSON).
QList<TExpectedModule> WellBehaved() {
    return {
        Module(u"10.77.1.10"_s, DiscoveryKind::QEL,
               QELRows(u"10.77.1.10"_s, u"QNE"_s, u"00:1A:2B:3C:4D:10"_s),
               ControllerRows(u"ST40"_s, u"1.5"_s, u"2.05"_s, u"256"_s, sM2.Text())),
        Module(u"10.77.1.11"_s, DiscoveryKind::Lantronix,
               LantronixRows(u"10.77.1.11"_s, u"X5"_s, u"00:20:4A:00:01:11"_s, u"V6.7.0.1"_s),
               ControllerRows(u"SG80"_s, u"H2.1"_s, u"3.10"_s, u"1024"_s, sM2.Text())),
        Module(u"10.77.1.12"_s, DiscoveryKind::Digi,
               ADDPRows(u"10.77.1.12"_s, u"00:40:9D:00:01:12"_s, u"10.77.1.1"_s, u"82001120_F"_s,
                        u"Digi Connect ME"_s),
               ControllerRows(u"PIS3"_s, u"R1.0"_s, u"1.123"_s, u"512"_s, sM1.Text())),
        Module(u"10.77.2.10"_s, DiscoveryKind::QEL,
               QELRows(u"10.77.2.10"_s, u"QNE"_s, u"00:1A:2B:3C:4E:10"_s),
               ControllerRows(u"ST10"_s, u"1.0"_s, u"1.02"_s)),
        Module(u"10.77.2.11"_s, DiscoveryKind::Digi,
               ADDPRows(u"10.77.2.11"_s, u"00:40:9D:00:02:11"_s, u"10.77.2.1"_s, u"82001120_H"_s,
                        u"Digi One SP"_s),
               ControllerRows(u"SG60"_s, u"3.4"_s, u"2.00"_s, u"7"_s, sM1.Text())),
        Module(u"10.77.2.13"_s, DiscoveryKind::Lantronix,
               LantronixRows(u"10.77.2.13"_s, u"E5"_s, u"00:20:4A:00:02:13"_s, u"V8.1.0.2"_s),
               ControllerRows(u"ST10"_s, u"1.0"_s, u"1.02"_s)),
    };
}

} // namespace

QList<TExpectedModule> ExpectedModules(const QString& lab) {
    QList<TExpectedModule> modules = WellBehaved();
    // Three of the udp lab's modules share these rows, since only their discovery replies differ.
    const TPropertyList st10 = ControllerRows(u"ST10"_s, u"1.0"_s, u"1.02"_s);
    if (lab == u"udp"_s) {
        // Replies that follow an empty and a 65,507-byte datagram.
        modules.append(Module(u"10.77.1.53"_s, DiscoveryKind::QEL,
                              QELRows(u"10.77.1.53"_s, u"QNW"_s, u"00:1A:2B:3C:4D:53"_s), st10));
        modules.append(Module(
            u"10.77.1.54"_s, DiscoveryKind::Lantronix,
            LantronixRows(u"10.77.1.54"_s, u"A9"_s, u"00:20:4A:00:01:54"_s, u"V7.0.0.0"_s), st10));
        modules.append(Module(u"10.77.1.55"_s, DiscoveryKind::Digi,
                              ADDPRows(u"10.77.1.55"_s, u"00:40:9D:00:01:55"_s, u"10.77.1.1"_s,
                                       u"82001120_J"_s, u"Digi Connect SP"_s),
                              st10));
        // A slow controller: its identification comes after 2 s, within the
        // limit of an exchange.
        modules.append(Module(u"10.77.2.30"_s, DiscoveryKind::QEL,
                              QELRows(u"10.77.2.30"_s, u"QNE"_s, u"00:1A:2B:3C:4E:30"_s),
                              ControllerRows(u"ST40"_s, u"2.0"_s, u"4.01"_s, u"64"_s, sM1.Text())));
        return modules;
    }
    // Controllers that never answer, drip their handshake or identification
    // (longer than an exchange may take), close mid-reply, answer the wrong
    // handshake or vanish: found by discovery, nothing more.
    modules.append(Module(u"10.77.1.20"_s, DiscoveryKind::QEL,
                          QELRows(u"10.77.1.20"_s, u"QNE"_s, u"00:1A:2B:3C:4D:20"_s), {}));
    modules.append(Module(u"10.77.1.21"_s, DiscoveryKind::QEL,
                          QELRows(u"10.77.1.21"_s, u"QNE"_s, u"00:1A:2B:3C:4D:21"_s), {}));
    // Its identification breaks off midway, and the empty list demands that no partial rows are
    // kept.
    modules.append(Module(u"10.77.1.22"_s, DiscoveryKind::Digi,
                          ADDPRows(u"10.77.1.22"_s, u"00:40:9D:00:01:22"_s, u"10.77.1.1"_s,
                                   u"82001120_G"_s, u"Digi Connect SP"_s),
                          {}));
    modules.append(
        Module(u"10.77.1.23"_s, DiscoveryKind::Lantronix,
               LantronixRows(u"10.77.1.23"_s, u"A9"_s, u"00:20:4A:00:01:23"_s, u"V7.0.0.0"_s), {}));
    modules.append(Module(u"10.77.1.24"_s, DiscoveryKind::QEL,
                          QELRows(u"10.77.1.24"_s, u"QNE"_s, u"00:1A:2B:3C:4D:24"_s), {}));
    modules.append(Module(u"10.77.1.25"_s, DiscoveryKind::Digi,
                          ADDPRows(u"10.77.1.25"_s, u"00:40:9D:00:01:25"_s, u"10.77.1.1"_s,
                                   u"82001120_K"_s, u"Digi Connect EM"_s),
                          {}));
    modules.append(Module(u"10.77.2.30"_s, DiscoveryKind::QEL,
                          QELRows(u"10.77.2.30"_s, u"QNE"_s, u"00:1A:2B:3C:4E:30"_s), {}));
    return modules;
}

QStringList ToleratedAddresses(const QString& lab) {
    // This address sends the 65,507-byte replies that FaultEvidence looks for.
    if (lab == u"udp"_s)
        return {u"10.77.1.52"_s};
    return {};
}

QStringList FaultEvidence(const QString& lab) {
    if (lab == u"udp"_s) {
        QStringList lines;
        // Two patterns per reply kind, one for the empty and one for the oversized datagram, so
        // eight in all. Dots and brackets are escaped because the strings are used as regular
        // expressions.
        for (const QString& protocol : {u"qel reply"_s, u"lantronix 0xF5 reply"_s,
                                        u"lantronix 0xF7 reply"_s, u"addp reply"_s}) {
            lines.append(u"10\\.77\\.1\\.51 "_s + protocol + u" to \\S+ \\(0 bytes\\)"_s);
            lines.append(u"10\\.77\\.1\\.52 "_s + protocol + u" to \\S+ \\(65507 bytes\\)"_s);
        }
        // These prefixes are pasted into a pattern and so come already escaped. The dot does not
        // match a line break, so address, protocol and junk count must stand in one log line.
        for (const QString& device : {u"10\\.77\\.1\\.53 qel"_s, u"10\\.77\\.1\\.54 lantronix"_s,
                                      u"10\\.77\\.1\\.55 addp"_s})
            lines.append(device + u".* \\(0, 65507, \\d+ bytes, 2 junk first\\)"_s);
        lines.append(u"10\\.77\\.2\\.30 tcp identification to \\S+, 21 bytes after 2000 ms"_s);
        return lines;
    }
    // One pattern for each of the seven modules that ExpectedModules adds for this lab with empty
    // device rows; the two lists must be changed together.
    return {u"10\\.77\\.1\\.20 tcp handshake from \\S+ left unanswered"_s,
            u"10\\.77\\.1\\.21 tcp handshake from \\S+ answered, form 1, dripped"_s,
            u"10\\.77\\.1\\.22 tcp identification to \\S+ cut after 10 of 23 bytes"_s,
            u"10\\.77\\.1\\.23 tcp handshake from \\S+ answered wrongly"_s,
            u"10\\.77\\.1\\.24 vanished: address removed"_s,
            u"10\\.77\\.1\\.25 vanished: its controller no longer listens"_s,
            u"10\\.77\\.2\\.30 tcp identification to \\S+, 21 bytes, dripped"_s};
}
