// Lenient reader of the array-set format: any bytes give a call.
#include "fuzz_input.h"

#include <cstring>

namespace {

struct ByteReader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    std::size_t left() const { return size - at; }

    // Little-endian; bytes past the end read as zero.
    std::uint64_t take(int n)
    {
        std::uint64_t v = 0;
        for (int b = 0; b < n; ++b) {
            if (at < size) {
                v |= static_cast<std::uint64_t>(data[at]) << (8 * b);
                ++at;
            }
        }
        return v;
    }
};

FuzzArrayKind kind_from_byte(std::uint8_t b)
{
    // Mostly real doubles, so that a trailer of random bytes still reaches the plug-in's checks.
    switch (b % 16) {
    case 13: return FuzzArrayKind::complex;
    case 14: return FuzzArrayKind::sparse;
    case 15: return FuzzArrayKind::non_double;
    default: return FuzzArrayKind::real;
    }
}

int output_count_from_byte(std::uint8_t b, int input_count)
{
    switch (b % 4) {
    case 0: return input_count;
    case 1: return input_count > 0 ? input_count - 1 : 0;
    case 2: return input_count + 1;
    default: return b >> 2;  // 0 .. 63
    }
}

}  // namespace

FuzzCall decode_fuzz_call(const std::uint8_t* data, std::size_t size)
{
    ByteReader r{data, size};
    FuzzCall call;
    const auto count = static_cast<std::uint32_t>(r.take(4) % (FUZZ_MAX_ARRAYS + 1));
    call.arrays.resize(count);
    for (FuzzArray& a : call.arrays) {
        a.rows = static_cast<std::uint32_t>(r.take(4));
        a.cols = static_cast<std::uint32_t>(r.take(4));
        // Dimensions are 32-bit signed in our layer, as in the hosts' API variant we build for.
        if (static_cast<std::uint64_t>(a.rows) * a.cols > FUZZ_MAX_ELEMENTS || a.rows > INT32_MAX || a.cols > INT32_MAX) {
            a.rows %= 129;
            a.cols %= 129;
        }
        const std::size_t n = static_cast<std::size_t>(a.rows) * a.cols;
        a.values.assign(n, 0.0);
        const std::size_t present = r.left() / 8 < n ? r.left() / 8 : n;
        for (std::size_t i = 0; i < present; ++i) {
            const std::uint64_t bits = r.take(8);
            std::memcpy(&a.values[i], &bits, sizeof bits);
        }
    }
    call.output_count = static_cast<int>(count);
    if (r.left() > 0) {
        call.output_count = output_count_from_byte(static_cast<std::uint8_t>(r.take(1)), static_cast<int>(count));
    }
    for (std::size_t k = 0; k < call.arrays.size() && r.left() > 0; ++k) {
        call.arrays[k].kind = kind_from_byte(static_cast<std::uint8_t>(r.take(1)));
    }
    return call;
}
