// Detection jobs run side by side on long texts; what they find, and in which order,
// must not depend on that.
#include "../../bench/BenchTexts.h"
#include "EngineTestSupport.h"

#include "core/engine/Concurrency.h"
#include "core/engine/DetectionJobs.h"
#include "core/engine/Redactor.h"
#include "core/engine/RedactorSelection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

using namespace hushmark;
using namespace hushmark::testing;
using Evidence = RedactionCandidate::Evidence;

namespace {

// A text length that makes the jobs run concurrently, and one that does not.
constexpr size_t kLong = concurrency::kWorthwhileFrom;
constexpr size_t kShort = 0;

RedactionCandidate at(int32_t location)
{
    return RedactionCandidate::automatic({location, 1}, Category::date, Evidence::structured);
}

void pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

TEST(DetectionJobs, CandidatesComeInTheOrderOfAddingHoweverTheJobsRan)
{
    for (size_t units : {kShort, kLong}) {
        DetectionJobs jobs;
        // Earlier jobs take longer, and two of the later ones start first.
        jobs.add([] { pause(30); return std::vector{at(0), at(1)}; });
        jobs.add([] { pause(20); return std::vector<RedactionCandidate>{}; });
        jobs.add([] { pause(10); return std::vector{at(2)}; }, DetectionJobs::Start::first);
        jobs.add([] { return std::vector{at(3), at(4), at(5)}; });
        jobs.add([] { return std::vector{at(6)}; }, DetectionJobs::Start::first);
        const auto found = jobs.run(units);
        ASSERT_EQ(found.size(), 7u) << units;
        for (int32_t i = 0; i < 7; ++i) EXPECT_EQ(found[size_t(i)].range.location, i) << units;
        EXPECT_TRUE(jobs.run(units).empty()) << "a run uses its jobs up";
    }
}

TEST(DetectionJobs, AFailureIsRethrownOnceEveryJobHasEnded)
{
    for (size_t units : {kShort, kLong}) {
        std::atomic<int> ended{0};
        DetectionJobs jobs;
        jobs.add([] () -> std::vector<RedactionCandidate> { throw std::runtime_error("first"); });
        for (int i = 0; i < 4; ++i) jobs.add([&ended, i] { pause(15); ++ended; return std::vector{at(i)}; });
        jobs.add([] () -> std::vector<RedactionCandidate> { throw std::runtime_error("second"); });
        try {
            jobs.run(units);
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            // The jobs refer to the caller's state: none may still run once run() is left.
            EXPECT_EQ(ended.load(), 4) << units;
            EXPECT_TRUE(std::string(e.what()) == "first" || std::string(e.what()) == "second");
        }
    }
}

// Every detector, each custom format and glossary rule, and the model spans, on texts
// long enough to run concurrently: the candidates are those of one thread, in the same order.
TEST(DetectionJobs, DetectorsSharedOutFindWhatOneThreadFinds)
{
    const std::vector<GlossaryRule> rules = {rule({u"Project Falcon", u"Falcon"}, ReplacementMode::code, u"BIRD"),
                                             rule({u"Contoso"}, ReplacementMode::tag, u"client")};
    const std::vector<CustomFormat> formats = {{CustomFormat::Kind::prefix, Category::identifier, u"KD-"},
                                               {CustomFormat::Kind::field, Category::secret, u"Passcode"}};
    for (const std::u16string& text : {bench::mixedText(150000), bench::variedText(60000)}) {
        ASSERT_GE(text.size(), kLong);
        const std::vector<ModelSpan> spans = {{{10, 5}, Category::person}, {{400, 12}, Category::organization}};
        for (bool strict : {false, true}) {
            const auto alone = Redactor::candidates(text, rules, CategorySet::all(), spans, formats, strict,
                                                    NameTagger::builtIn(), kShort);
            const auto shared = Redactor::candidates(text, rules, CategorySet::all(), spans, formats, strict,
                                                     NameTagger::builtIn(), text.size());
            EXPECT_GT(alone.size(), 1000u);
            EXPECT_TRUE(alone == shared) << "strict " << strict << ", " << alone.size() << " against "
                                         << shared.size() << " candidates";
        }
    }
}

// Several protections of one long text at once, each sharing its detectors out: the
// expressions compiled on first need and the shared tables are built once, safely.
TEST(DetectionJobs, ProtectionsAtTheSameTimeAgree)
{
    const std::u16string text = bench::variedText(40000);
    std::vector<Protection> results(4);
    {
        std::vector<std::jthread> threads;
        for (Protection& result : results)
            threads.emplace_back([&] {
                result = Redactor::protect(text, {}, CategorySet::all(), {}, {}, {}, true);
            });
    }
    ASSERT_GT(results[0].count, 100);
    for (const Protection& p : results) {
        EXPECT_EQ(p.text, results[0].text);
        EXPECT_EQ(p.sourceRanges, results[0].sourceRanges);
        EXPECT_EQ(p.mapping, results[0].mapping);
    }
}
