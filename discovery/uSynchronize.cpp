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
    {
        std::lock_guard lock(QueueMutex);
        Queue.push_back(&request);
    }
    QMetaObject::invokeMethod(
        app, [] { ServeSynchronize(); }, Qt::QueuedConnection);
    std::unique_lock lock(QueueMutex);
    QueueDone.wait(lock, [&] { return request.Done; });
    if (request.Error)
        std::rethrow_exception(request.Error);
}

void WaitServingSynchronize(QThread& thread) {
    if (!IsGuiThread()) {
        thread.wait();
        return;
    }
    for (;;) {
        ServeSynchronize();
        if (thread.wait(QDeadlineTimer(ServeSliceMs)))
            break;
    }
    ServeSynchronize();
}
