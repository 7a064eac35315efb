// Pieces of work that one thread needs in order and others do ahead of it: any thread
// that helps takes the next piece not started, never more than a set number beyond the
// one the consumer is at, so that what the pieces hold stays bounded. The name tagger
// reads its runs of lines this way beside its pass. Internal to the engine.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

namespace hushmark {

class ReadAhead {
public:
    ReadAhead(size_t count, size_t ahead) : done_(count, false), ahead_(ahead) {}
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Does pieces while one within reach is left to start; with `stay`, between begin()
    // and end(), waits for the consumer to make room rather than return. `work` must be
    // the same each call.
    void help(const std::function<void(size_t)>& work, bool stay);

    // The consumer is on from begin() until end(); end() must follow begin() whatever
    // happens, or helpers wait for ever.
    void begin();
    void end();
    // For the consumer, which asks for the pieces in order: returns once piece k is done,
    // doing it and the pieces after it that no other thread has started while k is not.
    // Rethrows what a piece threw.
    void await(size_t k, const std::function<void(size_t)>& work);

private:
    bool over() const { return next_ == done_.size() || failure_ || ended_; }

    std::mutex mutex_;
    std::condition_variable room_;  // the consumer moved on or ended
    std::condition_variable pieceDone_;
    std::vector<bool> done_;
    const size_t ahead_;
    size_t next_ = 0;    // the first piece not started
    size_t at_ = 0;      // the piece the consumer is at
    bool consuming_ = false;
    bool ended_ = false;
    std::exception_ptr failure_;
};

} // namespace hushmark
