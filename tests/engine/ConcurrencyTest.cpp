// Pieces shared out among threads, nested inside each other as detection jobs nest
// their own pieces (threads done with a piece help nested calls first): every piece
// runs once and every call returns only when its pieces have ended.
#include "core/engine/Concurrency.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

using namespace hushmark;

TEST(Concurrency, NestedPiecesEachRunOnceBeforeTheirCallReturns)
{
    constexpr size_t kOuter = 12;
    constexpr size_t kInner = 9;
    std::vector<std::atomic<int>> runs(kOuter * kInner * kInner);
    std::atomic<bool> leftEarly{false};
    concurrency::forEach(kOuter, 8, [&](size_t a) {
        concurrency::forEach(kInner, 8, [&](size_t b) {
            concurrency::forEach(kInner, 8, [&](size_t c) { ++runs[(a * kInner + b) * kInner + c]; });
            for (size_t c = 0; c < kInner; ++c)
                if (runs[(a * kInner + b) * kInner + c] != 1) leftEarly = true;
        });
    });
    EXPECT_FALSE(leftEarly);
    for (const auto& r : runs) EXPECT_EQ(r.load(), 1);
}

TEST(Concurrency, AFailureInANestedPieceReachesTheOuterCaller)
{
    EXPECT_THROW(concurrency::forEach(4, 4,
                                      [](size_t a) {
                                          concurrency::forEach(4, 4, [a](size_t b) {
                                              if (a == 2 && b == 3) throw std::runtime_error("nested");
                                          });
                                      }),
                 std::runtime_error);
}
