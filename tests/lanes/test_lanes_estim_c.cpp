// estim_c's records side by side: every output of each record that of the record run alone.
#include <gtest/gtest.h>

#include <vector>

#include "lanes_reference.h"
#include "tests/estim_c/estim_c_fixture.h"

namespace {

// Period and error_select are arguments, not Variant fields, so every record of one call shares
// them; what differs from lane to lane is confined to the table below.
std::vector<LaneRecord> estim_c_records(int period, int error_select)
{
    // The setup lambda reads scale, energy, lambda and countdown; samples, non_finite and why
    // reach lane_records only through the table itself.
    struct Variant {
        double scale, energy, lambda;
        int countdown, samples;
        bool non_finite;
        const char* why;
    };
    const Variant variants[] = {
        {4.0, 1e-3, 0.99, 1, 150, false, "the fixture"},
        {0.5, 1e-3, 0.99, 2, 100, false, "clipped hard"},
        {4.0, 0.0, 0.98, 1, 80, false, "no energy at the start"},
        {2.0, 1.0, 0.95, 1, 0, false, "no samples"},
        {4.0, 1e-3, 0.0, 1, 40, false, "a factor of zero"},
        {8.0, 1e-2, 0.999, 2, 1, false, "one sample"},
        {4.0, 1e-3, 0.99, 1, 150, true, "NaN and infinite samples"},
        {1.0, 1e-4, 0.97, 1, 131, false, "another clip level"},
        {4.0, 1e-3, 0.99, 3, 57, true, "short, non-finite"},
    };
    return lane_records(variants, 1, 41, [&](const Variant& v) {
        EstimCConfig c;
        c.extract_period = period;
        // Set per record, unlike the period, so lanes start out of step: with period 2 the table
        // still gives countdowns of 1, 2 and 3.
        c.extract_countdown = v.countdown;
        c.error_select = error_select;
        c.scale = v.scale;
        c.energy = v.energy;
        c.lambda = v.lambda;
        return estim_c_fixture(c);
    });
}

TEST(LanesEstimC, EveryRecordAsAlone)
{
    // Two periods by two error_select values make four batches, each of the same nine variants.
    for (const int period : {1, 2}) {
        for (const int error_select : {0, 1}) {
            SCOPED_TRACE("extraction period " + std::to_string(period) + ", error_select " + std::to_string(error_select));
            expect_lanes_as_alone(estim_c_batch, estim_c_records(period, error_select));
        }
    }
}

}  // namespace
