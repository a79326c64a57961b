// The UDP endpoint on real sockets; runs in a namespace of its own with the
// addresses 10.77.9.1 (ours) and 10.77.9.2 (a peer).
#include "uFakePeers.h"
#include "uSynchronize.h"
#include "uUDPEndpoint.h"

#include <QTest>
#include <QThread>

#include <atomic>
#include <stdexcept>

namespace {
const QString Local = QStringLiteral("10.77.9.1");
const QString Peer = QStringLiteral("10.77.9.2");
} // namespace

class TestEndpoint : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void bindFailureLeavesInactive();
    void deliversWithAddresses_data();
    void deliversWithAddresses();
    void handlerErrorsDoNotStopTheListener();
    void goingInactiveHandsOverWhatArrived();
    void oversizedDatagramsAreDropped();
};

void TestEndpoint::bindFailureLeavesInactive() {
    TUDPServer server;
    server.AddBinding().IP = QStringLiteral("10.77.200.1"); // not an address of this host
    // The address cannot be bound, so SetActive throws. The two checks below pin what must hold
    // afterwards: Active stays false, and sending through the unbound binding throws as well.
    QVERIFY_THROWS_EXCEPTION(EUDPError, server.SetActive(true));
    QVERIFY(!server.Active());
    QVERIFY_THROWS_EXCEPTION(EUDPError, server.Binding(0).Broadcast("x", 9, Peer));
}

void TestEndpoint::deliversWithAddresses_data() {
    QTest::addColumn<bool>("threaded");
    QTest::newRow("listener thread") << true;
    QTest::newRow("GUI thread") << false;
}

void TestEndpoint::deliversWithAddresses() {
    QFETCH(bool, threaded);
    TUDPServer server;
    server.ThreadedEvent = threaded;
    // Atomic because in the "listener thread" row the handler runs outside the thread that polls
    // the count.
    std::atomic<int> calls{0};
    QByteArray got;
    QString peerIP, localIP;
    bool onGuiThread = false;
    server.OnUDPRead = [&](const QByteArray& datagram, TUDPBinding& binding) {
        got = datagram;
        peerIP = binding.PeerIP;
        localIP = binding.IP;
        onGuiThread = IsGuiThread();
        // Counted last: once the test sees 1, the plain variables written above are complete and
        // can be read from the test's thread.
        ++calls;
    };
    server.AddBinding().IP = Local;
    server.SetActive(true);
    // The test sets no port, so the number to send to can only be read after SetActive has bound
    // the socket.
    const std::uint16_t port = server.Binding(0).Port;
    QVERIFY(port != 0);

    // The explicit length keeps the zero byte in the middle; without it the array would end after
    // the first byte.
    SendDatagram(Peer, Local, port, QByteArray("\x01\x00\x02", 3));
    // The wait also runs the event loop, which the "GUI thread" row needs for its handler call to
    // happen on this thread.
    QTRY_COMPARE(calls.load(), 1);
    QCOMPARE(got, QByteArray("\x01\x00\x02", 3));
    QCOMPARE(peerIP, Peer);
    QCOMPARE(localIP, Local);
    QCOMPARE(onGuiThread, !threaded);
}

void TestEndpoint::handlerErrorsDoNotStopTheListener() {
    TUDPServer server;
    server.ThreadedEvent = true;
    std::atomic<int> calls{0};
    server.OnUDPRead = [&](const QByteArray&, TUDPBinding&) {
        // Counts before throwing, so the first call is 1 and fails; 2 is reached only if the
        // listener survived the exception and delivered "second".
        if (++calls == 1)
            throw std::out_of_range("field runs past the end");
    };
    server.AddBinding().IP = Local;
    server.SetActive(true);
    SendDatagram(Peer, Local, server.Binding(0).Port, "first");
    SendDatagram(Peer, Local, server.Binding(0).Port, "second");
    QTRY_COMPARE(calls.load(), 2);
}

void TestEndpoint::goingInactiveHandsOverWhatArrived() {
    // A burst that reaches the socket while the GUI thread is busy elsewhere
    // must all be handled, also when the endpoint closes right after.
    TUDPServer server;
    int calls = 0;
    server.OnUDPRead = [&](const QByteArray&, TUDPBinding&) { ++calls; };
    server.AddBinding().IP = Local;
    server.SetActive(true);
    constexpr int Burst = 300;
    for (int i = 0; i < Burst; ++i)
        SendDatagram(Peer, Local, server.Binding(0).Port, QByteArray(40, 'r'));
    server.SetActive(false);
    // Compared without waiting: all 300 calls must have been made by the time SetActive(false)
    // returns.
    QCOMPARE(calls, Burst);
    QVERIFY(!server.Active());
    QCOMPARE(server.BindingCount(), 1); // bindings stay configured
}

void TestEndpoint::oversizedDatagramsAreDropped() {
    TUDPServer server;
    server.ThreadedEvent = true;
    std::atomic<int> calls{0};
    std::atomic<int> lastSize{0};
    server.OnUDPRead = [&](const QByteArray& datagram, TUDPBinding&) {
        // Stored before the count goes up, so a reader that sees the call also sees its size.
        lastSize = static_cast<int>(datagram.size());
        ++calls;
    };
    server.AddBinding().IP = Local;
    server.SetActive(true);
    SendDatagram(Peer, Local, server.Binding(0).Port,
                 QByteArray(TUDPServer::ReceiveBufferSize + 1, 'x'));
    // The limit is inclusive: a datagram of exactly ReceiveBufferSize bytes is delivered whole.
    SendDatagram(Peer, Local, server.Binding(0).Port,
                 QByteArray(TUDPServer::ReceiveBufferSize, 'y'));
    QTRY_COMPARE(calls.load(), 1);
    QCOMPARE(lastSize.load(), TUDPServer::ReceiveBufferSize);
}

QTEST_GUILESS_MAIN(TestEndpoint)
#include "tst_endpoint.moc"
