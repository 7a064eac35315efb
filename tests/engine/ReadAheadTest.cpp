#include "core/engine/ReadAhead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace hushmark {
namespace {

TEST(ReadAhead, EachPieceOnceAndNeverTooFarAhead)
{
    constexpr size_t kPieces = 200;
    constexpr size_t kAhead = 3;
    ReadAhead pieces(kPieces, kAhead);
    std::vector<std::atomic<int>> runs(kPieces);
    std::atomic<size_t> at{0};
    std::atomic<bool> tooFar{false};
    const auto work = [&](size_t k) {
        if (k >= at.load() + kAhead) tooFar = true;
        ++runs[k];
    };
    std::vector<std::thread> helpers;
    for (int t = 0; t < 3; ++t) helpers.emplace_back([&] { pieces.help(work, /*stay*/ true); });
    pieces.begin();
    for (size_t k = 0; k < kPieces; ++k) {
        at = k;
        pieces.await(k, work);
        EXPECT_EQ(runs[k].load(), 1) << k;
    }
    pieces.end();
    for (std::thread& t : helpers) t.join();
    EXPECT_FALSE(tooFar);
    for (size_t k = 0; k < kPieces; ++k) EXPECT_EQ(runs[k].load(), 1) << k;
}

TEST(ReadAhead, AFailureReachesTheConsumerAndTheEndFreesTheHelpers)
{
    // A helper's piece fails: the consumer gets the failure at the next piece it awaits,
    // and the helper stops.
    {
        ReadAhead pieces(10, 4);
        int done = 0;
        pieces.help(
            [&](size_t k) {
                if (k == 2) throw std::runtime_error("piece");
                ++done;
            },
            false);
        EXPECT_EQ(done, 2);
        pieces.begin();
        EXPECT_THROW(pieces.await(0, [](size_t) {}), std::runtime_error);
        pieces.end();
    }
    // A helper that does not stay returns once nothing is within reach, the consumer on
    // or not; one that stays waits for room until the consumer ends, early or not.
    ReadAhead pieces(10, 2);
    pieces.begin();
    int done = 0;
    pieces.help([&](size_t) { ++done; }, false);
    EXPECT_EQ(done, 2);
    std::thread helper([&] { pieces.help([](size_t) {}, true); });
    pieces.await(0, [](size_t) {});
    pieces.end();
    helper.join();
}

} // namespace
} // namespace hushmark
