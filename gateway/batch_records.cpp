// Many records in one call: the agreement of their configurations, and the lanes' run.
#include "gateway/batch_records.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <optional>

#include "gateway/batch_layout.h"
#include "gateway/lane_steps.h"
#include "gateway/state.h"

namespace {

// The fields that are a record's own state: where its delay lines stand, what is left to count.
bool is_record_state(const PluginLayout& layout, int k) noexcept
{
    // These move as a record runs, so records standing at different places in their delay lines
    // may still share a call.
    if (k == STATE_U_POSITION || k == STATE_Y_POSITION || k == STATE_W_POSITION || k == STATE_E_POSITION) {
        return true;
    }
    // An estimator's own counters are recognised by name: a field with "countdown" in its name is
    // left out of the comparison.
    return k >= STATE_COMMON_FIELDS && std::strstr(layout_state_field_name(layout, k), "countdown") != nullptr;
}

// A record in a lane: its kept words and its loop of samples and histories.
struct Lane {
    const BatchRecord* record = nullptr;  // null: the lane is idle
    std::int64_t t = 0;                   // its next step
    // Owned by the lane and null while it has none; words is started on it.
    LnsWord* room = nullptr;
    ResidentWords words;
    // Optional because a lane starts without one, and the recorder's reference member rules out
    // assignment; emplace builds a new one for each record.
    std::optional<BatchRecorder<LnsArithmetic>> recorder;
};

}  // namespace

bool batch_records_agree(const BatchSpec& entry, const double* const* first, const double* const* other,
                         CheckMessage& message) noexcept
{
    const PluginLayout& layout = *entry.plugin->layout;
    const StateFields a = batch_state_fields(entry, first);
    const StateFields b = batch_state_fields(entry, other);
    for (int k = 0; k < layout.state_count; ++k) {
        if (is_record_state(layout, k) || state_field(a, k) == state_field(b, k)) {
            continue;
        }
        std::snprintf(message.text, sizeof message.text,
                      "StateVector element %d (%s) is %d, record 1's is %d; the records of one call share one "
                      "configuration",
                      k, layout_state_field_name(layout, k), static_cast<int>(state_field(b, k)),
                      static_cast<int>(state_field(a, k)));
        return false;
    }
    return true;
}

bool batch_records_run_lanes(const BatchSpec& entry, const BatchRecord* records, int count) noexcept
{
    const LaneSteps& lane_steps = *entry.lanes;
    const ResidentSteps& resident = *entry.steps->resident;
    const LnsArithmetic lns{};
    const AnyArithmetic in_lns{};
    if (count < 1) {
        return true;
    }
    // Sized from the first record alone, which relies on all records sharing one configuration, as
    // batch_records_agree checks.
    const std::int64_t lane_elements = lane_steps.lane_elements(records[0].data);
    LnsLanes* lane_room = new (std::nothrow) LnsLanes[static_cast<std::size_t>(lane_elements)]();
    if (lane_room == nullptr) {
        return false;
    }
    Lane lanes[LNS_LANES];
    LaneGroup group;
    group.room = lane_room;
    int next = 0;
    // Once room for a record is refused, no lane takes another, but the lanes already running go
    // on to their end.
    bool refused = false;
    // The lane takes the next record with samples (one without any is left as passed).
    const auto take_next = [&](Lane& lane) {
        lane.record = nullptr;
        while (next < count && !refused) {
            const BatchRecord& r = records[next++];
            // Such a record would never end: t is incremented before it is compared, so it would
            // go from 1 upwards and miss 0.
            if (r.signals.samples == 0) {
                continue;
            }
            lane.room = new (std::nothrow) LnsWord[static_cast<std::size_t>(resident.words_needed(r.data))];
            if (lane.room == nullptr) {
                refused = true;
                return;
            }
            // Comes before the recorder is built, whose constructor copies the word pointers out
            // of lane.words.
            resident.start(lane.words, lane.room, r.data);
            lane.recorder.emplace(entry, r.data, r.signals, r.histories, &lane.words, lns);
            lane.record = &r;
            lane.t = 0;
            return;
        }
    };
    for (Lane& lane : lanes) {
        take_next(lane);
    }
    // Each pass runs one step in every busy lane, each at its own t. With two lanes and records of
    // 3, 5 and 4 samples, the third enters after pass 3 and ends with pass 7.
    for (;;) {
        bool any = false;
        for (int l = 0; l < LNS_LANES; ++l) {
            Lane& lane = lanes[l];
            // Set on every pass, since a lane may have changed its record or fallen idle, which
            // null data marks.
            group.data[l] = lane.record != nullptr ? lane.record->data : nullptr;
            group.words[l] = &lane.words;
            if (lane.record != nullptr) {
                lane.recorder->put_samples(lane.t);
                any = true;
            }
        }
        if (!any) {
            break;
        }
        lane_steps.step(group);
        for (int l = 0; l < LNS_LANES; ++l) {
            Lane& lane = lanes[l];
            if (lane.record == nullptr) {
                continue;
            }
            lane.recorder->record(lane.t);
            if (++lane.t == lane.record->signals.samples) {
                // Both calls work with the lane's words, so the room is freed only after them.
                lane_steps.leave(group, l);
                resident.finish(lane.words, in_lns, lane.record->data);
                delete[] lane.room;
                // take_next may return without new room; null keeps the loop at the end from
                // freeing this one twice.
                lane.room = nullptr;
                take_next(lane);
            }
        }
    }
    for (Lane& lane : lanes) {
        delete[] lane.room;
    }
    delete[] lane_room;
    // On false, some records may have run to their end in place while others are still as passed,
    // so repeating the call on the same arrays would run the finished ones again.
    return !refused;
}
