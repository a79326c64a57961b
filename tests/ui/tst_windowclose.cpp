// Closing the window while its search still asks a slow controller: the query is
// cancelled and waited for before the device list goes, so closing is prompt and
// nothing runs on after the window.
#include "catalogue.h"
#include "controller_query_codec.h"
#include "fake_peers.h"
#include "main_window.h"
#include "qel_codec.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

class TestWindowClose : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void closingDuringTheQueryIsPrompt();
};

void TestWindowClose::closingDuringTheQueryIsPrompt() {
    TDM dm(TConfigPersistence::LoadOnly);
    DM = &dm;
    const QString module = u"10.77.9.20"_s;
    TFakeUDPResponder qel(QELPort, [&](const QByteArray& request, const QString&) {
        QList<TFakeReply> replies;
        if (request == "QEL?")
            replies.append({module, QByteArray("\x01\x04ST10", 6)});
        return replies;
    });
    // Answers the handshake, then keeps the identification for 6 s.
    TFakeController controller(module, QueryPort, TFakeController::TMode::Answer,
                               QByteArray("Ok\x01", 3), QByteArray(ShortIdentificationLength, 'x'),
                               6000);

    auto window = std::make_unique<TfMain>();
    // The request loop is over; the query starts half a second after the reply.
    QTRY_COMPARE_WITH_TIMEOUT(controller.Connections(), 1, 5000);
    QTest::qWait(300); // well into the identification wait
    QVERIFY(window->Run().Busy());

    QElapsedTimer clock;
    clock.start();
    window.reset();
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    DM = nullptr;
}

int main(int argc, char* argv[]) {
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(u"config"_s)));
    QApplication app(argc, argv);
    TestWindowClose test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowclose.moc"
