// Regressor quantizer: clip to the entry's scale, normalize, cut the 16-bit code to the entry's width.
#include "gateway/quantizer.h"

#include "gateway/quantizer_avx2.h"
#include "lns/lns_int.h"
#include "lns/lns_rows.h"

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

// c with the low 15 - b bits of its magnitude cleared, b on the grid. In int, so that the
// magnitude of -32768 exists and only non-negative values are shifted; by the sign's mask
// rather than a branch, since a code's sign comes at random.
std::int16_t cut_code(std::int16_t c, std::int16_t b) noexcept
{
    const int g = 15 - b;
    const int v = c;
    const int negative = -static_cast<int>(v < 0);  // -1 or 0
    const int magnitude = (v ^ negative) - negative;
    const int cut = (magnitude >> g) << g;
    return static_cast<std::int16_t>((cut ^ negative) - negative);
}

}  // namespace

void truncate_code(std::int16_t& c, const std::int16_t& b) noexcept
{
    if (width_on_grid(b)) {
        c = cut_code(c, b);
    }
}

// Each entry is made in registers and stored once: the arrays are distinct parts of one work
// array, and stores between the reads would make every read wait for them. Four at a time on the
// CPUs that run the row kernels (one division for four entries, the choices as blends rather
// than branches on the scale and width), one at a time elsewhere.
void quantize_signal(const double* raw, const std::int32_t& n, double* normalized, double* codes,
                     const double* widths, const double* scales) noexcept
{
    const std::int32_t count = n;
#if defined(LNS_ROWS_AVX2)
    if (lns_row_path() == LnsRowPath::avx2) {
        quantizer_avx2::quantize(raw, count, normalized, codes, widths, scales);
        return;
    }
#endif
    for (std::int32_t i = 0; i < count; ++i) {
        const double s = scales[i];
        double x = raw[i];
        if (s <= 0.0) {  // false for a NaN scale, which goes on below
            normalized[i] = x;
            codes[i] = 0.0;
            continue;
        }
        x = x > s ? s : x;
        x = x < -s ? -s : x;
        double y = x / s;
        double z = y * QUANTIZER_CODE_ONE;
        const std::int16_t b = low_16_bits(trunc_to_int32(widths[i]));
        if (width_on_grid(b)) {
            const std::int16_t c = cut_code(low_16_bits(trunc_to_int32(z)), b);  // a NaN gives -2^31, whose low bits are 0
            z = c;
            y = c * CODE_UNIT;
        }
        normalized[i] = y;
        codes[i] = z;
    }
}
