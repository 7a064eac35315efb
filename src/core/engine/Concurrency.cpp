#include "core/engine/Concurrency.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace hushmark::concurrency {

namespace {

// The workers: one per core besides the caller's, so that calls nested in a piece find
// idle ones; and a bound, for machines of many cores.
constexpr size_t kMostWorkers = 15;

size_t cores()
{
    return std::max(1u, std::thread::hardware_concurrency());
}

class Batch;

// How deeply the piece this thread runs is nested in other pieces (0 outside any).
thread_local size_t pieceDepth = 0;

// Runs pieces, waiting for helpers, of a batch started inside a piece of `current`'s
// depth or deeper, if there is one: such a batch (a detection job that shares its own
// work out) holds up a piece that is under way, so it comes before further pieces.
void helpDeeper(const Batch& current);

// The pieces of one forEach call, taken by its caller and by the workers it was offered to.
class Batch {
public:
    Batch(size_t count, const std::function<void(size_t)>& work)
        : count_(count), depth_(pieceDepth), work_(work)
    {
    }

    size_t depth() const { return depth_; }

    void take()
    {
        const size_t outer = pieceDepth;
        for (size_t k = next_.fetch_add(1); k < count_; helpDeeper(*this), k = next_.fetch_add(1)) {
            pieceDepth = depth_ + 1;
            try {
                work_(k);
            } catch (...) {
                const std::lock_guard lock(lock_);
                if (!failure_) failure_ = std::current_exception();
            }
            pieceDepth = outer;
        }
    }

    void join()
    {
        const std::lock_guard lock(lock_);
        ++active_;
    }
    void leave()
    {
        const std::lock_guard lock(lock_);
        if (--active_ == 0) idle_.notify_all();
    }
    // Once no more workers can join: waits for those inside, then rethrows a failure.
    void finish()
    {
        std::unique_lock lock(lock_);
        idle_.wait(lock, [this] { return active_ == 0; });
        if (failure_) std::rethrow_exception(failure_);
    }

private:
    const size_t count_;
    const size_t depth_;  // the depth of the piece that started it
    const std::function<void(size_t)>& work_;
    std::atomic<size_t> next_{0};
    std::mutex lock_;
    std::condition_variable idle_;
    size_t active_ = 0;  // workers taking pieces
    std::exception_ptr failure_;
};

// Workers started once, on first need, and kept for the process: starting threads for
// every protection would cost about as much as a short piece of work.
class Pool {
public:
    static Pool& shared()
    {
        static Pool pool;
        return pool;
    }

    // Up to `helpers` idle workers take pieces of the batch.
    void offer(const std::shared_ptr<Batch>& batch, size_t helpers)
    {
        {
            const std::lock_guard lock(lock_);
            offers_.insert(offers_.end(), helpers, batch);
        }
        if (helpers == 1) wake_.notify_one();
        else wake_.notify_all();
    }

    // The offers no worker took up are taken back; no worker joins the batch afterwards.
    void withdraw(const std::shared_ptr<Batch>& batch)
    {
        const std::lock_guard lock(lock_);
        std::erase(offers_, batch);
    }

    // Takes up the first offer of a batch deeper than `current`, if there is one.
    void helpDeeper(const Batch& current)
    {
        std::shared_ptr<Batch> batch;
        {
            const std::lock_guard lock(lock_);
            const auto other = std::find_if(offers_.begin(), offers_.end(),
                                            [&](const auto& offer) { return offer->depth() > current.depth(); });
            if (other == offers_.end()) return;
            batch = std::move(*other);
            offers_.erase(other);
            batch->join();  // under the pool's lock, as a worker joins
        }
        batch->take();
        batch->leave();
    }

private:
    Pool()
    {
        const size_t wanted = std::min(cores() - 1, kMostWorkers);
        workers_.reserve(wanted);
        try {
            while (workers_.size() < wanted) workers_.emplace_back([this] { serve(); });
        } catch (const std::system_error&) {
            // Fewer workers: callers take the pieces nobody takes.
        }
    }

    ~Pool()
    {
        {
            const std::lock_guard lock(lock_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : workers_) t.join();
    }

    void serve()
    {
        for (;;) {
            std::shared_ptr<Batch> batch;
            {
                std::unique_lock lock(lock_);
                wake_.wait(lock, [this] { return stopping_ || !offers_.empty(); });
                if (stopping_) return;
                batch = std::move(offers_.front());
                offers_.pop_front();
                batch->join();  // under the pool's lock, so that withdraw() sees it
            }
            batch->take();
            batch->leave();
        }
    }

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Batch>> offers_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

void helpDeeper(const Batch& current)
{
    Pool::shared().helpDeeper(current);
}

} // namespace

size_t threadsFor(size_t pieces, size_t units)
{
    if (units < kWorthwhileFrom || pieces < 2) return 1;
    // Every core: a protection's jobs are many and uneven, and a thread more takes up
    // the short ones while the long ones run.
    return std::min({cores(), kMostWorkers + 1, pieces});
}

void forEach(size_t count, size_t threads, const std::function<void(size_t)>& work)
{
    const auto batch = std::make_shared<Batch>(count, work);
    const size_t helpers = std::min(threads, count);
    if (helpers > 1) Pool::shared().offer(batch, helpers - 1);
    batch->take();
    if (helpers > 1) Pool::shared().withdraw(batch);
    batch->finish();
}

void prepare()
{
    Pool::shared();
}

void SharedPieces::help(const std::function<void(size_t)>& piece)
{
    for (size_t k = next_.fetch_add(1); k < count_; k = next_.fetch_add(1)) {
        std::exception_ptr failure;
        try {
            piece(k);
        } catch (...) {
            failure = std::current_exception();
        }
        const std::lock_guard lock(lock_);
        if (failure && !failure_) failure_ = failure;
        if (++done_ == count_) ended_.notify_all();
    }
}

void SharedPieces::finish(const std::function<void(size_t)>& piece)
{
    help(piece);
    std::unique_lock lock(lock_);
    ended_.wait(lock, [this] { return done_ == count_; });
    if (failure_) std::rethrow_exception(failure_);
}

} // namespace hushmark::concurrency
