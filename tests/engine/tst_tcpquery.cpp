// The controllers' query against in-process controllers; runs in a namespace
// of its own: 10.77.9.1 is ours, 10.77.9.2 .. 10.77.9.6 are modules. The query
// lives on the test's thread: its contract asks only that it be used on the
// thread it lives on.
#include "catalogue.h"
#include "controller_query.h"
#include "fake_peers.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString Local = u"10.77.9.1"_s;

// Pads the code with spaces to 4 bytes, adds 9 fixed bytes and fills up with zeros to the length
// of the short form. The explicit 9 is needed because the literal holds zero bytes, at the first
// of which a plain C string would end.
QByteArray ShortIdentification(const QByteArray& code) {
    QByteArray reply = code.leftJustified(4, ' ');
    reply += QByteArray("\x02\x05\x01\x05\x00\x00\x01\x00\x02", 9);
    return reply.leftJustified(ShortIdentificationLength, '\0');
}

// Built like the short form, but with 11 fixed bytes: 2, then the 4 letters, then 5. The firmware
// bytes differ from those of the short form, so exchange() can tell which reply was parsed.
QByteArray LongIdentification(const QByteArray& code) {
    QByteArray reply = code.leftJustified(4, ' ');
    reply += QByteArray("\x01\x7B"
                        "HW1A"
                        "\x00\x00\x00\x10\x01",
                        11);
    return reply.leftJustified(LongIdentificationLength, '\0');
}

// Index -> answer of each Answered signal so far.
QMap<int, std::optional<TIdentification>> Answers(const QSignalSpy& answered) {
    QMap<int, std::optional<TIdentification>> answers;
    // A later signal for the same index replaces the earlier one, so the map hides duplicates;
    // tests that care about them check the size of the spy as well.
    for (const QList<QVariant>& signal : answered)
        answers.insert(signal.at(0).toInt(), signal.at(1).value<std::optional<TIdentification>>());
    return answers;
}

} // namespace

class TestTCPQuery : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void exchange_data();
    void exchange();
    void deadControllersDoNotHoldTheOthers();
    void slowExchangeIsBounded();
    void failureAtOnceIsNotWaitedFor_data();
    void failureAtOnceIsNotWaitedFor();
    void cancelDropsEverything();

private:
    // Owns the object that DM points to, and keeps it alive for all the tests of this class.
    std::unique_ptr<TDM> FDM;
    QString FCode;
};

void TestTCPQuery::initTestCase() {
    // Set before TDM is built, so that any standard path looked up from then on is a test location
    // and not the user's own.
    QStandardPaths::setTestModeEnabled(true);
    FDM = std::make_unique<TDM>(TConfigPersistence::LoadOnly);
    DM = FDM.get();
    DM->LoadEnglishTexts();
    // Any known device type will do for the fake replies; this takes the first, so DeviceTypeNames
    // must not be empty.
    FCode = DM->DeviceTypeNames.begin()->first;
}

// The mode travels as a plain int and is cast back in exchange(). A row with answered false still
// expects a signal, but one that carries an empty optional.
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
    const QString module = u"10.77.9.2"_s;
    const QByteArray code = FCode.toLatin1();
    // The third handshake byte goes with the form of the reply: 1 for the short one, 0 for the
    // long one. The length 3 is given because the long form's handshake ends in a zero byte.
    TFakeController controller(module, QueryPort, TFakeController::TMode(mode),
                               shortForm ? QByteArray("Ok\x01", 3) : QByteArray("Ok\x00", 3),
                               shortForm ? ShortIdentification(code) : LongIdentification(code));
    TTCPQuery query;
    // Attached before Enqueue, so that even an answer emitted during that call is counted.
    QSignalSpy answeredSpy(&query, &TTCPQuery::Answered);
    // Index 7 rather than 0 shows that the caller's own index comes back, not the position in the
    // list.
    query.Enqueue({{7, module, Local}});
    QTRY_COMPARE_WITH_TIMEOUT(answeredSpy.size(), 1, TTCPQuery::ExchangeTimeoutMs + 5000);
    const auto answers = Answers(answeredSpy);
    QVERIFY(answers.contains(7));
    QCOMPARE(answers[7].has_value(), answered);
    if (answered) {
        QCOMPARE(answers[7]->DeviceType, FCode);
        // The short reply must give firmware 2, 5 and the long one 1, 123, so a reply read with
        // the other form's layout fails here.
        QCOMPARE(answers[7]->Rows.at(2),
                 shortForm ? VersionProperty(PropertyId::ControllerFirmware, 2, 5)
                           : VersionProperty(PropertyId::ControllerFirmware, 1, 123));
    }
    // One connection in every mode: a failed exchange is not tried again. After the answer the
    // query must also have given up its place.
    QCOMPARE(controller.Connections(), 1);
    QCOMPARE(query.Running(), 0);
}

// Controllers are asked side by side: one whose SYNs are dropped and one that
// refuses cost the others nothing, and the dead one costs about the connect
// limit, not more.
void TestTCPQuery::deadControllersDoNotHoldTheOthers() {
    TFakeController blackhole(u"10.77.9.3"_s, QueryPort, TFakeController::TMode::NoAccept, {}, {});
    TFakeController good(u"10.77.9.4"_s, QueryPort, TFakeController::TMode::Answer,
                         QByteArray("Ok\x01", 3), ShortIdentification(FCode.toLatin1()));
    TTCPQuery query;
    QSignalSpy answered(&query, &TTCPQuery::Answered);
    QElapsedTimer clock;
    clock.start();
    query.Enqueue(
        {{0, u"10.77.9.3"_s, Local}, {1, u"10.77.9.5"_s, Local}, {2, u"10.77.9.4"_s, Local}});
    QTRY_VERIFY_WITH_TIMEOUT(Answers(answered).contains(2), TTCPQuery::ConnectTimeoutMs);
    QVERIFY2(clock.elapsed() < TTCPQuery::ConnectTimeoutMs / 2,
             qPrintable(QString::number(clock.elapsed())));
    QVERIFY(Answers(answered)[2].has_value());
    // The sum stays near a single connect limit, as only the dropped target has to use it up.
    QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 3, TTCPQuery::ConnectTimeoutMs + 5000);
    QVERIFY2(clock.elapsed() < TTCPQuery::ConnectTimeoutMs + 2000,
             qPrintable(QString::number(clock.elapsed())));
    // Reading a missing index with [] also gives an empty optional, so this check proves a failure
    // only together with the count of 3 signals above.
    QVERIFY(!Answers(answered)[0].has_value());
    QVERIFY(!Answers(answered)[1].has_value());
}

// A controller that takes its time over the identification (or drips it)
// cannot keep its place longer than the exchange limit.
void TestTCPQuery::slowExchangeIsBounded() {
    // Both the controller's delay and the longest wait for the signal, far enough above the
    // exchange limit to tell a query that stops at the limit from one that waits for the reply.
    constexpr int SlowMs = 4 * TTCPQuery::ExchangeTimeoutMs;
    TFakeController slow(u"10.77.9.6"_s, QueryPort, TFakeController::TMode::Answer,
                         QByteArray("Ok\x01", 3), ShortIdentification(FCode.toLatin1()), SlowMs);
    TTCPQuery query;
    QSignalSpy answered(&query, &TTCPQuery::Answered);
    QElapsedTimer clock;
    clock.start();
    query.Enqueue({{0, u"10.77.9.6"_s, Local}});
    QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 1, SlowMs);
    // The lower bound, with 100 ms of tolerance for timers, shows that the limit ended the
    // exchange and not an early failure.
    QVERIFY2(clock.elapsed() >= TTCPQuery::ExchangeTimeoutMs - 100 &&
                 clock.elapsed() < TTCPQuery::ExchangeTimeoutMs + 2000,
             qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!Answers(answered)[0].has_value());
}

void TestTCPQuery::failureAtOnceIsNotWaitedFor_data() {
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("localIP");
    QTest::newRow("refused") << u"10.77.9.5"_s << Local;
    QTest::newRow("no route to the network") << u"10.99.0.1"_s << Local;
    QTest::newRow("the connection's address is gone") << u"10.77.9.5"_s << u"10.77.9.250"_s;
}

// A connection attempt the system or the controller refuses at once counts as
// not answering at once, not after the connect limit.
void TestTCPQuery::failureAtOnceIsNotWaitedFor() {
    QFETCH(QString, ip);
    QFETCH(QString, localIP);
    TTCPQuery query;
    QSignalSpy answered(&query, &TTCPQuery::Answered);
    QElapsedTimer clock;
    clock.start();
    query.Enqueue({{0, ip, localIP}});
    // Waits past the connect limit on purpose: an answer that comes only at the limit still
    // arrives, and then fails the check below, which prints the time it took.
    QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 1, TTCPQuery::ConnectTimeoutMs + 2000);
    QVERIFY2(clock.elapsed() < TTCPQuery::ConnectTimeoutMs / 5,
             qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!Answers(answered)[0].has_value());
}

void TestTCPQuery::cancelDropsEverything() {
    TFakeController blackhole(u"10.77.9.6"_s, QueryPort, TFakeController::TMode::NoAccept, {}, {});
    TTCPQuery query;
    QSignalSpy answered(&query, &TTCPQuery::Answered);
    QList<TQueryTarget> targets;
    // Eight targets more than may run at once, so that Cancel has to drop waiting targets as well
    // as running ones.
    for (int i = 0; i < TTCPQuery::MaxParallel + 8; ++i)
        targets.append({i, u"10.77.9.6"_s, Local});
    query.Enqueue(targets);
    // Checked before any event is processed, so Enqueue itself must fill all the places, and no
    // more than MaxParallel.
    QCOMPARE(query.Running(), TTCPQuery::MaxParallel);
    // Lets the event loop run, so that Cancel meets attempts already under way.
    QTest::qWait(200);
    query.Cancel();
    QCOMPARE(query.Running(), 0);
    // Outlasts the connect limit: a timer left running, or a waiting target started after Cancel,
    // would have time to emit Answered and break the count of 0.
    QTest::qWait(TTCPQuery::ConnectTimeoutMs + 500);
    QCOMPARE(answered.size(), 0);
}

QTEST_GUILESS_MAIN(TestTCPQuery)
#include "tst_tcpquery.moc"
