/*
 * Every instance shares one mutex: construction locks it, destruction unlocks it, and Take briefly
 * acquires it.
 */
#include "uTHandOver.h"

#include <mutex>

namespace {

std::mutex& Lock() {
    static std::mutex lock;
    return lock;
}

} // namespace

THandOver::THandOver() {
    Lock().lock();
}

THandOver::~THandOver() {
    Lock().unlock();
}

void THandOver::Take() {
    const std::lock_guard taken(Lock());
}
