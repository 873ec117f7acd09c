// Regressor quantizer: clip to the entry's scale, normalize, cut the 16-bit code to the entry's width.
#include "gateway/quantizer.h"

#include "lns/lns_int.h"

namespace {

constexpr double CODE_UNIT = 0x1p-14;      // the value of one code
constexpr std::int16_t WIDTH_MIN = 1;
constexpr std::int16_t WIDTH_MAX = 14;

// The low 16 bits of a 32-bit integer read as a signed 16-bit integer (a modular conversion).
std::int16_t low_16_bits(std::int32_t v) noexcept
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(v) & 0xFFFFU));
}

bool width_on_grid(std::int16_t b) noexcept { return b >= WIDTH_MIN && b <= WIDTH_MAX; }

}  // namespace

void truncate_code(std::int16_t& c, const std::int16_t& b) noexcept
{
    if (!width_on_grid(b)) {
        return;
    }
    const int g = 15 - b;
    // In int, so that the magnitude of -32768 exists and only non-negative values are shifted.
    const int v = c;
    const int cut = v >= 0 ? (v >> g) << g : -(((-v) >> g) << g);
    c = static_cast<std::int16_t>(cut);
}

void quantize_signal(const double* raw, const std::int32_t& n, double* normalized, double* codes,
                     const double* widths, const double* scales) noexcept
{
    for (std::int32_t i = 0; i < n; ++i) {
        const double s = scales[i];
        if (s <= 0.0) {  // false for a NaN scale, which goes on below
            normalized[i] = raw[i];
            codes[i] = 0.0;
            continue;
        }
        double x = raw[i];
        if (x > s) {
            x = s;
        }
        if (x < -s) {
            x = -s;
        }
        const double y = x / s;
        normalized[i] = y;
        const double z = y * QUANTIZER_CODE_ONE;
        codes[i] = z;
        const std::int16_t b = low_16_bits(trunc_to_int32(widths[i]));
        if (!width_on_grid(b)) {
            continue;
        }
        std::int16_t c = low_16_bits(trunc_to_int32(z));  // a NaN gives -2^31, whose low bits are 0
        truncate_code(c, b);
        codes[i] = c;
        normalized[i] = c * CODE_UNIT;
    }
}
