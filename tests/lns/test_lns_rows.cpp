// The row operations on the vector path against the scalar word forms, word for word: operand
// pairs at every distance of both paths (every segment and row of the correction table), the
// reserved words and the numbers that share their log field, cancellations, saturation and
// flush to zero, words with stray high bits; rows of every length up to three groups of eight,
// none written past its end; the kernels over several rows (the exchange of two, the rotation of
// a column) on words and on words in doubles; the invalid words of kept rows made zero.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "lns/lns_operations.h"
#include "lns/lns_rows.h"

namespace {

LnsWord word_of(int sign, std::int64_t log_q10) { return lns_signed_word(static_cast<std::int32_t>(log_q10), sign); }

// The vector path, where this CPU and build have it.
class LnsRows : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!lns_rows_avx2_available()) GTEST_SKIP() << "no AVX2 on this CPU or in this build";
        lns_set_row_path(LnsRowPath::avx2);
    }
    void TearDown() override { lns_set_row_path(LnsRowPath::avx2); }
};

struct Pairs {
    std::vector<LnsWord> a, b;
    void add(LnsWord x, LnsWord y)
    {
        a.push_back(x);
        b.push_back(y);
    }
};

// Words whose pairs reach every case of the word forms.
Pairs operand_pairs()
{
    Pairs p;
    // Every distance on both paths, either operand the larger, from logs in the middle and at
    // both ends of the range (sums that saturate, differences that flush to zero).
    for (const std::int64_t base : {0L, -3000L, 5000L, 131071L, 130000L, -131071L, -125000L}) {
        for (std::int64_t delta = 0; delta <= LNS_CORRECTED_DELTAS + 40; ++delta) {
            const std::int64_t other = base - delta >= -LNS_LOG_MAX ? base - delta : base + delta;
            for (int signs = 0; signs < 4; ++signs) {
                const LnsWord x = word_of(signs & 1, base), y = word_of(signs >> 1, other);
                p.add(x, y);
                p.add(y, x);
            }
        }
    }
    // The reserved words against each other and against numbers, including those with the
    // reserved log field and sign 1 or stray bits above bit 18.
    const LnsWord special[] = {LNS_ZERO, LNS_INVALID, LNS_ONE, -131072, 0x120000, 0x7FF20000, INT32_MIN,
                               word_of(1, 17), word_of(0, -LNS_LOG_MAX), word_of(1, LNS_LOG_MAX)};
    for (const LnsWord x : special) {
        for (const LnsWord y : special) p.add(x, y);
    }
    // Products at both ends of the range and one step beyond them.
    for (const std::int64_t l : {65535L, 65536L, -65535L, -65536L}) {
        for (const std::int64_t m : {65535L, 65536L, -65535L, -65536L}) p.add(word_of(0, l), word_of(1, m));
    }
    // Random words, most of them in range, some of them anything an int32 holds.
    std::mt19937 rng(2024);
    std::uniform_int_distribution<std::int32_t> code(-(1 << 18), (1 << 18) - 1);
    std::uniform_int_distribution<std::int32_t> any(std::numeric_limits<std::int32_t>::min(),
                                                    std::numeric_limits<std::int32_t>::max());
    for (int k = 0; k < 100000; ++k) p.add(code(rng), k % 16 == 0 ? any(rng) : code(rng));
    return p;
}

using RowOp = void (*)(const LnsWord*, const LnsWord*, LnsWord*, std::int64_t) noexcept;
using WordOp = LnsResult (*)(LnsWord, LnsWord) noexcept;

struct RowCase {
    RowOp row;
    WordOp word;
    const char* name;
};
constexpr RowCase row_ops[] = {
    {lns_rows_mul, lns_mul_with_status, "mul"},
    {lns_rows_add, lns_add_with_status, "add"},
    {lns_rows_sub, lns_sub_with_status, "sub"},
};

TEST_F(LnsRows, EveryOperandPairGivesTheWordFormsWord)
{
    const Pairs p = operand_pairs();
    const auto count = static_cast<std::int64_t>(p.a.size());
    for (const RowCase& op : row_ops) {
        std::vector<LnsWord> out(p.a.size());
        op.row(p.a.data(), p.b.data(), out.data(), count);
        int failures = 0;
        for (std::size_t i = 0; i < out.size() && failures < 10; ++i) {
            const LnsWord expected = op.word(p.a[i], p.b[i]).word;
            if (out[i] != expected) {
                ++failures;
                ADD_FAILURE() << op.name << "(" << p.a[i] << ", " << p.b[i] << "): " << out[i] << ", word form "
                              << expected;
            }
        }
    }
}

// Rows shorter than a group, of one group and a part, and the rows a result is written over.
TEST_F(LnsRows, RowsOfEveryLengthWriteTheirWordsAndNothingBeyond)
{
    const Pairs p = operand_pairs();
    constexpr LnsWord SENTINEL = 0x5A5A5A5A;
    for (const RowCase& op : row_ops) {
        for (std::int64_t count = 0; count <= 24; ++count) {
            const std::size_t offset = 3 * static_cast<std::size_t>(count);  // rows start anywhere in a group
            std::vector<LnsWord> out(static_cast<std::size_t>(count) + 8, SENTINEL);
            op.row(p.a.data() + offset, p.b.data() + offset, out.data(), count);
            std::vector<LnsWord> in_place(p.a.begin() + static_cast<std::ptrdiff_t>(offset),
                                          p.a.begin() + static_cast<std::ptrdiff_t>(offset) + count);
            op.row(in_place.data(), p.b.data() + offset, in_place.data(), count);
            for (std::int64_t i = 0; i < count; ++i) {
                const std::size_t k = offset + static_cast<std::size_t>(i);
                const LnsWord expected = op.word(p.a[k], p.b[k]).word;
                ASSERT_EQ(out[static_cast<std::size_t>(i)], expected) << op.name << " row of " << count << ", element " << i;
                ASSERT_EQ(in_place[static_cast<std::size_t>(i)], expected) << op.name << " in place, row of " << count;
            }
            for (std::size_t i = static_cast<std::size_t>(count); i < out.size(); ++i) {
                ASSERT_EQ(out[i], SENTINEL) << op.name << " row of " << count << " wrote element " << i;
            }
        }
    }
}

// The kernels over several rows, on words and on words in doubles (which read by truncation, so
// a double that is not a word's must give the scalar path's word as well): kernel(rows, count)
// on both paths from the same rows, for lengths in steps of five, every element of every row
// compared as bit patterns, so that a NaN beyond the row compares as itself.
template <class Carried, std::size_t K, class Kernel>
void expect_as_scalar(const std::array<std::vector<Carried>, K>& rows, Kernel kernel)
{
    for (std::int64_t count = 0; count <= static_cast<std::int64_t>(rows[0].size()) - 8; count += 5) {
        std::array<std::vector<Carried>, K> out[2] = {rows, rows};
        for (const LnsRowPath path : {LnsRowPath::scalar, LnsRowPath::avx2}) {
            lns_set_row_path(path);
            kernel(out[static_cast<std::size_t>(path)], count);
        }
        for (std::size_t r = 0; r < K; ++r) {
            for (std::size_t i = 0; i < rows[r].size(); ++i) {
                ASSERT_EQ(std::memcmp(&out[0][r][i], &out[1][r][i], sizeof(Carried)), 0)
                    << "row " << r << " of the kernel, length " << count << ", element " << i;
            }
        }
    }
}

// The exchange of two rows with and without the second, and the rotation of a column.
template <class Carried>
void expect_kernels_as_scalar(const std::array<std::vector<Carried>, 3>& rows, const LnsWord (&factors)[4])
{
    for (const bool w_too : {true, false}) {
        expect_as_scalar<Carried, 2>({rows[0], rows[1]}, [&](auto& x, std::int64_t count) {
            lns_rows_exchange(x[0].data(), x[1].data(), count, factors[0], factors[1], w_too);
        });
    }
    expect_as_scalar(rows, [&](auto& x, std::int64_t count) {
        lns_rows_rotate(x[0].data(), x[1].data(), x[2].data(), count, {factors[0], factors[1], factors[2], factors[3]});
    });
}

TEST_F(LnsRows, KernelsOverSeveralRowsAreTheScalarPathsOnWordsAndOnDoubles)
{
    const Pairs p = operand_pairs();
    std::mt19937 rng(7);
    std::uniform_int_distribution<std::size_t> start(0, p.a.size() - 64);
    const LnsWord special[] = {LNS_ONE, LNS_ZERO, LNS_INVALID, word_of(1, -700), word_of(0, 131000), word_of(1, -131000)};
    for (int round = 0; round < 200; ++round) {
        const auto row = [&](const std::vector<LnsWord>& from) {
            const auto s = static_cast<std::ptrdiff_t>(start(rng));
            return std::vector<LnsWord>(from.begin() + s, from.begin() + s + 48);
        };
        const std::array<std::vector<LnsWord>, 3> rows = {row(p.a), row(p.b), row(p.a)};
        // Every pair of the special words first, then random ones.
        LnsWord factors[4];
        for (int f = 0; f < 4; ++f) {
            factors[f] = round < 36 ? special[f % 2 == 0 ? round % 6 : round / 6] : (f % 2 == 0 ? p.a : p.b)[start(rng)];
        }
        expect_kernels_as_scalar(rows, factors);
        std::array<std::vector<double>, 3> in_doubles;
        for (std::size_t r = 0; r < 3; ++r) in_doubles[r].assign(rows[r].begin(), rows[r].end());
        in_doubles[0][3] = 1024.7, in_doubles[1][5] = -0.9, in_doubles[0][9] = 1e300;
        in_doubles[1][11] = std::numeric_limits<double>::quiet_NaN();
        in_doubles[0][17] = -3e9, in_doubles[1][20] = 2147483647.5, in_doubles[2][2] = 0.5;
        expect_kernels_as_scalar(in_doubles, factors);
    }
}

// The round trip of kept words: rows of every length up to five passes of 32, with no invalid
// word, one in each position of the row's groups (the last partial one too), or several; words that
// differ from LNS_INVALID only above bit 18, or only in the sign, are not invalid.
TEST_F(LnsRows, InvalidWordsBecomeZeroAndNothingElseChanges)
{
    constexpr LnsWord SENTINEL = LNS_INVALID;  // beyond the row: must stay invalid
    const LnsWord near_invalid[] = {LNS_INVALID | 0x80000, LNS_ZERO, word_of(0, 5), word_of(1, -9)};
    for (std::int64_t count = 0; count <= 160; count += count < 40 ? 1 : 13) {
        for (std::int64_t at = -1; at < count; at += at < 40 ? 1 : 7) {
            std::vector<LnsWord> row(static_cast<std::size_t>(count) + 8, SENTINEL);
            for (std::int64_t i = 0; i < count; ++i) row[static_cast<std::size_t>(i)] = near_invalid[i % 4];
            if (at >= 0) {
                row[static_cast<std::size_t>(at)] = LNS_INVALID;
                row[static_cast<std::size_t>((at * 7 + 3) % count)] = LNS_INVALID;
            }
            std::vector<LnsWord> expected = row;
            for (std::int64_t i = 0; i < count; ++i) {
                LnsWord& e = expected[static_cast<std::size_t>(i)];
                e = e == LNS_INVALID ? LNS_ZERO : e;
            }
            for (const LnsRowPath path : {LnsRowPath::scalar, LnsRowPath::avx2}) {
                lns_set_row_path(path);
                std::vector<LnsWord> out = row;
                lns_rows_zero_invalid(out.data(), count);
                ASSERT_EQ(out, expected) << "row of " << count << ", invalid at " << at << ", path " << int(path);
            }
        }
    }
}

}  // namespace
