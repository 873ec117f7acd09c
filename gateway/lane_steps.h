// Steps of up to eight records side by side: each record's plumbing (delay lines, regressor,
// quantizer, the driver's work before and after its core) on its own kept words, as a whole
// record in lns keeps them (gateway/step_arrays.h), and the cores of all of them in one run of
// the lane arithmetic (lns/lns_lanes.h), each record in its own lane. Every record's words are
// those of its steps run alone: the lanes only carry the core's arrays through the update.
#pragma once

#include <cstdint>
#include <optional>
#include <type_traits>

#include "gateway/step.h"
#include "gateway/step_arrays.h"
#include "lns/lns_lanes.h"

// The records of a group at one step: lane l runs the record whose arrays are data[l] (the K
// pointers of its call) and whose kept words are words[l], or nothing when data[l] is null.
// room holds the lane arrays of the core: LaneSteps::lane_elements of them.
struct LaneGroup {
    double* const* data[LNS_LANES] = {};
    ResidentWords* words[LNS_LANES] = {};
    LnsLanes* room = nullptr;
};

struct LaneSteps {
    // The lane elements that the core's arrays take for records of the configuration of data.
    std::int64_t (*lane_elements)(double* const* data) noexcept;
    // One step of every record of the group.
    void (*step)(LaneGroup& group) noexcept;
};

// The LaneSteps of an estimator driver Estimator<A>, which names its core's arrays
// (CoreArrays<A>, each_array of them), splits its estimate into prepare and conclude around
// the core, and runs the core on lanes (update_in_lanes).
template <template <class> class Estimator>
struct LaneStepsOf {
    using Driver = Estimator<ResidentLns>;
    using Table = typename Driver::Table;
    using KeptArrays = typename Driver::template CoreArrays<ResidentLns>;
    using LaneArrays = typename Driver::template CoreArrays<LnsLanesScalar>;
    static constexpr int MAX_ARRAYS = 32;

    static std::int64_t lane_elements(double* const* data) noexcept
    {
        const StateFields f = unpack_state(arg(data, Table::layout->state_arg), Table::layout->state_count);
        KeptArrays shape{};
        shape.n = f.regressor_length;
        std::int64_t count = 0;
        each_array(shape, [&](auto&, std::int64_t elements) { count += elements; });
        return count;
    }

    static void step(LaneGroup& g) noexcept
    {
        const ResidentLns ar{};
        std::optional<Driver> drivers[LNS_LANES];
        KeptArrays arrays[LNS_LANES];
        CommonArrays common[LNS_LANES];
        int first = -1;
        for (int l = 0; l < LNS_LANES; ++l) {
            if (g.data[l] == nullptr) {
                continue;
            }
            first = first < 0 ? l : first;
            common[l] = common_arrays(g.data[l], *Table::layout);
            drivers[l].emplace(Driver{{ar, g.data[l], nullptr, g.words[l]}});
            RegressorWork w;
            step_begin(common[l], g.words[l]->fields, w);
            arrays[l] = drivers[l]->prepare(g.words[l]->fields, w);
        }
        if (first < 0) {
            return;
        }
        LaneArrays lanes = bind_lanes(arrays[first], g.room);
        for (int l = 0; l < LNS_LANES; ++l) {
            if (g.data[l] != nullptr) {
                move_lane(arrays[l], lanes, l, true);
            }
        }
        Driver::update_in_lanes(lanes);
        for (int l = 0; l < LNS_LANES; ++l) {
            if (g.data[l] == nullptr) {
                continue;
            }
            move_lane(arrays[l], lanes, l, false);
            StateFields& f = g.words[l]->fields;
            double* residual = drivers[l]->conclude(f, arrays[l]);
            step_push_tail(common[l], f, residual);
            drivers[l]->after_push(f);
        }
    }

    static constexpr LaneSteps steps{&lane_elements, &step};

private:
    // The lane arrays of the configuration of shape (its n and settings), one after another in room.
    static LaneArrays bind_lanes(const KeptArrays& shape, LnsLanes* room) noexcept
    {
        LaneArrays lanes{};
        copy_settings(shape, lanes);
        each_array(lanes, [&](auto& field, std::int64_t elements) {
            field = room;
            room += elements;
        });
        return lanes;
    }

    // Every field that is not an array: the same in every lane.
    static void copy_settings(const KeptArrays& from, LaneArrays& to) noexcept
    {
        to.n = from.n;
        if constexpr (requires { to.forgetting_mode; }) {
            to.forgetting_mode = from.forgetting_mode;
        }
    }

    // Lane l of every array from the record's words (in) or back to them (out: the arrays the
    // core may write).
    static void move_lane(const KeptArrays& record, const LaneArrays& lanes, int l, bool in) noexcept
    {
        LnsWord* words[MAX_ARRAYS] = {};
        bool written[MAX_ARRAYS] = {};
        int k = 0;
        KeptArrays r = record;
        each_array(r, [&](auto& field, std::int64_t) {
            using Element = std::remove_pointer_t<std::remove_reference_t<decltype(field)>>;
            words[k] = const_cast<LnsWord*>(field);
            written[k++] = !std::is_const_v<Element>;
        });
        k = 0;
        LaneArrays la = lanes;
        each_array(la, [&](auto& field, std::int64_t elements) {
            LnsLanes* lane_array = const_cast<LnsLanes*>(field);
            LnsWord* w = words[k];
            if (in) {
                for (std::int64_t i = 0; i < elements; ++i) {
                    lane_array[i].w[l] = w[i];
                }
            } else if (written[k]) {
                for (std::int64_t i = 0; i < elements; ++i) {
                    w[i] = lane_array[i].w[l];
                }
            }
            ++k;
        });
    }
};
