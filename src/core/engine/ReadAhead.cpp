/*
 * Hands out numbered pieces under one mutex and runs them outside it, so helpers and the consumer
 * work at once. A helper's exception is stored and rethrown to the consumer in await().
 */
#include "core/engine/ReadAhead.h"

namespace hushmark {

void ReadAhead::help(const std::function<void(size_t)>& work, bool stay)
{
    for (;;) {
        size_t k;
        {
            std::unique_lock lock(mutex_);
            // With ahead_ at 3 and the consumer at piece 0, pieces 0 to 2 may start; a staying
            // helper sleeps before piece 3 until await(1) moves at_.
            room_.wait(lock, [&] { return next_ < at_ + ahead_ || !stay || !consuming_ || over(); });
            if (over() || next_ >= at_ + ahead_) return;
            k = next_++;
        }
        std::exception_ptr failure;
        try {
            work(k);
        } catch (...) {
            failure = std::current_exception();
        }
        {
            const std::lock_guard lock(mutex_);
            done_[k] = true;
            // The first failure also makes over() true, so other helpers take no more pieces.
            if (failure && !failure_) failure_ = failure;
        }
        pieceDone_.notify_all();
        if (failure) return;
    }
}

void ReadAhead::begin()
{
    const std::lock_guard lock(mutex_);
    consuming_ = true;
}

void ReadAhead::end()
{
    {
        const std::lock_guard lock(mutex_);
        consuming_ = false;
        ended_ = true;
    }
    room_.notify_all();
}

void ReadAhead::await(size_t k, const std::function<void(size_t)>& work)
{
    std::unique_lock lock(mutex_);
    at_ = k;
    room_.notify_all();
    // Rather than wait for a piece another thread is doing, do the next ones not started.
    while (!done_[k] && !failure_ && next_ < done_.size() && next_ < k + ahead_) {
        const size_t next = next_++;
        lock.unlock();
        work(next);
        lock.lock();
        done_[next] = true;
    }
    // Piece k may still be in a helper's hands here.
    pieceDone_.wait(lock, [&] { return bool(done_[k]) || failure_; });
    if (failure_) std::rethrow_exception(failure_);
}

} // namespace hushmark
