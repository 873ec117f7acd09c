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

// Low four bits of a trailer byte.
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

// From the high four bits of a trailer byte (8 .. 15: 1 .. 8): an array `trim` elements short of what its header said,
// as one column, without moving the bytes of the arrays after it.
void trim_array(FuzzArray& a, unsigned trim)
{
    if (trim == 0 || trim > a.values.size()) {
        return;
    }
    a.values.resize(a.values.size() - trim);
    a.rows = static_cast<std::uint32_t>(a.values.size());
    a.cols = 1;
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
    // Then pairs of an array index and what to do to that array, so that a few trailer bytes
    // change a few arrays, whatever the byte mutations leave at the end.
    while (r.left() >= 2 && !call.arrays.empty()) {
        FuzzArray& a = call.arrays[r.take(1) % call.arrays.size()];
        const auto b = static_cast<std::uint8_t>(r.take(1));
        a.kind = kind_from_byte(b);
        trim_array(a, (b >> 4) >= 8 ? (b >> 4) - 7U : 0U);
    }
    return call;
}

namespace {

void put(std::vector<std::uint8_t>& out, std::uint64_t v, int n)
{
    for (int b = 0; b < n; ++b) {
        out.push_back(static_cast<std::uint8_t>((v >> (8 * b)) & 0xFFU));
    }
}

std::uint8_t kind_byte(FuzzArrayKind kind)
{
    switch (kind) {
    case FuzzArrayKind::complex: return 13;
    case FuzzArrayKind::sparse: return 14;
    case FuzzArrayKind::non_double: return 15;
    case FuzzArrayKind::real: break;
    }
    return 0;
}

std::uint8_t output_count_byte(int output_count, int input_count)
{
    if (output_count == input_count) {
        return 0;
    }
    if (output_count == input_count - 1) {
        return 1;
    }
    if (output_count == input_count + 1) {
        return 2;
    }
    const int n = output_count < 0 ? 0 : (output_count > 63 ? 63 : output_count);
    return static_cast<std::uint8_t>((n << 2) | 3);
}

}  // namespace

std::vector<std::uint8_t> encode_fuzz_call(const FuzzCall& call)
{
    std::vector<std::uint8_t> out;
    const auto count = static_cast<int>(call.arrays.size());
    put(out, static_cast<std::uint64_t>(count), 4);
    std::size_t last_special = 0;  // one past the last array that is not real
    for (std::size_t k = 0; k < call.arrays.size(); ++k) {
        const FuzzArray& a = call.arrays[k];
        put(out, a.rows, 4);
        put(out, a.cols, 4);
        for (const double x : a.values) {
            std::uint64_t bits = 0;
            std::memcpy(&bits, &x, sizeof bits);
            put(out, bits, 8);
        }
        if (a.kind != FuzzArrayKind::real) {
            last_special = k + 1;
        }
    }
    if (call.output_count != count || last_special > 0) {
        out.push_back(output_count_byte(call.output_count, count));
        for (std::size_t k = 0; k < last_special; ++k) {
            if (call.arrays[k].kind != FuzzArrayKind::real) {
                out.push_back(static_cast<std::uint8_t>(k));
                out.push_back(kind_byte(call.arrays[k].kind));
            }
        }
    }
    return out;
}
