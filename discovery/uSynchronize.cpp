#include "uSynchronize.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

namespace {

struct TRequest {
    const std::function<void()>* Fn = nullptr;
    std::exception_ptr Error;
    bool Done = false;
};

std::mutex QueueMutex;
std::condition_variable QueueDone;
std::deque<TRequest*> Queue;

// How often a waiting GUI thread looks at the queue again; requests also wake it
// through the event loop, so this only bounds the latency of the wait loop.
constexpr int ServeSliceMs = 2;

// Taken by an ending thread (MarkThreadEnd) and by whoever has waited for it.
std::mutex ThreadEndMutex;

} // namespace

bool IsGuiThread() {
    auto* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

void ServeSynchronize() {
    for (;;) {
        TRequest* request = nullptr;
        {
            std::lock_guard lock(QueueMutex);
            if (Queue.empty())
                return;
            request = Queue.front();
            Queue.pop_front();
        }
        try {
            (*request->Fn)();
        } catch (...) {
            request->Error = std::current_exception();
        }
        {
            std::lock_guard lock(QueueMutex);
            request->Done = true;
        }
        QueueDone.notify_all();
    }
}

void Synchronize(const std::function<void()>& fn) {
    auto* app = QCoreApplication::instance();
    if (app == nullptr || IsGuiThread()) {
        fn();
        return;
    }
    TRequest request;
    request.Fn = &fn;
    // The wake-up is posted under the queue's lock, which the GUI thread takes
    // when it serves the wake-up: what posting it did (the call object is made
    // here, deleted there) is then ordered in our own code, where a race checker
    // sees it, and not only by Qt's event queue.
    std::unique_lock lock(QueueMutex);
    Queue.push_back(&request);
    QMetaObject::invokeMethod(
        app, [] { ServeSynchronize(); }, Qt::QueuedConnection);
    QueueDone.wait(lock, [&] { return request.Done; });
    if (request.Error)
        std::rethrow_exception(request.Error);
}

void WaitServingSynchronize(QThread& thread) {
    if (!IsGuiThread()) {
        thread.wait();
    } else {
        for (;;) {
            ServeSynchronize();
            if (thread.wait(QDeadlineTimer(ServeSliceMs)))
                break;
        }
        ServeSynchronize();
    }
    // Pairs with the thread's MarkThreadEnd.
    std::lock_guard lock(ThreadEndMutex);
}

void MarkThreadEnd() {
    std::lock_guard lock(ThreadEndMutex);
}
