#pragma once

#include <QDeadlineTimer>

#include <functional>

class QThread;

// The one way a worker thread hands work to the GUI thread.
//
// Synchronize(fn) runs fn on the GUI thread (the thread of the QCoreApplication)
// and returns when it has run; an exception fn throws is rethrown in the caller.
// Called on the GUI thread, fn runs at once.
//
// The GUI thread serves queued requests from its event loop, and also while it
// waits for a worker with WaitServingSynchronize: a worker blocked in
// Synchronize can therefore never dead-lock a GUI thread that waits for it.
void Synchronize(const std::function<void()>& fn);

// Runs every request queued so far. GUI thread only.
void ServeSynchronize();

// Waits until thread has finished, serving Synchronize requests meanwhile.
// GUI thread only (from any other thread it is a plain wait).
void WaitServingSynchronize(QThread& thread);

// The last call of a thread that others wait for with WaitServingSynchronize:
// everything the thread did is then ordered before the waiter's return by a
// lock taken in our own code. QThread's join gives that order too, but inside
// Qt, where a race checker built into our code (ThreadSanitizer) cannot see it
// and would report the waiter's clean-up as racing with the thread.
void MarkThreadEnd();

bool IsGuiThread();
