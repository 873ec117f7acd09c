// The plug-ins keep nothing between calls: a repeated call gives the same bits, estimations
// interleaved call by call give what each gives alone, and estimations on separate array
// sets in several threads at once give what one thread gives (scripts/fuzz.sh runs this
// under ThreadSanitizer too).
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "random_sets.h"

namespace {

constexpr int STEPS = 40;

struct Estimation {
    Plugin plugin;
    ArraySet first;
};

// Estimations of all three plug-ins, each from its own random valid set.
std::vector<Estimation> estimations(int count, unsigned seed)
{
    std::mt19937_64 rng(seed);
    std::vector<Estimation> e;
    for (int k = 0; k < count; ++k) {
        const Plugin p = ALL_PLUGINS[k % 3];
        e.push_back({p, random_valid_set(p, rng)});
    }
    return e;
}

// Every step's outputs; stops at a rejected call, which the caller then sees as a short record.
std::vector<ArraySet> run_alone(const Estimation& e)
{
    std::vector<ArraySet> record;
    ArraySet set = e.first;
    for (int step = 0; step < STEPS; ++step) {
        HarnessResult r = gateway_call(plugin_spec(e.plugin), set);
        if (!r.ok) {
            break;
        }
        set = r.outputs;
        record.push_back(std::move(r.outputs));
    }
    return record;
}

bool same_record(const std::vector<ArraySet>& x, const std::vector<ArraySet>& y)
{
    if (x.size() != y.size()) {
        return false;
    }
    for (std::size_t k = 0; k < x.size(); ++k) {
        if (!same_bits(x[k], y[k])) {
            return false;
        }
    }
    return true;
}

TEST(Determinism, RepeatedCallGivesTheSameBits)
{
    for (const Estimation& e : estimations(30, 11)) {
        const HarnessResult first = gateway_call(plugin_spec(e.plugin), e.first);
        const HarnessResult second = gateway_call(plugin_spec(e.plugin), e.first);
        ASSERT_TRUE(first.ok && second.ok) << first.error << second.error;
        EXPECT_TRUE(same_bits(first.outputs, second.outputs)) << describe_set(e.plugin, e.first);
    }
}

TEST(Statelessness, InterleavedEstimationsMatchEachRunAlone)
{
    // Pairs of the same plug-in and of different ones: nothing of one call may reach the next.
    const std::vector<Estimation> e = estimations(6, 12);  // a, b, c, a, b, c
    const std::pair<std::size_t, std::size_t> pairs[] = {{0, 1}, {2, 3}, {4, 5}, {0, 3}, {1, 4}, {2, 5}};
    for (const auto& [i, j] : pairs) {
        const Estimation& x = e[i];
        const Estimation& y = e[j];
        const std::vector<ArraySet> x_alone = run_alone(x);
        const std::vector<ArraySet> y_alone = run_alone(y);
        ASSERT_EQ(x_alone.size(), static_cast<std::size_t>(STEPS)) << describe_set(x.plugin, x.first);
        ASSERT_EQ(y_alone.size(), static_cast<std::size_t>(STEPS)) << describe_set(y.plugin, y.first);
        ArraySet xs = x.first, ys = y.first;
        for (std::size_t step = 0; step < static_cast<std::size_t>(STEPS); ++step) {
            const HarnessResult rx = gateway_call(plugin_spec(x.plugin), xs);
            const HarnessResult ry = gateway_call(plugin_spec(y.plugin), ys);
            ASSERT_TRUE(rx.ok && ry.ok);
            ASSERT_TRUE(same_bits(rx.outputs, x_alone[step])) << "step " << step << ", " << describe_set(x.plugin, x.first);
            ASSERT_TRUE(same_bits(ry.outputs, y_alone[step])) << "step " << step << ", " << describe_set(y.plugin, y.first);
            xs = rx.outputs;
            ys = ry.outputs;
        }
    }
}

TEST(Statelessness, SameEstimationTwiceInterleavedMatchesOneRun)
{
    // Two copies of one estimation, advanced call by call in turn, stay identical.
    for (const Estimation& e : estimations(6, 13)) {
        const std::vector<ArraySet> alone = run_alone(e);
        ASSERT_EQ(alone.size(), static_cast<std::size_t>(STEPS));
        ArraySet xs = e.first, ys = e.first;
        for (std::size_t step = 0; step < alone.size(); ++step) {
            const HarnessResult rx = gateway_call(plugin_spec(e.plugin), xs);
            const HarnessResult ry = gateway_call(plugin_spec(e.plugin), ys);
            ASSERT_TRUE(rx.ok && ry.ok);
            ASSERT_TRUE(same_bits(rx.outputs, alone[step]) && same_bits(ry.outputs, alone[step])) << "step " << step;
            xs = rx.outputs;
            ys = ry.outputs;
        }
    }
}

TEST(Threads, ParallelEstimationsMatchOneThread)
{
    constexpr int THREADS = 8;
    constexpr int ESTIMATIONS_PER_THREAD = 3;
    const std::vector<Estimation> e = estimations(THREADS * ESTIMATIONS_PER_THREAD, 14);
    std::vector<std::vector<ArraySet>> single(e.size());
    for (std::size_t k = 0; k < e.size(); ++k) {
        single[k] = run_alone(e[k]);
        ASSERT_EQ(single[k].size(), static_cast<std::size_t>(STEPS)) << describe_set(e[k].plugin, e[k].first);
    }

    std::vector<std::vector<ArraySet>> parallel(e.size());
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&, t] {
            // Start together, so that the calls of the threads overlap.
            ready.fetch_add(1);
            while (ready.load() < THREADS) {
                std::this_thread::yield();
            }
            for (int j = 0; j < ESTIMATIONS_PER_THREAD; ++j) {
                const auto k = static_cast<std::size_t>(t * ESTIMATIONS_PER_THREAD + j);
                parallel[k] = run_alone(e[k]);
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    for (std::size_t k = 0; k < e.size(); ++k) {
        EXPECT_TRUE(same_record(parallel[k], single[k])) << "estimation " << k << ", " << describe_set(e[k].plugin, e[k].first);
    }
}

TEST(Threads, ParallelBatchRecordsMatchOneThread)
{
    // Whole records through the batch entries, the histories included.
    constexpr int THREADS = 6;
    constexpr int SAMPLES = 30;
    const std::vector<Estimation> e = estimations(THREADS, 15);
    std::vector<HarnessResult> single;
    for (std::size_t k = 0; k < e.size(); ++k) {
        single.push_back(gateway_batch_call(e[k].plugin, e[k].first, SAMPLES, static_cast<unsigned>(k)));
        ASSERT_TRUE(single.back().ok) << single.back().error << "\n" << describe_set(e[k].plugin, e[k].first);
    }
    std::vector<HarnessResult> parallel(e.size());
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (std::size_t k = 0; k < e.size(); ++k) {
        threads.emplace_back([&, k] {
            ready.fetch_add(1);
            while (ready.load() < THREADS) {
                std::this_thread::yield();
            }
            parallel[k] = gateway_batch_call(e[k].plugin, e[k].first, SAMPLES, static_cast<unsigned>(k));
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    for (std::size_t k = 0; k < e.size(); ++k) {
        ASSERT_TRUE(parallel[k].ok) << parallel[k].error;
        EXPECT_TRUE(same_bits(parallel[k].outputs, single[k].outputs)) << "record " << k;
    }
}

}  // namespace
