// The TCP query thread against in-process controllers; runs in a namespace of
// its own: 10.77.9.1 is ours, 10.77.9.2 .. 10.77.9.9 are modules.
#include "Umessages.h"
#include "uDM.h"
#include "uFakePeers.h"
#include "uSynchronize.h"
#include "uTTCPThread.h"

#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTest>

#include <memory>

namespace {

const QString Local = QStringLiteral("10.77.9.1");

// Counts the end messages of the query threads.
class TReceiver : public QObject {
public:
    int Done = 0;
    bool event(QEvent* event) override {
        if (event->type() == WM_TCP_QUERY_DONE) {
            ++Done;
            return true;
        }
        return QObject::event(event);
    }
};

QByteArray ShortIdentification(const QByteArray& code) {
    QByteArray reply = code.leftJustified(4, ' ');
    reply += QByteArray("\x02\x05\x01\x05\x00\x00\x01\x00\x02", 9);
    return reply.leftJustified(ShortIdentificationLength, '\0');
}

QByteArray LongIdentification(const QByteArray& code) {
    QByteArray reply = code.leftJustified(4, ' ');
    reply += QByteArray("\x01\x7B"
                        "HW1A"
                        "\x00\x00\x00\x10\x01",
                        11);
    return reply.leftJustified(LongIdentificationLength, '\0');
}

} // namespace

class TestTCPQuery : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void exchange_data();
    void exchange();
    void unansweredConnectIsBounded();
    void cancelEndsTheWalkQuickly();

private:
    std::unique_ptr<TDM> FDM;
    QString FCode;
};

void TestTCPQuery::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    FDM = std::make_unique<TDM>(TConfigPersistence::LoadOnly);
    DM = FDM.get();
    DM->LoadEnglishTexts();
    FCode = DM->DeviceTypeNames.begin()->first;
}

void TestTCPQuery::exchange_data() {
    using TMode = TFakeController::TMode;
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("shortForm");
    QTest::addColumn<bool>("answered");

    QTest::newRow("short form") << int(TMode::Answer) << true << true;
    QTest::newRow("long form") << int(TMode::Answer) << false << true;
    QTest::newRow("silent") << int(TMode::Silent) << true << false;
    QTest::newRow("wrong handshake") << int(TMode::WrongHandshake) << true << false;
    QTest::newRow("closed mid-reply") << int(TMode::CloseMidReply) << false << false;
}

void TestTCPQuery::exchange() {
    QFETCH(int, mode);
    QFETCH(bool, shortForm);
    QFETCH(bool, answered);
    const QString module = QStringLiteral("10.77.9.2");
    const QByteArray code = FCode.toLatin1();
    TFakeController controller(module, QueryPort, TFakeController::TMode(mode),
                               shortForm ? QByteArray("Ok\x01", 3) : QByteArray("Ok\x00", 3),
                               shortForm ? ShortIdentification(code) : LongIdentification(code));
    TReceiver receiver;
    TTCPThread thread(&receiver, {{7, module, Local}}, 1);
    thread.start();
    QTRY_COMPARE_WITH_TIMEOUT(receiver.Done, 1, 10000);
    WaitServingSynchronize(thread);
    const QList<TQueryResult> results = thread.TakeResults();
    QCOMPARE(results.size(), 1);
    QCOMPARE(results[0].Index, 7);
    QCOMPARE(results[0].Identification.has_value(), answered);
    if (answered) {
        QCOMPARE(results[0].Identification->DeviceType, FCode);
        QCOMPARE(results[0].Identification->Rows.at(2).second,
                 shortForm ? QStringLiteral("2.05") : QStringLiteral("1.123"));
    }
    QCOMPARE(controller.Connections(), 1);
}

void TestTCPQuery::unansweredConnectIsBounded() {
    // One module whose SYNs are dropped, one refused, one that answers: the walk
    // goes on past both and costs about the connect limit, not minutes.
    TFakeController blackhole(QStringLiteral("10.77.9.3"), QueryPort,
                              TFakeController::TMode::NoAccept, {}, {});
    TFakeController good(QStringLiteral("10.77.9.4"), QueryPort, TFakeController::TMode::Answer,
                         QByteArray("Ok\x01", 3), ShortIdentification(FCode.toLatin1()));
    TReceiver receiver;
    QElapsedTimer clock;
    clock.start();
    TTCPThread thread(&receiver,
                      {{0, QStringLiteral("10.77.9.3"), Local},
                       {1, QStringLiteral("10.77.9.5"), Local},
                       {2, QStringLiteral("10.77.9.4"), Local}},
                      1);
    thread.start();
    QTRY_COMPARE_WITH_TIMEOUT(receiver.Done, 1, 20000);
    WaitServingSynchronize(thread);
    QVERIFY2(clock.elapsed() < TTCPThread::ConnectTimeoutMs + 2000,
             qPrintable(QString::number(clock.elapsed())));
    const QList<TQueryResult> results = thread.TakeResults();
    QCOMPARE(results.size(), 3);
    QVERIFY(!results[0].Identification);
    QVERIFY(!results[1].Identification);
    QVERIFY(results[2].Identification);
}

void TestTCPQuery::cancelEndsTheWalkQuickly() {
    TFakeController blackhole(QStringLiteral("10.77.9.6"), QueryPort,
                              TFakeController::TMode::NoAccept, {}, {});
    TReceiver receiver;
    QElapsedTimer clock;
    clock.start();
    {
        TTCPThread thread(
            &receiver,
            {{0, QStringLiteral("10.77.9.6"), Local}, {1, QStringLiteral("10.77.9.6"), Local}}, 1);
        thread.start();
        QTest::qWait(200);
        // Destroying a running query cancels it and waits for it.
    }
    QVERIFY(clock.elapsed() < 2000);
}

QTEST_GUILESS_MAIN(TestTCPQuery)
#include "tst_tcpquery.moc"
