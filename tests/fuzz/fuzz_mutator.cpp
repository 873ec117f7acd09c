// A structure-aware mutator beside libFuzzer's byte mutations: it decodes the call, changes
// one thing a caller could get wrong (one element to a hard value, one field by a step, one
// array shorter, longer, empty, of another class or shape, one array more or less, the
// output count) and encodes it again, so that the search stays near valid calls.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include "fuzz_input.h"

#ifndef FUZZ_STATE_ARG
#error "FUZZ_STATE_ARG is the 1-based position of the plug-in's StateVector"
#endif

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

namespace {

using Rng = std::minstd_rand;

std::size_t below(Rng& rng, std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(rng() % n); }

double hard_value(Rng& rng, double was)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    static const double values[] = {
        0.0, -0.0, 1.0, -1.0, 2.0, 0.5, 3.9, -2.5, 0.99, 1e-3,
        2147483647.0, 2147483648.0, -2147483648.0, -2147483649.0, 2147483647.5, 4294967296.0, 65537.0,
        1e300, -1e300, 1e-310, inf, -inf, std::numeric_limits<double>::quiet_NaN(),
    };
    switch (below(rng, 8)) {
    case 0: return static_cast<double>(static_cast<int>(below(rng, 48)) - 8);  // small counts and offsets
    case 1: return was + (below(rng, 2) == 0 ? 1.0 : -1.0);                    // one more or one less
    case 2: return std::ldexp(was, static_cast<int>(below(rng, 9)) - 4);
    case 3: return -was;
    case 4: {  // any magnitude the LNS words can hold, and beyond
        const double m = static_cast<double>(rng()) / static_cast<double>(Rng::max());
        return std::ldexp(below(rng, 2) == 0 ? m : -m, static_cast<int>(below(rng, 400)) - 200);
    }
    case 5: {  // any bits
        const std::uint64_t bits = (static_cast<std::uint64_t>(rng()) << 33) ^ (static_cast<std::uint64_t>(rng()) << 2) ^ rng();
        double x = 0.0;
        std::memcpy(&x, &bits, sizeof x);
        return x;
    }
    default: break;
    }
    return values[below(rng, sizeof values / sizeof values[0])];
}

// The StateVector most of the time: its fields decide every size the step uses.
std::size_t pick_array(Rng& rng, const FuzzCall& call)
{
    if (call.arrays.size() >= FUZZ_STATE_ARG && below(rng, 5) < 2) {
        return FUZZ_STATE_ARG - 1;
    }
    return below(rng, call.arrays.size());
}

void as_column(FuzzArray& a)
{
    a.rows = static_cast<std::uint32_t>(a.values.size());
    a.cols = 1;
}

void mutate_array(Rng& rng, FuzzArray& a)
{
    switch (below(rng, 10)) {
    case 0:
    case 1:
    case 2:
    case 3:
        if (!a.values.empty()) {
            double& x = a.values[below(rng, a.values.size())];
            x = hard_value(rng, x);
        }
        return;
    case 4:  // a few elements short
        a.values.resize(a.values.size() - (a.values.size() < 3 ? a.values.size() : 1 + below(rng, 3)));
        as_column(a);
        return;
    case 5:  // a few elements more
        if (a.values.size() + 3 <= FUZZ_MAX_ELEMENTS) {
            a.values.resize(a.values.size() + 1 + below(rng, 3), 0.0);
            as_column(a);
        }
        return;
    case 6:  // empty, with one dimension kept
        a.values.clear();
        if (below(rng, 2) == 0) {
            a.rows = 0;
        } else {
            a.cols = 0;
        }
        return;
    case 7:  // another shape of the same elements
        std::swap(a.rows, a.cols);
        return;
    case 8:
        a.kind = static_cast<FuzzArrayKind>(below(rng, 4));
        return;
    default:  // every element the same hard value
        {
            const double v = hard_value(rng, a.values.empty() ? 0.0 : a.values[0]);
            for (double& x : a.values) {
                x = v;
            }
        }
        return;
    }
}

void mutate_call(Rng& rng, FuzzCall& call)
{
    const std::size_t choice = below(rng, 20);
    if (choice == 0 && !call.arrays.empty()) {
        call.arrays.erase(call.arrays.begin() + static_cast<std::ptrdiff_t>(below(rng, call.arrays.size())));
        call.output_count = static_cast<int>(call.arrays.size());
    } else if (choice == 1 && call.arrays.size() < FUZZ_MAX_ARRAYS) {
        const FuzzArray copy = call.arrays.empty() ? FuzzArray{} : call.arrays[below(rng, call.arrays.size())];
        call.arrays.insert(call.arrays.begin() + static_cast<std::ptrdiff_t>(below(rng, call.arrays.size() + 1)), copy);
        call.output_count = static_cast<int>(call.arrays.size());
    } else if (choice == 2) {
        call.output_count = static_cast<int>(call.arrays.size()) + static_cast<int>(below(rng, 5)) - 2;
        if (call.output_count < 0) {
            call.output_count = 0;
        }
    } else if (!call.arrays.empty()) {
        mutate_array(rng, call.arrays[pick_array(rng, call)]);
    }
}

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t max_size,
                                               unsigned int seed)
{
    Rng rng(seed);
    // Two times in three libFuzzer's own byte mutations, which reach more paths of the checks
    // and of the arithmetic; this one reaches the deep invalid calls.
    if (below(rng, 3) != 0) {
        return LLVMFuzzerMutate(data, size, max_size);
    }
    FuzzCall call = decode_fuzz_call(data, size);
    const std::size_t rounds = 1 + below(rng, 3);
    for (std::size_t k = 0; k < rounds; ++k) {
        mutate_call(rng, call);
    }
    const std::vector<std::uint8_t> bytes = encode_fuzz_call(call);
    if (bytes.size() > max_size) {
        return LLVMFuzzerMutate(data, size, max_size);
    }
    std::memcpy(data, bytes.data(), bytes.size());
    return bytes.size();
}
