// The lane arithmetic and the cores on it: every lane's words those of the word forms and of the
// core run on that lane's arrays alone, in the scalar lane form and in AVX2.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "estim_a/estim_a_update.h"
#include "estim_b/estim_b_update.h"
#include "estim_c/estim_c_update.h"
#include "lns/lns_lanes.h"
#include "lns/lns_lanes_convert.h"
#include "lns/lns_rows.h"
#include "lns/values_carried.h"

namespace {

using Kept = ValuesCarried<LnsArithmetic>;

// Words of every kind: numbers near one (where sums cancel and the difference path is near its
// pole), of any size (saturating and flushing products), negative numbers, zero and invalid,
// and the one word besides those two with their log field (no operation gives it, but the
// kernels' fast paths must step aside for it as for them).
LnsWord random_word(std::mt19937& g)
{
    std::uniform_int_distribution<int> kind(0, 16);
    std::uniform_int_distribution<std::int32_t> small(-3000, 3000), any(-LNS_LOG_MAX, LNS_LOG_MAX);
    const int k = kind(g);
    if (k == 0) return LNS_ZERO;
    if (k == 1) return LNS_INVALID;
    if (k == 16) return lns_signed_word(LNS_LOG_FIELD_MIN, 1);
    const std::int32_t log = k < 4 ? any(g) : small(g);
    return lns_signed_word(log, k % 3 == 0 ? 1 : 0);
}

// The row path for a test and back to the CPU's own afterwards.
struct RowPath {
    explicit RowPath(LnsRowPath p) { lns_set_row_path(p); }
    ~RowPath() { lns_set_row_path(LnsRowPath::avx2); }
};

std::vector<LnsRowPath> paths()
{
    std::vector<LnsRowPath> p{LnsRowPath::scalar};
    if (lns_rows_avx2_available()) p.push_back(LnsRowPath::avx2);
    return p;
}
const char* path_name(LnsRowPath p) { return p == LnsRowPath::avx2 ? "avx2" : "scalar lanes"; }

// Doubles of every kind the conversion sorts: the table's path, next to and on its boundaries
// (which the formula decides), the last segment of the mantissa, out of range both ways, zeros,
// subnormals, infinities and NaNs, of both signs.
std::vector<double> doubles_to_convert(std::mt19937& g)
{
    std::vector<double> x = {0.0, -0.0, 1.0, -1.0, 0x1.fffffffffffffp0, 0x1.ffep0, 0x1p-1074, -0x1p-1030,
                             0x1p1000, -0x1p1000, 0x1p-1000, 0x1.8p127, 0x1.8p-128, 1e308, -1e-308,
                             std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN()};
    std::uniform_int_distribution<int> boundary(0, 1025), exponent(-140, 140), ulps(-3, 3);
    std::uniform_real_distribution<double> mantissa(1.0, 2.0);
    for (int k = 0; k < 4000; ++k) {
        const double sign = k % 2 == 0 ? 1.0 : -1.0;
        const double scale = std::ldexp(sign, exponent(g));
        // A few ulps from a boundary, about the formula's reach (2^16 ulps), or well past it.
        constexpr std::int64_t steps[] = {1, std::int64_t{1} << 16, std::int64_t{1} << 20};
        const std::int64_t step = steps[k % 3];
        const double near = std::bit_cast<double>(std::bit_cast<std::int64_t>(lns_log_boundary[boundary(g)]) + ulps(g) * step);
        x.push_back(near * scale);
        x.push_back(mantissa(g) * scale);
    }
    return x;
}

TEST(LnsLanes, DoublesBecomeTheWordsOfTheWordForm)
{
    std::mt19937 g(11);
    const std::vector<double> x = doubles_to_convert(g);
    // Lane l reads the doubles from offset 3 * l on, so that each element mixes kinds.
    const std::int64_t count = static_cast<std::int64_t>(x.size()) - 3 * LNS_LANES;
    const double* src[LNS_LANES];
    for (int l = 0; l < LNS_LANES; ++l) src[l] = x.data() + 3 * l;
    for (const LnsRowPath path : paths()) {
        const RowPath set(path);
        std::vector<LnsLanes> out(static_cast<std::size_t>(count));
        lns_lanes_from_doubles(src, count, out.data());
        for (std::int64_t i = 0; i < count; ++i) {
            for (int l = 0; l < LNS_LANES; ++l) {
                ASSERT_EQ(out[static_cast<std::size_t>(i)].w[l], lns_word_from_double(src[l][i]).word)
                    << path_name(path) << ", lane " << l << ": " << std::hexfloat << src[l][i];
            }
        }
    }
}

TEST(LnsLanes, EveryOperationIsTheWordFormInEachLane)
{
    std::mt19937 g(7);
    for (const LnsRowPath path : paths()) {
        const RowPath set(path);
        for (int round = 0; round < 20000; ++round) {
            LnsLanes a, b;
            for (int l = 0; l < LNS_LANES; ++l) {
                a.w[l] = random_word(g);
                b.w[l] = l == 7 ? a.w[l] : random_word(g);  // one lane of equal operands: x - x, x / x
            }
            // One core whose arrays are the operands: each operation's result in its own element.
            struct Ops {
                LnsLanes mul, div, add, sub, root, chosen;
            };
            Ops out{};
            const auto run = [&](const auto& ar) {
                out.mul = ar.mul(a, b);
                out.div = ar.div(a, b);
                out.add = ar.add(a, b);
                out.sub = ar.sub(a, b);
                out.root = ar.sqrt(a);
                out.chosen = arith_select(ar, arith_less(ar, a, b), a, b);
            };
            run(LnsLanesScalar{});
            const Ops scalar = out;
            for (int l = 0; l < LNS_LANES; ++l) {
                const LnsWord x = a.w[l], y = b.w[l];
                ASSERT_EQ(scalar.mul.w[l], lns_mul_with_status(x, y).word) << x << " * " << y;
                ASSERT_EQ(scalar.div.w[l], lns_div_with_status(x, y).word) << x << " / " << y;
                ASSERT_EQ(scalar.add.w[l], lns_add_with_status(x, y).word) << x << " + " << y;
                ASSERT_EQ(scalar.sub.w[l], lns_sub_with_status(x, y).word) << x << " - " << y;
                ASSERT_EQ(scalar.root.w[l], lns_sqrt_with_status(x).word) << "sqrt " << x;
                const bool less = lns_word_to_double(x) < lns_word_to_double(y);
                ASSERT_EQ(scalar.chosen.w[l], less ? x : y) << x << " < " << y;
                // The integer order of the words is the order of their doubles.
                ASSERT_EQ(lns_order_key(x) < lns_order_key(y), less) << x << " < " << y;
            }
        }
    }
}

// The lanes' arrays of one core: each lane's own words as the scalar core takes them, and the
// same words side by side.
template <template <class> class Arrays>
struct LaneFixture {
    std::vector<std::vector<LnsWord>> lane_words[LNS_LANES];  // per lane, per array
    std::vector<std::vector<LnsLanes>> lanes;                 // per array

    Arrays<Kept> lane_arrays(Arrays<Kept> shape, int l)
    {
        std::size_t k = 0;
        each_array(shape, [&](auto& field, std::int64_t) { field = lane_words[l][k++].data(); });
        return shape;
    }
    Arrays<LnsLanesScalar> side_by_side(Arrays<LnsLanesScalar> shape)
    {
        std::size_t k = 0;
        each_array(shape, [&](auto& field, std::int64_t) { field = lanes[k++].data(); });
        return shape;
    }

    // Random words in every lane of every array (the arrays' sizes from the shape's n).
    void fill(Arrays<Kept> shape, std::mt19937& g)
    {
        lanes.clear();
        for (auto& w : lane_words) w.clear();
        each_array(shape, [&](auto&, std::int64_t count) {
            lanes.emplace_back(static_cast<std::size_t>(count));
            for (int l = 0; l < LNS_LANES; ++l) {
                auto& w = lane_words[l].emplace_back(static_cast<std::size_t>(count));
                for (std::int64_t i = 0; i < count; ++i) {
                    w[static_cast<std::size_t>(i)] = random_word(g);
                    lanes.back()[static_cast<std::size_t>(i)].w[l] = w[static_cast<std::size_t>(i)];
                }
            }
        });
    }

    // Every element of every array, lane against lane.
    void expect_same(const char* why) const
    {
        for (std::size_t k = 0; k < lanes.size(); ++k) {
            for (std::size_t i = 0; i < lanes[k].size(); ++i) {
                for (int l = 0; l < LNS_LANES; ++l) {
                    ASSERT_EQ(lanes[k][i].w[l], lane_words[l][k][i])
                        << why << ": array " << k << " (in the order of each_array), element " << i << ", lane " << l;
                }
            }
        }
    }
};

// Runs the core on random words of every array, lane by lane and side by side, and compares.
template <template <class> class Arrays, class Setup, class Scalar, class Lanes>
void expect_lanes_as_alone(Setup setup, Scalar scalar_update, Lanes lane_update, const char* name)
{
    std::mt19937 g(11);
    for (const LnsRowPath path : paths()) {
        const RowPath set(path);
        for (const std::int32_t n : {1, 2, 3, 5, 8, 13}) {
            for (int round = 0; round < 30; ++round) {
                LaneFixture<Arrays> fx;
                Arrays<Kept> shape{};
                if (!setup(shape, n, round)) continue;
                fx.fill(shape, g);
                for (int l = 0; l < LNS_LANES; ++l) {
                    scalar_update(fx.lane_arrays(shape, l));
                }
                Arrays<LnsLanesScalar> lane_shape{};
                setup(lane_shape, n, round);
                lane_update(fx.side_by_side(lane_shape));
                const std::string why = std::string(name) + " n = " + std::to_string(n) + " in " + path_name(path);
                fx.expect_same(why.c_str());
            }
        }
    }
}

}  // namespace

// estim_a in its three forgetting modes: the excitation test and the lambda floor fall
// differently in different lanes on random words.
TEST(LnsLanes, EstimAEveryLaneAsAlone)
{
    expect_lanes_as_alone<EstimAArrays>(
        [](auto& a, std::int32_t n, int round) {
            a.n = n;
            a.forgetting_mode = round % 3 - 1;
            return n >= 2;
        },
        [](const EstimAArrays<Kept>& a) { estim_a_update(Kept{}, a); },
        [](const EstimAArrays<LnsLanesScalar>& a) { estim_a_update_lanes(a); }, "estim_a");
}

TEST(LnsLanes, EstimBEveryLaneAsAlone)
{
    expect_lanes_as_alone<EstimBArrays>(
        [](auto& a, std::int32_t n, int) {
            a.n = n;
            return n >= 2;
        },
        [](const EstimBArrays<Kept>& a) { estim_b_update(Kept{}, a); },
        [](const EstimBArrays<LnsLanesScalar>& a) { estim_b_update_lanes(a); }, "estim_b");
}

TEST(LnsLanes, EstimCEveryLaneAsAlone)
{
    expect_lanes_as_alone<EstimCArrays>(
        [](auto& a, std::int32_t n, int) {
            a.n = n;
            return true;
        },
        [](const EstimCArrays<Kept>& a) { estim_c_update(Kept{}, a); },
        [](const EstimCArrays<LnsLanesScalar>& a) { estim_c_update_lanes(a); }, "estim_c");
}

// The lanes really take both branches of estim_a's choices somewhere in the runs above: a lane
// arithmetic that chose for all lanes by one of them would pass only if they agreed.
TEST(LnsLanes, EstimAChoicesDifferAcrossLanes)
{
    std::mt19937 g(11);
    int mixed_excitation = 0;
    for (int round = 0; round < 50; ++round) {
        LnsLanes threshold, zeta;
        for (int l = 0; l < LNS_LANES; ++l) {
            threshold.w[l] = random_word(g);
            zeta.w[l] = random_word(g);
        }
        const LnsLaneMask m = LnsLanesScalar{}.less(threshold, zeta);
        mixed_excitation += LnsLanesScalar{}.any(m) && !LnsLanesScalar{}.all(m) ? 1 : 0;
    }
    EXPECT_GT(mixed_excitation, 10);
}
