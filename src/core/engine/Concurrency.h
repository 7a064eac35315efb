// Sharing the work of one protection out among a few threads. Work on a long text is cut
// into independent pieces whose results are put together in a fixed order, so results
// never depend on how the pieces ran; a short text runs them in turn on the caller's
// thread, where starting threads would cost more than it saves. Internal to the engine.
#pragma once

#include <cstddef>
#include <functional>

namespace hushmark::concurrency {

// Texts from this many UTF-16 units on are worth the threads.
inline constexpr size_t kWorthwhileFrom = 16 * 1024;

// The threads `pieces` pieces of work on a text of `units` units can use: 1 below
// kWorthwhileFrom or on a machine of one core, otherwise at most one per piece and a few.
size_t threadsFor(size_t pieces, size_t units);

// Calls work(k) once for every k below count, on up to `threads` threads counting the
// caller's, each thread taking the next k as it comes free. The other threads are
// workers kept for the process; the caller takes the pieces no idle worker does, so
// calls may nest. Returns when every call has ended, then rethrows the first exception
// one threw. Pieces may only share what they read.
void forEach(size_t count, size_t threads, const std::function<void(size_t)>& work);

// Starts the workers now rather than at the first long text.
void prepare();

} // namespace hushmark::concurrency
