// Cooperative cancellation for batch exports and model downloads: the caller keeps a
// token, the work checks it at its fixed points and stops by throwing Cancelled.
#pragma once

#include <atomic>
#include <exception>
#include <memory>

namespace hushmark {

class Cancelled final : public std::exception {
public:
    const char* what() const noexcept override { return "Cancelled"; }
};

class CancellationToken {
public:
    CancellationToken() : flag_(std::make_shared<std::atomic<bool>>(false)) {}

    void cancel() const { flag_->store(true, std::memory_order_relaxed); }
    bool isCancelled() const { return flag_->load(std::memory_order_relaxed); }
    void check() const
    {
        if (isCancelled()) throw Cancelled();
    }

private:
    std::shared_ptr<std::atomic<bool>> flag_;  // shared by every copy of the token
};

} // namespace hushmark
