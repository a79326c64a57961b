// ADDP configuration requests through the search run and the engine thread, on
// real sockets in a namespace of its own: the PC is 10.77.9.1, a fake Digi
// module answers from 10.77.9.2 (what it answers is up to each case). The
// request leaves from the connection's address, waits 3 s for its response,
// is sent once more, and then counts as unanswered; responses for another
// module or another request are no answer.
#include "addp_codec.h"
#include "addp_config_codec.h"
#include "fake_peers.h"
#include "search_run.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <atomic>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(TADDPOutcome)

namespace {

const QString Local = u"10.77.9.1"_s;
const QString Module = u"10.77.9.2"_s;
const TADDPMAC MAC{0x00, 0x40, 0x9D, 0x00, 0x09, 0x02};
const TADDPMAC OtherMAC{0x00, 0x40, 0x9D, 0x00, 0x09, 0x03};

QByteArray Response(int type, const TADDPMAC& mac, int error) {
    QByteArray payload("\x01\x06", 2);
    payload.append(reinterpret_cast<const char*>(mac.data()), 6);
    payload.append("\x11\x01", 2);
    payload.append(char(error));
    QByteArray out("DIGI");
    out.append(char(0));
    out.append(char(type));
    out.append(char(0));
    out.append(char(payload.size()));
    return out + payload;
}

// A static settings request from the PC's connection to the module.
TADDPConfigRequest StaticRequest(const TADDPIPv4& ip) {
    TADDPConfigRequest request;
    request.Kind = TADDPConfigRequest::TKind::Static;
    request.LocalAddress = Local;
    request.MAC = MAC;
    request.IP = ip;
    request.Mask = {255, 255, 255, 0};
    request.Password = TSecretBytes("dbps");
    return request;
}

// What the fake module does with the n-th request (from 1).
enum class TBehaviour { AnswerFirst, AnswerSecond, Never, DistractorsFirst };

} // namespace

Q_DECLARE_METATYPE(TBehaviour)

class TestADDPConfigure : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void outcomes_data();
    void outcomes();
    void connectionGoneIsNotSent();
    void stoppedRequestIsNotRepeated_data();
    void stoppedRequestIsNotRepeated();
};

void TestADDPConfigure::outcomes_data() {
    QTest::addColumn<TBehaviour>("behaviour");
    QTest::addColumn<TADDPOutcome>("outcome");
    QTest::addColumn<int>("requests");
    QTest::addColumn<int>("minMs");

    QTest::newRow("answered at once") << TBehaviour::AnswerFirst << TADDPOutcome::Done << 1 << 0;
    QTest::newRow("first lost, second answered")
        << TBehaviour::AnswerSecond << TADDPOutcome::Done << 2 << 2900;
    QTest::newRow("never answered") << TBehaviour::Never << TADDPOutcome::NoAnswer << 2 << 5900;
    QTest::newRow("other module and other request first")
        << TBehaviour::DistractorsFirst << TADDPOutcome::WrongPassword << 1 << 0;
}

void TestADDPConfigure::outcomes() {
    QFETCH(TBehaviour, behaviour);
    QFETCH(TADDPOutcome, outcome);
    QFETCH(int, requests);
    QFETCH(int, minMs);

    std::atomic<int> received{0};
    QMutex mutex;
    QStringList senders;
    const TFakeUDPResponder module(
        ADDPPort,
        [&](const QByteArray& request, const QString& from) {
            QList<TFakeReply> replies;
            if (request.size() < 6 || request[5] != char(ADDPMessage::StaticRequest))
                return replies;
            const int n = ++received;
            {
                const QMutexLocker lock(&mutex);
                senders.append(from);
            }
            switch (behaviour) {
            case TBehaviour::AnswerFirst:
                replies.append({Module, Response(4, MAC, 0)});
                break;
            case TBehaviour::AnswerSecond:
                if (n == 2)
                    replies.append({Module, Response(4, MAC, 0)});
                break;
            case TBehaviour::Never:
                break;
            case TBehaviour::DistractorsFirst:
                replies.append({Module, Response(4, OtherMAC, 0)});
                replies.append({Module, Response(6, MAC, 0)});
                replies.append({Module, Response(2, MAC, 0)});
                replies.append({Module, QByteArray("DIGI\0\x04\0\x40", 8)});
                replies.append({Module, Response(4, MAC, 1), 50});
                break;
            }
            return replies;
        },
        ADDPGroup, "10.77.9.1");

    TDiscoveryRun run;
    QSignalSpy done(&run, &TDiscoveryRun::ADDPConfigured);
    QElapsedTimer clock;
    clock.start();
    const quint64 ticket = run.ConfigureADDP(StaticRequest({10, 77, 9, 50}));
    QVERIFY(done.wait(20'000));
    const qint64 elapsed = clock.elapsed();
    QCOMPARE(done.size(), 1);
    QCOMPARE(done[0][0].toULongLong(), ticket);
    QCOMPARE(done[0][1].value<TADDPOutcome>(), outcome);
    QCOMPARE(received.load(), requests);
    QVERIFY2(elapsed >= minMs, qPrintable(QString::number(elapsed)));
    const QMutexLocker lock(&mutex);
    for (const QString& sender : std::as_const(senders))
        QCOMPARE(sender, Local);
}

// The connection's address went away since the search: nothing can leave from
// it, and the system says why.
void TestADDPConfigure::connectionGoneIsNotSent() {
    TDiscoveryRun run;
    QSignalSpy done(&run, &TDiscoveryRun::ADDPConfigured);
    TADDPConfigRequest request;
    request.LocalAddress = u"10.77.9.99"_s;
    request.MAC = MAC;
    run.ConfigureADDP(request);
    QVERIFY(done.wait(10'000));
    QCOMPARE(done[0][1].value<TADDPOutcome>(), TADDPOutcome::NotSent);
    // What the system said, as a kind the window can say in the user's words.
    const TSystemError reason = done[0][2].value<TSystemError>();
    QCOMPARE(int(reason.Fault), int(TSystemFault::AddressNotAvailable));
    QVERIFY(!reason.Words.isEmpty());
}

void TestADDPConfigure::stoppedRequestIsNotRepeated_data() {
    QTest::addColumn<bool>("cancel");
    QTest::newRow("stopped, then a corrected request") << true;
    QTest::newRow("replaced by a corrected request") << false;
}

// The module takes the first request without answering (as when its answer is
// lost), so the request waits for its repetition; then it is stopped, or a
// corrected one follows at once. The module gets the two in order and nothing
// after: a repetition of the first would undo the correction.
void TestADDPConfigure::stoppedRequestIsNotRepeated() {
    QFETCH(bool, cancel);

    QMutex mutex;
    QList<QByteArray> addresses; // of each static request, as received
    const TFakeUDPResponder module(
        ADDPPort,
        [&](const QByteArray& request, const QString&) {
            QList<TFakeReply> replies;
            if (request.size() < 12 || request[5] != char(ADDPMessage::StaticRequest))
                return replies;
            const QMutexLocker lock(&mutex);
            addresses.append(request.mid(8, 4));
            if (addresses.size() > 1)
                replies.append({Module, Response(4, MAC, 0)});
            return replies;
        },
        ADDPGroup, "10.77.9.1");
    const auto received = [&] {
        const QMutexLocker lock(&mutex);
        return addresses;
    };

    TDiscoveryRun run;
    QSignalSpy done(&run, &TDiscoveryRun::ADDPConfigured);
    const quint64 first = run.ConfigureADDP(StaticRequest({10, 77, 9, 51}));
    QTRY_COMPARE_WITH_TIMEOUT(received().size(), 1, 10'000);
    QElapsedTimer sinceFirst;
    sinceFirst.start();
    if (cancel)
        run.CancelADDP(first);
    const quint64 corrected = run.ConfigureADDP(StaticRequest({10, 77, 9, 50}));
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), 2, 10'000);
    QCOMPARE(done[0][0].toULongLong(), first);
    QCOMPARE(done[0][1].value<TADDPOutcome>(), TADDPOutcome::Stopped);
    QCOMPARE(done[1][0].toULongLong(), corrected);
    QCOMPARE(done[1][1].value<TADDPOutcome>(), TADDPOutcome::Done);

    // Past the time the first request's repetition would have gone out.
    QTest::qWait(
        int(std::max<qint64>(0, TADDPConfigure::ResponseWaitMs + 700 - sinceFirst.elapsed())));
    QCOMPARE(received(), (QList<QByteArray>{QByteArray("\x0a\x4d\x09\x33", 4),
                                            QByteArray("\x0a\x4d\x09\x32", 4)}));
    QCOMPARE(done.size(), 2);
}

QTEST_GUILESS_MAIN(TestADDPConfigure)
#include "tst_addpconfigure.moc"
