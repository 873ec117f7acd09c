// The quantizer's two forms (four entries at a time with AVX2, one at a time elsewhere) against a
// model of it written here from its definition, bit for bit, over every pairing of edge values
// and over random entries, at every position within a group of four and in the tail.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "gateway/quantizer.h"
#include "lns/lns_rows.h"

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double INF = std::numeric_limits<double>::infinity();

struct Entries {
    std::vector<double> raw, scales, widths;
    void add(double r, double s, double b)
    {
        raw.push_back(r);
        scales.push_back(s);
        widths.push_back(b);
    }
};

struct Quantized {
    std::vector<double> normalized, codes;
};

// A double truncated toward zero to 32 bits, -2^31 where that is out of range or NaN.
std::int32_t truncated(double v)
{
    if (!(v > -2147483649.0 && v < 2147483648.0)) {
        return INT32_MIN;
    }
    return static_cast<std::int32_t>(v);
}

// The low 16 bits of a 32-bit value as a signed 16-bit value.
std::int32_t low_16(std::int32_t v)
{
    const std::int32_t low = v & 0xFFFF;
    return low >= 0x8000 ? low - 0x10000 : low;
}

// One entry by the definition: a scale <= 0 passes raw with code 0; otherwise clip to [-s, s],
// divide by s, and on a width b of 1 .. 14 cut the code toward zero to a multiple of 2^(15 - b).
void model(double raw, double s, double width, double& normalized, double& code)
{
    if (s <= 0.0) {
        normalized = raw;
        code = 0.0;
        return;
    }
    double x = raw;
    if (x > s) {
        x = s;
    }
    if (x < -s) {
        x = -s;
    }
    normalized = x / s;
    code = normalized * 16384.0;
    const std::int32_t b = low_16(truncated(width));
    if (b >= 1 && b <= 14) {
        const std::int32_t step = 1 << (15 - b);
        const std::int32_t c = low_16(truncated(code)) / step * step;  // '/' cuts toward zero
        code = c;
        normalized = c / 16384.0;
    }
}

Quantized quantized_by(LnsRowPath path, const Entries& e, std::size_t first, std::int32_t n)
{
    const LnsRowPath before = lns_row_path();
    lns_set_row_path(path);
    Quantized q{std::vector<double>(static_cast<std::size_t>(n), -9.0), std::vector<double>(static_cast<std::size_t>(n), -9.0)};
    quantize_signal(e.raw.data() + first, n, q.normalized.data(), q.codes.data(), e.widths.data() + first,
                    e.scales.data() + first);
    lns_set_row_path(before);
    return q;
}

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// Both forms against the model on entries first .. first + n - 1 of e: equal bits, a NaN standing
// for any NaN.
void expect_both_forms_model(const Entries& e, std::size_t first, std::int32_t n)
{
    std::vector<LnsRowPath> paths{LnsRowPath::scalar};
    if (lns_rows_avx2_available()) {
        paths.push_back(LnsRowPath::avx2);
    }
    for (const LnsRowPath path : paths) {
        const Quantized q = quantized_by(path, e, first, n);
        int failures = 0;
        for (std::size_t i = 0; i < static_cast<std::size_t>(n) && failures < 10; ++i) {
            const std::size_t k = first + i;
            double normalized = 0, code = 0;
            model(e.raw[k], e.scales[k], e.widths[k], normalized, code);
            const bool same = (std::isnan(normalized) ? std::isnan(q.normalized[i]) : bits(normalized) == bits(q.normalized[i])) &&
                              (std::isnan(code) ? std::isnan(q.codes[i]) : bits(code) == bits(q.codes[i]));
            if (!same) {
                ++failures;
                ADD_FAILURE() << (path == LnsRowPath::avx2 ? "avx2" : "scalar") << " entry " << i << " of " << n
                              << ": raw " << e.raw[k] << " scale " << e.scales[k] << " width " << e.widths[k]
                              << " gives " << q.normalized[i] << ", " << q.codes[i] << "; expected " << normalized << ", " << code;
            }
        }
    }
}

TEST(QuantizerForms, EveryPairingOfEdgeValuesAtEveryLanePosition)
{
    const double s = 1.5;
    const std::vector<double> raws{0.0, -0.0, 0.3, -0.3, s, -s, std::nextafter(s, INF), std::nextafter(-s, -INF),
                                   std::nextafter(s, 0.0), 3.0 * s / 16384, -5.0 * s / 16384, 1e-310, -1e-310,
                                   NaN, INF, -INF, 1e300, 0.99 * s};
    const std::vector<double> scales{s, 1.0, 8.0, 0.0, -0.0, -2.0, NaN, -NaN, INF, -INF, 1e-310, 3e-300};
    const std::vector<double> widths{1, 8, 13, 14, 0, 15, -3, 65544, 65537, -65528, 8.9, -0.5, 1e10, NaN, INF, -INF};
    Entries e;
    for (const double r : raws) {
        for (const double sc : scales) {
            for (const double b : widths) {
                // Raw values given for s are taken at the same fraction of each scale.
                e.add(sc == sc && std::abs(sc) < INF && sc != 0.0 && r == r && std::abs(r) < INF ? r / s * std::abs(sc) : r, sc, b);
            }
        }
    }
    const auto all = static_cast<std::int32_t>(e.raw.size());
    for (std::size_t shift = 0; shift < 4; ++shift) {  // every entry in every lane of a group
        expect_both_forms_model(e, shift, all - 4);
    }
}

TEST(QuantizerForms, RandomEntriesAndEveryTailLength)
{
    std::mt19937_64 rng(20270102);
    std::uniform_real_distribution<double> fraction(-1.5, 1.5), scale(-0.5, 20.0), width(-2.0, 17.0);
    Entries e;
    for (int i = 0; i < 20000; ++i) {
        const double sc = scale(rng);
        e.add(fraction(rng) * std::abs(sc), sc, i % 3 == 0 ? width(rng) : std::floor(width(rng)));
    }
    expect_both_forms_model(e, 0, static_cast<std::int32_t>(e.raw.size()));
    for (std::int32_t n = 1; n <= 9; ++n) {  // groups of four and the rest, and fewer than four
        expect_both_forms_model(e, static_cast<std::size_t>(n) * 7, n);
    }
}

}  // namespace
