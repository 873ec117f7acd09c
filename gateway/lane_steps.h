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
// the core, and runs the core on lanes (update_in_lanes). A driver with an extraction splits
// conclude into extraction_is_due, extract and finish, and runs it on lanes (extract_in_lanes).
template <template <class> class Estimator>
struct LaneStepsOf {
    using Driver = Estimator<ResidentLns>;
    using Table = typename Driver::Table;
    using KeptArrays = typename Driver::template CoreArrays<ResidentLns>;
    using LaneArrays = typename Driver::template CoreArrays<LnsLanesScalar>;
    static constexpr int MAX_ARRAYS = 32;
    // A driver with a periodic extraction after its update splits its conclude around it.
    static constexpr bool extracts = requires(StateFields& f) { Driver::extraction_is_due(f); };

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
        // An idle lane runs on the first record's words; its results are never read.
        ArrayWords words[LNS_LANES];
        for (int l = 0; l < LNS_LANES; ++l) {
            words[l] = words_of(arrays[g.data[l] != nullptr ? l : first]);
        }
        move_lanes<true>(words, lanes);
        Driver::update_in_lanes(lanes);
        // The extraction in lanes when every record is due at this step (records of one period
        // whose countdowns agree), else record by record.
        bool due[LNS_LANES] = {};
        bool all_due = true;
        for (int l = 0; l < LNS_LANES; ++l) {
            if (g.data[l] == nullptr) {
                words[l].count = 0;  // nothing to give back
                continue;
            }
            if constexpr (extracts) {
                due[l] = Driver::extraction_is_due(g.words[l]->fields);
            }
            all_due = all_due && due[l];
        }
        if constexpr (extracts) {
            if (all_due) {
                Driver::extract_in_lanes(lanes);
            }
        }
        move_lanes<false>(words, lanes);
        for (int l = 0; l < LNS_LANES; ++l) {
            if (g.data[l] == nullptr) {
                continue;
            }
            StateFields& f = g.words[l]->fields;
            double* residual = nullptr;
            if constexpr (extracts) {
                if (due[l] && !all_due) {
                    drivers[l]->extract(arrays[l]);
                }
                residual = drivers[l]->finish(f, arrays[l], due[l]);
            } else {
                residual = drivers[l]->conclude(f, arrays[l]);
            }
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

    // A record's arrays as words: where each starts, and whether the core may write it. count: the
    // arrays to move (0: none).
    struct ArrayWords {
        LnsWord* at[MAX_ARRAYS] = {};
        bool written[MAX_ARRAYS] = {};
        int count = 0;
    };
    static ArrayWords words_of(const KeptArrays& record) noexcept
    {
        ArrayWords w;
        KeptArrays r = record;
        each_array(r, [&](auto& field, std::int64_t) {
            using Element = std::remove_pointer_t<std::remove_reference_t<decltype(field)>>;
            w.at[w.count] = const_cast<LnsWord*>(field);
            w.written[w.count++] = !std::is_const_v<Element>;
        });
        return w;
    }

    // Every array's words into the lanes (every lane has words: an idle one the first record's),
    // or the written arrays' words out of them into the lanes that have a record. A lane
    // element's eight words are moved together.
    template <bool into_lanes>
    static void move_lanes(const ArrayWords (&words)[LNS_LANES], const LaneArrays& lanes) noexcept
    {
        int k = 0;
        LaneArrays la = lanes;
        each_array(la, [&](auto& field, std::int64_t elements) {
            LnsLanes* lane_array = const_cast<LnsLanes*>(field);
            LnsWord* at[LNS_LANES] = {};
            for (int l = 0; l < LNS_LANES; ++l) {
                const bool moved = k < words[l].count && (into_lanes || words[l].written[k]);
                at[l] = moved ? words[l].at[k] : nullptr;
            }
            for (std::int64_t i = 0; i < elements; ++i) {
                if constexpr (into_lanes) {
                    for (int l = 0; l < LNS_LANES; ++l) {
                        lane_array[i].w[l] = at[l][i];
                    }
                } else {
                    const LnsLanes e = lane_array[i];
                    for (int l = 0; l < LNS_LANES; ++l) {
                        if (at[l] != nullptr) {
                            at[l][i] = e.w[l];
                        }
                    }
                }
            }
            ++k;
        });
    }
};
