// The conversions of a step, with and without the memo of a run of steps.
#include "gateway/step_conversions.h"

#include <bit>
#include <climits>
#include <cstring>

#include "lns/lns_convert.h"
#include "lns/lns_word.h"

namespace {

// The conversions take an int count; an array may in principle hold more.
void words_from_doubles(double* a, std::int64_t count) noexcept
{
    for (; count > 0; count -= INT_MAX, a += INT_MAX) {
        lns_from_double(a, static_cast<int>(count < INT_MAX ? count : INT_MAX), a, nullptr);
    }
}

void doubles_from_words(double* a, std::int64_t count) noexcept
{
    for (; count > 0; count -= INT_MAX, a += INT_MAX) {
        lns_to_double(a, static_cast<int>(count < INT_MAX ? count : INT_MAX), a);
    }
}

bool same_bits(double a, double b) noexcept
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// What the conversion to words gives for the double that word w became.
double word_after_round_trip(double w) noexcept
{
    return w == LNS_INVALID ? LNS_ZERO : w;
}

// 2 * count doubles for the pairs of a call seen for the first time, or null.
double* room_for(ConversionMemo& memo, std::int64_t count) noexcept
{
    if (count <= 0) {
        return nullptr;
    }
    if (memo.reserve != nullptr) {
        return memo.reserve(memo.reserve_context, 2 * count);
    }
    if (count > memo.capacity - memo.used) {
        return nullptr;
    }
    double* pairs = memo.room + 2 * memo.used;
    memo.used += count;
    return pairs;
}

// The memo's call that pairs with this one, or null when it differs from the step before.
ConversionMemo::Call* matching_call(ConversionMemo& memo, int& calls, const double* a, std::int64_t count) noexcept
{
    if (calls >= ConversionMemo::MAX_CALLS) {
        return nullptr;
    }
    ConversionMemo::Call& call = memo.calls[calls++];
    if (call.array == nullptr) {  // first seen: room for its pairs if there is any left
        call = {a, count, room_for(memo, count), false};
    }
    return call.array == a && call.count == count && call.pairs != nullptr ? &call : nullptr;
}

}  // namespace

void conversion_memo_start(ConversionMemo& memo, double* room, std::int64_t capacity) noexcept
{
    memo = ConversionMemo{};
    memo.room = room;
    memo.capacity = room != nullptr && capacity > 0 ? capacity : 0;
}

void conversion_memo_start_reserving(ConversionMemo& memo, MemoReserve reserve, void* context) noexcept
{
    memo = ConversionMemo{};
    memo.reserve = reserve;
    memo.reserve_context = context;
}

double* conversion_memo_take(ConversionMemo& memo, std::int64_t doubles) noexcept
{
    if (doubles <= 0) {
        return nullptr;
    }
    if (memo.reserve != nullptr) {
        return memo.reserve(memo.reserve_context, doubles);
    }
    const std::int64_t elements = (doubles + 1) / 2;  // the fixed room counts pairs
    if (elements > memo.capacity - memo.used) {
        return nullptr;
    }
    double* taken = memo.room + 2 * memo.used;
    memo.used += elements;
    return taken;
}

void conversion_memo_next_step(ConversionMemo& memo) noexcept
{
    memo.to_words_calls = 0;
    memo.to_doubles_calls = 0;
}

void step_to_words(ConversionMemo* memo, double* a, std::int64_t count) noexcept
{
    const ConversionMemo::Call* call = memo != nullptr ? matching_call(*memo, memo->to_words_calls, a, count) : nullptr;
    if (call == nullptr || !call->kept) {
        words_from_doubles(a, count);
        return;
    }
    const double* words = call->pairs;
    const double* doubles = call->pairs + count;
    for (std::int64_t i = 0; i < count; ++i) {
        a[i] = same_bits(a[i], doubles[i]) ? word_after_round_trip(words[i]) : lns_word_from_double(a[i]).word;
    }
}

void step_to_doubles(ConversionMemo* memo, double* a, std::int64_t count) noexcept
{
    ConversionMemo::Call* call = memo != nullptr ? matching_call(*memo, memo->to_doubles_calls, a, count) : nullptr;
    if (call == nullptr) {
        doubles_from_words(a, count);
        return;
    }
    double* words = call->pairs;
    double* doubles = call->pairs + count;
    std::memcpy(words, a, static_cast<std::size_t>(count) * sizeof(double));
    doubles_from_words(a, count);
    std::memcpy(doubles, a, static_cast<std::size_t>(count) * sizeof(double));
    call->kept = true;
}
