// The rounded correction table, built by the compiler from the interpolation.
#include "lns/lns_gaussian_log.h"

namespace {

// One past the last delta whose rounded correction is not zero on either path.
constexpr int corrected_deltas() noexcept
{
    constexpr int deltas = static_cast<int>(LNS_NO_CORRECTION_Q14 / 16);  // d_q14 = 16 * delta
    for (int delta = deltas - 1; delta >= 0; --delta) {
        for (int path = 0; path < 2; ++path) {
            const LnsRoundedCorrection c = rounded_correction_q10(path, delta);
            if (c.for_nonnegative != 0 || c.for_negative != 0) {
                return delta + 1;
            }
        }
    }
    return 0;
}

static_assert(LNS_CORRECTED_DELTAS == corrected_deltas());

}  // namespace

constexpr LnsCorrectionTable lns_gaussian_log_q10 = rounded_correction_table();

static_assert(lns_gaussian_log_q10.paths[0][0].for_nonnegative == 1024);  // 1 + 1 = 2
