// estim_b's records side by side: every output of each record that of the record run alone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "gateway/batch_records.h"
#include "lanes_reference.h"
#include "tests/estim_b/estim_b_fixture.h"

namespace {

// Records of one configuration that differ in clip level, prior, factor, countdown and length.
std::vector<LaneRecord> estim_b_records(int period, int u_lags = 3, int y_lags = 2)
{
    struct Variant {
        double scale, diag, lambda;
        int countdown, samples;
        bool non_finite;
        const char* why;
    };
    const Variant variants[] = {
        {4.0, 1.0 / 128, 0.99, 1, 150, false, "the fixture"},
        {0.5, 1.0 / 128, 0.99, 2, 90, false, "clipped hard"},
        {4.0, 0.0, 0.98, 1, 60, false, "pivots filled during the record"},
        {8.0, 1.0, 0.95, 3, 0, false, "no samples"},
        {4.0, 1.0 / 128, 0.0, 1, 40, false, "a factor of zero: invalid words"},
        {2.0, 1.0 / 16, 0.99, 2, 1, false, "one sample"},
        {4.0, 1.0 / 128, 0.99, 1, 150, true, "NaN and infinite samples"},
        {1.0, 1.0 / 4, 0.999, 1, 121, false, "another clip level and prior"},
        {4.0, 1.0 / 128, 0.97, 2, 33, true, "short, non-finite"},
        {16.0, 1.0 / 128, 0.99, 1, 150, false, "hardly clipped"},
        {4.0, 1.0 / 1024, 0.9, 3, 77, false, "the last record"},
    };
    return lane_records(variants, 1, 3, [&](const Variant& v) {
        EstimBConfig c;
        c.u_lags = u_lags;
        c.y_lags = y_lags;
        c.extract_period = period;
        c.extract_countdown = v.countdown;
        c.scale = v.scale;
        c.diag = v.diag;
        c.lambda = v.lambda;
        ArraySet set = estim_b_fixture(c);
        // No word's double: the steps before the count passes 2 keep it, through a word each.
        arg(set, B_NOISE_VARIANCE)[0] = v.scale / 3.0;
        return set;
    });
}

TEST(LanesEstimB, EveryRecordAsAlone)
{
    for (const int period : {1, 3, 0}) {
        SCOPED_TRACE("extraction period " + std::to_string(period));
        expect_lanes_as_alone(estim_b_batch, estim_b_records(period));
    }
}

// The lanes fill the data vector from the regressor in two runs, the newest output sample moved
// to the end: at n = 2 each run is one entry, at n = 3 the first is two.
TEST(LanesEstimB, EveryRecordAsAloneAtTheSmallestDimensions)
{
    for (const auto& [u_lags, y_lags] : {std::pair{1, 0}, std::pair{1, 1}}) {
        SCOPED_TRACE("u_lags " + std::to_string(u_lags) + ", y_lags " + std::to_string(y_lags));
        expect_lanes_as_alone(estim_b_batch, estim_b_records(1, u_lags, y_lags));
    }
}

TEST(LanesEstimB, RecordsOfAnotherConfigurationAreRefusedNamingTheField)
{
    const std::vector<LaneRecord> records = estim_b_records(1);
    ArraySet other = records[1].set;
    CheckMessage message{};
    std::vector<const double*> first, second;
    ArraySet a = records[0].set;
    for (std::size_t k = 0; k < a.size(); ++k) first.push_back(a[k].data());
    // The countdown and the line positions are a record's state: they may differ.
    arg(other, B_STATE_VECTOR)[B_EXTRACT_COUNTDOWN] = 5;
    arg(other, B_STATE_VECTOR)[4] = 1;  // u_position
    for (std::size_t k = 0; k < other.size(); ++k) second.push_back(other[k].data());
    EXPECT_TRUE(batch_records_agree(estim_b_batch, first.data(), second.data(), message)) << message.text;
    arg(other, B_STATE_VECTOR)[B_EXTRACT_PERIOD] = 2;
    EXPECT_FALSE(batch_records_agree(estim_b_batch, first.data(), second.data(), message));
    EXPECT_NE(std::strstr(message.text, "extract_period"), nullptr) << message.text;
}

}  // namespace
