// Sharing the work of one protection out among a few threads. Work on a long text is cut
// into independent pieces whose results are put together in a fixed order, so results
// never depend on how the pieces ran; a short text runs them in turn on the caller's
// thread, where starting threads would cost more than it saves. Internal to the engine.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>

namespace hushmark::concurrency {

// Texts from this many UTF-16 units on are worth the threads.
inline constexpr size_t kWorthwhileFrom = 16 * 1024;

// The threads `pieces` pieces of work on a text of `units` units can use: 1 below
// kWorthwhileFrom or on a machine of one core, otherwise one per core, at most one per
// piece.
size_t threadsFor(size_t pieces, size_t units);

// Calls work(k) once for every k below count, on up to `threads` threads counting the
// caller's, each thread taking the next k as it comes free. The other threads are
// workers kept for the process; the caller takes the pieces no idle worker does, so
// calls may nest. Returns when every call has ended, then rethrows the first exception
// one threw. Pieces may only share what they read.
void forEach(size_t count, size_t threads, const std::function<void(size_t)>& work);

// Starts the workers now rather than at the first long text.
void prepare();

// Work of a fixed number of pieces that every thread needing its result takes part in,
// rather than one doing it while the others wait: each caller takes the next piece
// not yet started until none is left. Pieces may only share what they read.
class SharedPieces {
public:
    explicit SharedPieces(size_t count) : count_(count) {}
    SharedPieces(const SharedPieces&) = delete;
    SharedPieces& operator=(const SharedPieces&) = delete;

    size_t count() const { return count_; }
    // Runs piece(k) for the pieces this thread takes; piece must be the same each call.
    void help(const std::function<void(size_t)>& piece);
    // Helps, then waits for the pieces other threads are running, then rethrows the
    // first exception a piece threw.
    void finish(const std::function<void(size_t)>& piece);

private:
    const size_t count_;
    std::atomic<size_t> next_{0};
    std::mutex lock_;
    std::condition_variable ended_;
    size_t done_ = 0;
    std::exception_ptr failure_;
};

} // namespace hushmark::concurrency
