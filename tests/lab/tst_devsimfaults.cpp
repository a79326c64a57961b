// The simulator's faults of the site-like labs, run in this process inside a
// network namespace of its own (run-in-netns.sh: this side 10.77.9.1, the
// devices 10.77.9.10 and up on the same interface): a controller that serves
// one client at a time, a Lantronix module that answers one request of two,
// the seeded loss of discovery datagrams, and one request answered with many
// MACs.

#include "device_simulator.h"
#include "sim_device.h"
#include "sim_encoders.h"

#include <QElapsedTimer>
#include <QSet>
#include <QTest>

#include <arpa/inet.h>
#include <cerrno>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int AnswerTimeoutMs = 10'000;
// Everything runs on this thread's event loop over one veth pair: once this
// long passes with nothing new, nothing more comes.
constexpr int QuietMs = 500;

const char* const Device = "10.77.9.10";

// A socket of this side, closed with the object.
class TSocket {
public:
    explicit TSocket(int type) : FFd(socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)) {}
    ~TSocket() {
        if (FFd >= 0)
            close(FFd);
    }
    TSocket(const TSocket&) = delete;
    TSocket& operator=(const TSocket&) = delete;

    int Fd() const { return FFd; }

    bool Connect(const char* ip, std::uint16_t port) const {
        const sockaddr_in to = Endpoint(ip, port);
        return ::connect(FFd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0 ||
               errno == EINPROGRESS;
    }

    bool SendTo(const QByteArray& bytes, const char* ip, std::uint16_t port) const {
        const sockaddr_in to = Endpoint(ip, port);
        return sendto(FFd, bytes.constData(), static_cast<std::size_t>(bytes.size()), 0,
                      reinterpret_cast<const sockaddr*>(&to),
                      sizeof to) == static_cast<ssize_t>(bytes.size());
    }

    // The connection is made (without waiting).
    bool Connected() const {
        pollfd ready{FFd, POLLOUT, 0};
        int error = 0;
        socklen_t length = sizeof error;
        return poll(&ready, 1, 0) == 1 &&
               getsockopt(FFd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    }

    bool Send(const QByteArray& bytes) const {
        return send(FFd, bytes.constData(), static_cast<std::size_t>(bytes.size()), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(bytes.size());
    }

    // What has come: each datagram, or the stream's pieces so far. Ended is set
    // when the peer reset or closed the connection.
    QList<QByteArray> Received;
    bool Ended = false;

    void Read() {
        char buffer[2048];
        for (;;) {
            const ssize_t count = recv(FFd, buffer, sizeof buffer, 0);
            if (count > 0) {
                Received.append(QByteArray(buffer, count));
                continue;
            }
            // A connection still being made is not an end.
            if (count == 0 || (errno != EAGAIN && errno != EINTR && errno != ENOTCONN))
                Ended = true;
            return;
        }
    }

    QByteArray Stream() const { return Received.join(); }

private:
    static sockaddr_in Endpoint(const char* ip, std::uint16_t port) {
        sockaddr_in endpoint{};
        endpoint.sin_family = AF_INET;
        endpoint.sin_port = htons(port);
        inet_pton(AF_INET, ip, &endpoint.sin_addr);
        return endpoint;
    }

    int FFd;
};

// Lets the simulator work until none of sockets has received anything new for
// QuietMs.
void Settle(const std::vector<std::unique_ptr<TSocket>>& sockets) {
    QElapsedTimer clock;
    clock.start();
    qsizetype seen = -1;
    qint64 quietSince = 0;
    while (clock.elapsed() < AnswerTimeoutMs) {
        QTest::qWait(20);
        qsizetype now = 0;
        for (const auto& socket : sockets) {
            socket->Read();
            now += socket->Received.size();
        }
        if (now != seen) {
            seen = now;
            quietSince = clock.elapsed();
        } else if (clock.elapsed() - quietSince >= QuietMs) {
            return;
        }
    }
}

std::unique_ptr<TDeviceSimulator> StartSimulator(const QByteArray& json) {
    QString error;
    std::optional<TSimConfig> config = ParseSimConfig(json, error);
    if (!config) {
        qWarning().noquote() << "configuration:" << error;
        return nullptr;
    }
    auto simulator = std::make_unique<TDeviceSimulator>(std::move(*config));
    if (!simulator->Start(error)) {
        qWarning().noquote() << "start:" << error;
        return nullptr;
    }
    return simulator;
}

// Sends one QEL request from each of count sockets of their own, one after
// another, and tells which got an answer: '1' answered, '0' not.
QByteArray AnsweredRequests(int count) {
    std::vector<std::unique_ptr<TSocket>> sockets;
    for (int i = 0; i < count; ++i) {
        sockets.push_back(std::make_unique<TSocket>(SOCK_DGRAM));
        sockets.back()->SendTo("QEL?", Device, SimQELPort);
        // The simulator takes each request before the next one comes.
        QTest::qWait(5);
    }
    Settle(sockets);
    QByteArray pattern;
    for (const auto& socket : sockets)
        pattern.append(socket->Received.isEmpty() ? '0' : '1');
    return pattern;
}

} // namespace

class TestDevsimFaults : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void oneClientAtATime();
    void lantronixAnswersOneRequest_data();
    void lantronixAnswersOneRequest();
    void lossIsSeeded();
    void manyMACsAnswerOneRequest();
};

// While one client is connected, a second is reset at once; once the first has
// gone, the next is served.
void TestDevsimFaults::oneClientAtATime() {
    const auto simulator = StartSimulator(
        R"({"devices": [{"ip": "10.77.9.10", "controller": {"type": "ST40", "form": 1,
               "firmware": [2, 6], "hardware": [1, 5]}, "faults": {"oneClient": true}}]})");
    QVERIFY(simulator);
    const QByteArray handshake = EncodeHandshakeReply(1);

    auto first = std::make_unique<TSocket>(SOCK_STREAM);
    QVERIFY(first->Connect(Device, SimControllerPort));
    QTRY_VERIFY_WITH_TIMEOUT(first->Connected(), AnswerTimeoutMs);
    QVERIFY(first->Send("QEL?"));
    QTRY_VERIFY_WITH_TIMEOUT((first->Read(), first->Stream() == handshake), AnswerTimeoutMs);

    TSocket second(SOCK_STREAM);
    QVERIFY(second.Connect(Device, SimControllerPort));
    QTRY_VERIFY_WITH_TIMEOUT((second.Read(), second.Ended), AnswerTimeoutMs);
    QVERIFY(second.Received.isEmpty());

    // The first client is still served.
    QVERIFY(first->Send("QELi"));
    QTRY_VERIFY_WITH_TIMEOUT((first->Read(), first->Stream().size() > handshake.size()),
                             AnswerTimeoutMs);
    first.reset();
    QTest::qWait(QuietMs); // the simulator sees the first client go

    TSocket third(SOCK_STREAM);
    QVERIFY(third.Connect(Device, SimControllerPort));
    QTRY_VERIFY_WITH_TIMEOUT(third.Connected(), AnswerTimeoutMs);
    QVERIFY(third.Send("QEL?"));
    QTRY_VERIFY_WITH_TIMEOUT((third.Read(), third.Stream() == handshake), AnswerTimeoutMs);
    QVERIFY(!third.Ended);
}

void TestDevsimFaults::lantronixAnswersOneRequest_data() {
    QTest::addColumn<QByteArray>("replies");
    QTest::addColumn<QByteArray>("expectedTypes");

    QTest::newRow("both") << QByteArray("both") << QByteArray("\xF5\xF7");
    QTest::newRow("product") << QByteArray("product") << QByteArray("\xF7");
    QTest::newRow("firmware") << QByteArray("firmware") << QByteArray("\xF5");
}

// The two requests each from a socket of their own; the reply types that come.
void TestDevsimFaults::lantronixAnswersOneRequest() {
    QFETCH(QByteArray, replies);
    QFETCH(QByteArray, expectedTypes);

    const auto simulator = StartSimulator(
        R"({"devices": [{"ip": "10.77.9.10", "lantronix": {"product": "X5", "firmware": "V6.7",
               "mac": "00:20:4A:00:09:10"}, "faults": {"lantronixReplies": ")" +
        replies + "\"}}]}");
    QVERIFY(simulator);
    std::vector<std::unique_ptr<TSocket>> sockets;
    for (const char query : {'\xF4', '\xF6'}) {
        sockets.push_back(std::make_unique<TSocket>(SOCK_DGRAM));
        QVERIFY(
            sockets.back()->SendTo(QByteArray("\0\x01\0", 3) + query, Device, SimLantronixPort));
    }
    Settle(sockets);
    QByteArray types;
    for (const auto& socket : sockets) {
        QVERIFY(socket->Received.size() <= 1);
        for (const QByteArray& reply : std::as_const(socket->Received)) {
            QVERIFY(reply.size() > 3);
            types.append(reply[3]);
        }
    }
    QCOMPARE(types.toHex(), expectedTypes.toHex());
}

// A request or its answer is lost at the configured rate, the same ones again
// for the same seed and the same requests; no loss and full loss are exact.
void TestDevsimFaults::lossIsSeeded() {
    const auto config = [](const QByteArray& loss) {
        return R"({"seed": 7, "loss": )" + loss +
               R"(, "devices": [{"ip": "10.77.9.10", "qel": {"type": "QNE"}}]})";
    };
    constexpr int requests = 60;
    QByteArray patterns[2];
    for (QByteArray& pattern : patterns) {
        const auto simulator = StartSimulator(config("0.3"));
        QVERIFY(simulator);
        pattern = AnsweredRequests(requests);
    }
    QCOMPARE(patterns[1], patterns[0]);
    // 0.7 * 0.7 of the requests answered: 29 or so.
    const qsizetype answered = patterns[0].count('1');
    QVERIFY2(answered >= 12 && answered <= 48, patterns[0].constData());

    for (const auto& [loss, expected] : {std::pair{"0", "1111111111"}, {"1", "0000000000"}}) {
        const auto simulator = StartSimulator(config(loss));
        QVERIFY(simulator);
        QCOMPARE(AnsweredRequests(10), QByteArray(expected));
    }
}

// manyMACs: one QEL request brings that many valid replies from the device's
// address, each with another MAC, counting up from its own.
void TestDevsimFaults::manyMACsAnswerOneRequest() {
    constexpr int MACs = 300;
    const auto simulator = StartSimulator(
        R"({"devices": [{"ip": "10.77.9.10", "qel": {"type": "QNE", "mac": "00:1A:2B:3C:FF:F0"},
               "faults": {"manyMACs": 300, "manyMACsPerSecond": 5000}}]})");
    QVERIFY(simulator);
    std::vector<std::unique_ptr<TSocket>> sockets;
    sockets.push_back(std::make_unique<TSocket>(SOCK_DGRAM));
    QVERIFY(sockets.back()->SendTo("QEL?", Device, SimQELPort));
    Settle(sockets);
    TQELReplyConfig qel;
    qel.TypeCode = QByteArray("QNE");
    QSet<QByteArray> replies;
    for (const QByteArray& reply : std::as_const(sockets.back()->Received))
        replies.insert(reply);
    QCOMPARE(sockets.back()->Received.size(), MACs);
    QCOMPARE(replies.size(), MACs);
    // The first is the device's own reply; the next MAC carries into the fourth byte.
    qel.MAC = TMACBytes{0x00, 0x1A, 0x2B, 0x3C, 0xFF, 0xF0};
    QVERIFY(replies.contains(EncodeQELReply(qel)));
    qel.MAC = TMACBytes{0x00, 0x1A, 0x2B, 0x3D, 0x00, 0x00};
    QVERIFY(replies.contains(EncodeQELReply(qel)));
    qel.MAC = TMACBytes{0x00, 0x1A, 0x2B, 0x3D, 0x01, 0x1B};
    QVERIFY(replies.contains(EncodeQELReply(qel)));
}

QTEST_GUILESS_MAIN(TestDevsimFaults)
#include "tst_devsimfaults.moc"
