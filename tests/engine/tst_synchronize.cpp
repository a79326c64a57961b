/*
 * Checks, with real worker threads, how Synchronize hands a closure from a worker to the thread
 * that waits in WaitServingSynchronize. Each test starts its workers first and then waits for them
 * on its own thread, which runs their closures. Results go into locals captured by reference, so
 * the test reads them only once the wait is over. Each worker calls MarkThreadEnd as its last
 * step, after its last request.
 */
#include "uSynchronize.h"

#include <QTest>
#include <QThread>

#include <atomic>
#include <stdexcept>

class TestSynchronize : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void runsOnGuiThreadAndWaits();
    void rethrowsInCaller();
    void waitingForAWorkerServesIt();
};

void TestSynchronize::runsOnGuiThreadAndWaits() {
    QThread* ranOn = nullptr;
    bool doneWhenReturned = false;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        bool done = false;
        Synchronize([&] {
            ranOn = QThread::currentThread();
            done = true;
        });
        // Copied on the worker right after the call returns: had Synchronize only queued the
        // closure, done could still be false here.
        doneWhenReturned = done;
        MarkThreadEnd();
    }));
    worker->start();
    WaitServingSynchronize(*worker);
    QCOMPARE(ranOn, QThread::currentThread());
    QVERIFY(doneWhenReturned);

    // On the GUI thread it runs at once.
    bool direct = false;
    Synchronize([&] { direct = true; });
    QVERIFY(direct);
}

void TestSynchronize::rethrowsInCaller() {
    bool caught = false;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            Synchronize([] { throw std::runtime_error("boom"); });
        } catch (const std::runtime_error&) {
            caught = true;
        }
        MarkThreadEnd();
    }));
    worker->start();
    WaitServingSynchronize(*worker);
    QVERIFY(caught);
}

void TestSynchronize::waitingForAWorkerServesIt() {
    // Many workers, each handing several requests while the GUI thread only
    // waits: without serving, the first wait would never end.
    std::atomic<int> served{0};
    std::vector<std::unique_ptr<QThread>> workers;
    for (int i = 0; i < 4; ++i) {
        workers.emplace_back(QThread::create([&] {
            for (int n = 0; n < 50; ++n)
                Synchronize([&] { ++served; });
            MarkThreadEnd();
        }));
        workers.back()->start();
    }
    for (auto& worker : workers)
        WaitServingSynchronize(*worker);
    // 4 workers times 50 requests make 200; a lost request would give less, one run twice more.
    QCOMPARE(served.load(), 200);
}

QTEST_GUILESS_MAIN(TestSynchronize)
#include "tst_synchronize.moc"
