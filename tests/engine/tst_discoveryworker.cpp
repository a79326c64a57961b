// The discovery worker on real sockets; runs in a namespace of its own with the
// addresses 10.77.9.1 (ours) and 10.77.9.2 (a device). The worker lives on the
// test's thread here: its contract asks only that every call and signal happen
// on the thread it lives on.
#include "addp_codec.h"
#include "catalogue.h"
#include "discovery_worker.h"
#include "fake_peers.h"
#include "fake_replies.h"
#include "lantronix_codec.h"
#include "qel_codec.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <memory>
#include <mutex>

using namespace Qt::StringLiterals;

namespace {

const QString Local = u"10.77.9.1"_s;
const QString Peer = u"10.77.9.2"_s;

// A QEL reply padded with fields the decoder ignores to exactly size bytes.
QByteArray PaddedQELReply(const QByteArray& typeCode, int size) {
    constexpr char IgnoredTag = 0x70;
    QByteArray reply = FakeQELReply(typeCode);
    while (reply.size() < size) {
        const int value = std::min<qsizetype>(255, size - reply.size() - 2);
        reply += IgnoredTag;
        reply += static_cast<char>(value);
        reply += QByteArray(value, 'p');
    }
    return reply;
}

QList<TDevice> Records(const QSignalSpy& replies) {
    QList<TDevice> records;
    for (const QList<QVariant>& signal : replies)
        records += signal.at(1).value<QList<TDevice>>();
    return records;
}

} // namespace

class TestDiscoveryWorker : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void answersBecomeRecords_data();
    void answersBecomeRecords();
    void unusableAddressIsReportedAndTheSearchGoesOn();
    void stopHandsOverWhatArrived();
    void oversizedDatagramsAreDropped();

private:
    std::unique_ptr<TDM> FDM;
    QByteArray FModuleCode;
};

void TestDiscoveryWorker::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    FDM = std::make_unique<TDM>(TConfigPersistence::LoadOnly);
    DM = FDM.get();
    DM->LoadEnglishTexts();
    FModuleCode = DM->DeviceTypeNames.begin()->first.toLatin1();
}

void TestDiscoveryWorker::answersBecomeRecords_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("requests"); // datagrams the device must see, in order
    QTest::newRow("QEL broadcast") << int(DiscoveryKind::QEL) << 1;
    QTest::newRow("Lantronix broadcast, two requests") << int(DiscoveryKind::Lantronix) << 2;
    QTest::newRow("ADDP multicast") << int(DiscoveryKind::Digi) << 1;
}

// Each protocol's requests reach a device on its port, and its answer comes
// back as a record with the device's and the connection's addresses.
void TestDiscoveryWorker::answersBecomeRecords() {
    QFETCH(int, kind);
    QFETCH(int, requests);
    const TDiscoveryProtocol& protocol = *ProtocolOf(static_cast<std::uint8_t>(kind));
    std::mutex seenLock; // the device answers on a thread of its own
    QList<QByteArray> seen;
    TFakeUDPResponder device(
        protocol.Port,
        [&](const QByteArray& request, const QString& from) -> QList<TFakeReply> {
            const std::lock_guard lock(seenLock);
            seen.append(request);
            if (from != Local)
                return {};
            if (kind == DiscoveryKind::QEL)
                return {{Peer, FakeQELReply(FModuleCode)}};
            if (kind == DiscoveryKind::Digi)
                return {{Peer, FakeADDPReply()}};
            return {{Peer,
                     request == protocol.Requests.first() ? FakeLantronixF5() : FakeLantronixF7()}};
        },
        protocol.Multicast ? ADDPGroup : nullptr, protocol.Multicast ? "10.77.9.1" : nullptr);
    TDiscoveryWorker worker(protocol);
    QSignalSpy replies(&worker, &TDiscoveryWorker::Replies);
    QSignalSpy unusable(&worker, &TDiscoveryWorker::PortUnusable);
    worker.Discover(Local);
    QTRY_COMPARE(Records(replies).size(), requests);
    {
        const std::lock_guard lock(seenLock);
        QCOMPARE(seen, protocol.Requests);
    }
    for (const TDevice& record : Records(replies)) {
        QCOMPARE(record.IP, Peer);
        QCOMPARE(record.LocalIP, Local);
        QCOMPARE(record.Kind, protocol.Kind);
    }
    QCOMPARE(replies.first().at(0).value<std::uint8_t>(), protocol.Kind);
    QCOMPARE(unusable.size(), 0);
}

// An address the PC does not hold (the connection went away, or the system
// refuses the socket) is reported with the protocol's port; the next
// connection is searched all the same.
void TestDiscoveryWorker::unusableAddressIsReportedAndTheSearchGoesOn() {
    TFakeUDPResponder device(QELPort, [&](const QByteArray&, const QString&) {
        return QList<TFakeReply>{{Peer, FakeQELReply(FModuleCode)}};
    });
    TDiscoveryWorker worker(*ProtocolOf(DiscoveryKind::QEL));
    QSignalSpy replies(&worker, &TDiscoveryWorker::Replies);
    QSignalSpy unusable(&worker, &TDiscoveryWorker::PortUnusable);
    worker.Discover(u"10.77.200.1"_s);
    QCOMPARE(unusable.size(), 1);
    QCOMPARE(unusable.first().at(0).value<std::uint16_t>(), QELPort);
    QCOMPARE(unusable.first().at(1).toString(), u"10.77.200.1"_s);
    worker.Discover(u"0.0.0.0"_s); // no address: nothing to bind, nothing to say
    QCOMPARE(unusable.size(), 1);
    worker.Discover(Local);
    QTRY_COMPARE(Records(replies).size(), 1);
    QCOMPARE(worker.Ports().size(), 1);
}

// A burst that reaches the socket while the engine is busy elsewhere is all
// handed over, also when listening stops right after.
void TestDiscoveryWorker::stopHandsOverWhatArrived() {
    TDiscoveryWorker worker(*ProtocolOf(DiscoveryKind::QEL));
    QSignalSpy replies(&worker, &TDiscoveryWorker::Replies);
    worker.Discover(Local);
    QCOMPARE(worker.Ports().size(), 1);
    constexpr int Burst = 300;
    const QByteArray reply = FakeQELReply(FModuleCode);
    for (int i = 0; i < Burst; ++i)
        SendDatagram(Peer, Local, worker.Ports().first(), reply);
    worker.StopListening();
    QCOMPARE(Records(replies).size(), Burst);
    QVERIFY(worker.Ports().isEmpty());
}

void TestDiscoveryWorker::oversizedDatagramsAreDropped() {
    TDiscoveryWorker worker(*ProtocolOf(DiscoveryKind::QEL));
    QSignalSpy replies(&worker, &TDiscoveryWorker::Replies);
    worker.Discover(Local);
    const std::uint16_t port = worker.Ports().first();
    const QByteArray longest = PaddedQELReply(FModuleCode, TDiscoveryWorker::MaxDatagramSize);
    QCOMPARE(longest.size(), TDiscoveryWorker::MaxDatagramSize);
    SendDatagram(Peer, Local, port,
                 PaddedQELReply(FModuleCode, TDiscoveryWorker::MaxDatagramSize + 1));
    SendDatagram(Peer, Local, port, longest);
    QTRY_COMPARE(worker.DatagramsRead(), 2);
    QCOMPARE(Records(replies).size(), 1);
    QCOMPARE(worker.RepliesTaken(), 1);
}

QTEST_GUILESS_MAIN(TestDiscoveryWorker)
#include "tst_discoveryworker.moc"
