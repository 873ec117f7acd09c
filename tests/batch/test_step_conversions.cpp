// The conversion memo of a run of steps: the round trip it rests on, for every word, and the
// same bits as plain conversions when elements change in doubles, calls change or room runs out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "gateway/step_conversions.h"
#include "lns/lns_convert.h"
#include "lns/lns_word.h"

namespace {

std::uint64_t bits_of(double x)
{
    std::uint64_t b = 0;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

TEST(StepConversions, EveryWordComesBackFromItsDoubleAndInvalidAsZero)
{
    std::vector<LnsWord> words = {LNS_ZERO, LNS_INVALID};
    for (int sign = 0; sign < 2; ++sign) {
        for (std::int32_t log_q10 = -LNS_LOG_MAX; log_q10 <= LNS_LOG_MAX; ++log_q10) {
            words.push_back(lns_signed_word(log_q10, sign));
        }
    }
    for (const LnsWord w : words) {
        const LnsWord back = lns_word_from_double(lns_word_to_double(w)).word;
        ASSERT_EQ(back, w == LNS_INVALID ? LNS_ZERO : w) << "word " << w;
    }
}

// Words of a state as a step leaves them, with the reserved ones among them.
std::vector<double> some_words()
{
    std::vector<double> x = {0.75, -3.5, 1e-30, 2.0, 0.0, 123.25, -0.001, 7.0};
    lns_from_double(x.data(), static_cast<int>(x.size()), x.data(), nullptr);
    x[4] = LNS_INVALID;
    x[5] = LNS_ZERO;
    return x;
}

// Two steps of conversions on arrays a and b (to words, back), with the doubles changed
// between them by `change`; the words of the second step, memo or not.
struct TwoSteps {
    std::vector<double> a, b;
};

template <class Change>
TwoSteps two_steps(ConversionMemo* memo, Change change)
{
    TwoSteps s{some_words(), some_words()};
    s.b.resize(3);
    // Step 1: the arrays arrive as doubles, go to words, the estimator leaves these words.
    if (memo != nullptr) conversion_memo_next_step(*memo);
    step_to_words(memo, s.a.data(), static_cast<std::int64_t>(s.a.size()));
    step_to_words(memo, s.b.data(), static_cast<std::int64_t>(s.b.size()));
    s.a = some_words();
    s.b = {s.a[0], s.a[4], s.a[1]};
    step_to_doubles(memo, s.a.data(), static_cast<std::int64_t>(s.a.size()));
    step_to_doubles(memo, s.b.data(), static_cast<std::int64_t>(s.b.size()));
    change(s);
    // Step 2, to words.
    if (memo != nullptr) conversion_memo_next_step(*memo);
    step_to_words(memo, s.a.data(), static_cast<std::int64_t>(s.a.size()));
    step_to_words(memo, s.b.data(), static_cast<std::int64_t>(s.b.size()));
    return s;
}

void expect_same_words(const TwoSteps& got, const TwoSteps& want, const char* why)
{
    ASSERT_EQ(got.a.size(), want.a.size()) << why;
    for (std::size_t i = 0; i < want.a.size(); ++i) {
        EXPECT_EQ(bits_of(got.a[i]), bits_of(want.a[i])) << why << ": a[" << i << "]";
    }
    for (std::size_t i = 0; i < want.b.size(); ++i) {
        EXPECT_EQ(bits_of(got.b[i]), bits_of(want.b[i])) << why << ": b[" << i << "]";
    }
}

TEST(StepConversions, TheMemoGivesTheWordsOfPlainConversions)
{
    const struct {
        const char* why;
        void (*change)(TwoSteps&);
    } cases[] = {
        {"nothing changed between the steps", [](TwoSteps&) {}},
        {"elements written in doubles", [](TwoSteps& s) { s.a[0] = 0.3; s.a[5] = -0.0; s.b[2] = 5.0; }},
        {"a NaN and a word's double moved by one ulp", [](TwoSteps& s) {
             s.a[1] = std::numeric_limits<double>::quiet_NaN();
             s.a[2] = std::nextafter(s.a[2], 1.0);
         }},
    };
    for (const auto& c : cases) {
        std::vector<double> room(2 * 64);
        ConversionMemo memo;
        conversion_memo_start(memo, room.data(), 64);
        expect_same_words(two_steps(&memo, c.change), two_steps(nullptr, c.change), c.why);
    }
}

TEST(StepConversions, TooLittleRoomConvertsAsASingleStep)
{
    for (const std::int64_t capacity : {0, 5, 8, 10}) {  // 8 holds a but not b
        std::vector<double> room(static_cast<std::size_t>(2 * capacity + 1));
        ConversionMemo memo;
        conversion_memo_start(memo, room.data(), capacity);
        const auto change = [](TwoSteps& s) { s.a[3] = 0.6; };
        expect_same_words(two_steps(&memo, change), two_steps(nullptr, change), "capacity");
    }
}

TEST(StepConversions, ACallThatDiffersFromTheStepBeforeIsConverted)
{
    std::vector<double> room(2 * 64);
    ConversionMemo memo;
    conversion_memo_start(memo, room.data(), 64);
    std::vector<double> a = some_words(), other = some_words();
    conversion_memo_next_step(memo);
    step_to_words(&memo, a.data(), 8);
    step_to_doubles(&memo, a.data(), 8);
    // The next step converts another array of the same doubles first, and a with a shorter count.
    std::vector<double> want_other = other, want_a = a;
    lns_to_double(want_other.data(), 8, want_other.data());
    other = want_other;
    lns_from_double(want_other.data(), 8, want_other.data(), nullptr);
    lns_from_double(want_a.data(), 7, want_a.data(), nullptr);
    conversion_memo_next_step(memo);
    step_to_words(&memo, other.data(), 8);
    step_to_words(&memo, a.data(), 7);
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(bits_of(other[i]), bits_of(want_other[i])) << "other[" << i << "]";
        EXPECT_EQ(bits_of(a[i]), bits_of(want_a[i])) << "a[" << i << "]";
    }
}

}  // namespace
