// Steps of up to eight records side by side: each record's plumbing (delay lines, regressor,
// quantizer, the driver's work before and after its core) on its own kept words, as a whole
// record in lns keeps them (gateway/step_arrays.h), and the cores of all of them in one run of
// the lane arithmetic (lns/lns_lanes.h), each record in its own lane. Every record's words are
// those of its steps run alone: the lanes only carry the core's arrays through the update.
#pragma once

#include <cstdint>
#include <iterator>
#include <optional>
#include <type_traits>

#include "gateway/step.h"
#include "gateway/step_arrays.h"
#include "lns/lns_lanes.h"

// The records of a group at one step: lane l runs the record whose arrays are data[l] (the K
// pointers of its call) and whose kept words are words[l], or nothing when data[l] is null.
// room holds the lane arrays of the core: LaneSteps::lane_elements of them, kept from step to
// step. in_lane[l]: the core's arrays of lane l's record are in the lanes (the caller clears it
// when the lane takes a record, the step sets it); filled[l]: lane l holds words of some record,
// so that an idle lane runs on valid words.
struct LaneGroup {
    double* const* data[LNS_LANES] = {};
    ResidentWords* words[LNS_LANES] = {};
    bool in_lane[LNS_LANES] = {};
    bool filled[LNS_LANES] = {};
    LnsLanes* room = nullptr;
};

struct LaneSteps {
    // The lane elements that the core's arrays take for records of the configuration of data.
    std::int64_t (*lane_elements)(double* const* data) noexcept;
    // One step of every record of the group.
    void (*step)(LaneGroup& group) noexcept;
    // The core's arrays of lane l's record out of the lanes into its kept words, before the
    // record ends (the lanes hold them between its steps).
    void (*leave)(LaneGroup& group, int l) noexcept;
};

// The LaneSteps of an estimator driver Estimator<A>, which names its core's arrays
// (CoreArrays<A>, each_array of them), splits its estimate into prepare and conclude around
// the core, and runs the core on lanes (update_in_lanes). A driver with an extraction splits
// conclude into extraction_is_due, extract and finish, and runs it on lanes (extract_in_lanes).
// The core's arrays stay in the lanes from step to step; what the driver and the histories
// touch of them around the core moves each step: the elements that prepare writes
// (plumbing_writes) into the lanes before the update, and those that the driver's work after it
// and the histories read (plumbing_reads) out of them after it.
template <template <class> class Estimator>
struct LaneStepsOf {
    using Driver = Estimator<ResidentLns>;
    using Table = typename Driver::Table;
    using KeptArrays = typename Driver::template CoreArrays<ResidentLns>;
    using LaneArrays = typename Driver::template CoreArrays<LnsLanesScalar>;
    static constexpr int MAX_ARRAYS = 32;
    // A driver with a periodic extraction after its update splits its conclude around it.
    static constexpr bool extracts = requires(StateFields& f) { Driver::extraction_is_due(f); };
    // A driver whose prepare ends in work on values of its own (estim_c's normalization) names
    // it prelude_in_lanes, on PreludeArrays, and runs the rest as prepare_before_prelude: the
    // prelude runs in the lanes too, after the moves into them, its arrays that are not the
    // core's moved in and out around it.
    static constexpr bool has_prelude = requires { typename Driver::PreludeArrays; };

    static std::int64_t lane_elements(double* const* data) noexcept
    {
        const StateFields f = unpack_state(arg(data, Table::layout->state_arg), Table::layout->state_count);
        KeptArrays shape{};
        shape.n = f.regressor_length;
        std::int64_t count = 0;
        each_array(shape, [&](auto&, std::int64_t elements) { count += elements; });
        if constexpr (has_prelude) {
            typename Driver::PreludeArrays prelude{};
            prelude.n = f.regressor_length;
            each_array(prelude, [&](auto&, std::int64_t elements) { count += elements; });
        }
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
            if constexpr (has_prelude) {
                arrays[l] = drivers[l]->prepare_before_prelude(g.words[l]->fields, w);
            } else {
                arrays[l] = drivers[l]->prepare(g.words[l]->fields, w);
            }
        }
        if (first < 0) {
            return;
        }
        const LaneArrays lanes = bind_lanes(arrays[first], g.room);
        // The round trip through the doubles between two steps, made on the kept rows' lane
        // words as each record makes it on its own (a lane that takes its record now is filled
        // after it, with words that had none).
        ArrayPlaces places;
        place_arrays(arrays[first], *g.words[first], lanes, places);
        zero_invalid_kept(places);
        for (int l = 0; l < LNS_LANES; ++l) {
            if (g.data[l] != nullptr) {
                if (g.in_lane[l]) {
                    move_elements<true>(arrays[l], *g.words[l], places, l,
                                        [](const KeptArrays& a, auto visit) { Driver::plumbing_writes(a, visit); });
                } else {
                    move_lane<true>(arrays[l], lanes, l);
                }
                g.in_lane[l] = g.filled[l] = true;
            } else if (!g.filled[l]) {
                // An idle lane runs on the first record's words; its results are never read.
                move_lane<true>(arrays[first], lanes, l);
                g.filled[l] = true;
            }
        }
        if constexpr (has_prelude) {
            run_prelude(g, *drivers[first], places);
        }
        Driver::update_in_lanes(lanes);
        // The extraction in lanes when every record is due at this step (records of one period
        // whose countdowns agree), else record by record on its words, moved out and back.
        bool due[LNS_LANES] = {};
        bool all_due = true;
        for (int l = 0; l < LNS_LANES; ++l) {
            if (g.data[l] == nullptr) {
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
            } else {
                for (int l = 0; l < LNS_LANES; ++l) {
                    if (due[l]) {
                        move_lane<false>(arrays[l], lanes, l);
                        drivers[l]->extract(arrays[l]);
                        move_lane<true>(arrays[l], lanes, l);
                    }
                }
            }
        }
        for (int l = 0; l < LNS_LANES; ++l) {
            if (g.data[l] == nullptr) {
                continue;
            }
            move_elements<false>(arrays[l], *g.words[l], places, l,
                                 [](const KeptArrays& a, auto visit) { Driver::plumbing_reads(a, visit); });
            StateFields& f = g.words[l]->fields;
            double* residual = nullptr;
            if constexpr (extracts) {
                residual = drivers[l]->finish(f, arrays[l], due[l]);
            } else {
                residual = drivers[l]->conclude(f, arrays[l]);
            }
            step_push_tail(common[l], f, residual);
            drivers[l]->after_push(f);
        }
    }

    static void leave(LaneGroup& g, int l) noexcept
    {
        if (!g.in_lane[l]) {
            return;
        }
        const ResidentLns ar{};
        const KeptArrays record = Driver{{ar, g.data[l], nullptr, g.words[l]}}.core_arrays(g.words[l]->fields);
        move_lane<false>(record, bind_lanes(record, g.room), l);
        g.in_lane[l] = false;
    }

    static constexpr LaneSteps steps{&lane_elements, &step, &leave};

private:
    // Lane l of count lane elements from count words (into_lanes), or back into the words.
    template <bool into_lanes>
    static void transfer(LnsWord* words, LnsLanes* lane, std::int64_t count, int l) noexcept
    {
        for (std::int64_t i = 0; i < count; ++i) {
            if constexpr (into_lanes) {
                lane[i].w[l] = words[i];
            } else {
                words[i] = lane[i].w[l];
            }
        }
    }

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

    // Lane l of every array: the record's words in, or out (every array: a prelude writes some
    // that the core only reads).
    template <bool into_lanes>
    static void move_lane(const KeptArrays& record, const LaneArrays& lanes, int l) noexcept
    {
        KeptArrays r = record;
        LaneArrays la = lanes;
        LnsLanes* lane_arrays[MAX_ARRAYS] = {};
        int k = 0;
        each_array(la, [&](auto& field, std::int64_t) { lane_arrays[k++] = const_cast<LnsLanes*>(field); });
        k = 0;
        each_array(r, [&](auto& field, std::int64_t elements) {
            transfer<into_lanes>(const_cast<LnsWord*>(field), lane_arrays[k++], elements, l);
        });
    }

    // Where each core array lies: in a record's kept words, as an offset from their start (the
    // same in every record of one configuration), and in the lanes; whether it is a kept row.
    struct ArrayPlaces {
        std::int64_t offset[MAX_ARRAYS];
        std::int64_t size[MAX_ARRAYS];
        LnsLanes* lanes[MAX_ARRAYS];
        bool kept[MAX_ARRAYS];
        int count = 0;
    };
    static void place_arrays(const KeptArrays& record, const ResidentWords& words, const LaneArrays& lanes,
                             ArrayPlaces& p) noexcept
    {
        KeptArrays r = record;
        LaneArrays la = lanes;
        each_array(r, [&](auto& field, std::int64_t elements) {
            const int k = p.count++;
            p.offset[k] = field - words.kept;
            p.size[k] = elements;
            p.kept[k] = false;
            for_each_row<Table>([&](auto row) {
                p.kept[k] = p.kept[k] || (words.rows[row] == field && residence_of<Table>(row) == Residence::kept);
            });
        });
        int k = 0;
        each_array(la, [&](auto& field, std::int64_t) { p.lanes[k++] = const_cast<LnsLanes*>(field); });
    }

    // Lane l of the elements that list names (list(arrays, visit) calls visit(first, count) for
    // each run of elements of the record's arrays): into the lanes, or out of them.
    template <bool into_lanes, class List>
    static void move_elements(const KeptArrays& record, const ResidentWords& words, const ArrayPlaces& p, int l,
                              List list) noexcept
    {
        list(record, [&](const LnsWord* first, std::int64_t elements) {
            const std::int64_t at = first - words.kept;
            for (int a = 0; a < p.count; ++a) {
                const std::int64_t offset = at - p.offset[a];
                if (offset < 0 || offset + elements > p.size[a]) {
                    continue;
                }
                transfer<into_lanes>(words.kept + at, p.lanes[a] + offset, elements, l);
                return;
            }
        });
    }

    // The invalid words of every lane of the kept rows' arrays made the word of 0.0, as
    // zero_invalid_words makes them in a record's kept words.
    static void zero_invalid_kept(const ArrayPlaces& p) noexcept
    {
        for (int a = 0; a < p.count; ++a) {
            if (p.kept[a]) {
                lns_rows_zero_invalid(p.lanes[a]->w, p.size[a] * LNS_LANES);
            }
        }
    }

    // The prelude on the lanes: an array of it that is a core array's is that array's lanes;
    // any other has lanes of its own after the core's, filled from every lane's record (an idle
    // lane's from the first record) and, where the prelude writes it, given back to each record.
    static void run_prelude(const LaneGroup& g, const Driver& first_driver, const ArrayPlaces& places) noexcept
    {
        auto record = first_driver.prelude_arrays(first_driver.s.words->fields);
        const ResidentWords& first_words = *first_driver.s.words;
        typename Driver::PreludeArrays lanes{};
        lanes.n = record.n;
        LnsLanes* room = g.room;
        for (int a = 0; a < places.count; ++a) {
            room += places.size[a];
        }
        constexpr int MAX_PRELUDE = 16;
        std::int64_t offsets[MAX_PRELUDE];
        std::int64_t sizes[MAX_PRELUDE];
        bool own[MAX_PRELUDE];
        bool written[MAX_PRELUDE];
        LnsLanes* lane_arrays[MAX_PRELUDE];
        int count = 0;
        each_array(record, [&](auto& field, std::int64_t elements) {
            using Element = std::remove_pointer_t<std::remove_reference_t<decltype(field)>>;
            const int k = count++;
            offsets[k] = field - first_words.kept;
            sizes[k] = elements;
            written[k] = !std::is_const_v<Element>;
            own[k] = true;
            for (int a = 0; a < places.count && own[k]; ++a) {
                const std::int64_t at = offsets[k] - places.offset[a];
                if (at >= 0 && at + elements <= places.size[a]) {
                    own[k] = false;
                    lane_arrays[k] = places.lanes[a] + at;
                }
            }
            if (own[k]) {
                lane_arrays[k] = room;
                room += elements;
            }
        });
        int k = 0;
        each_array(lanes, [&](auto& field, std::int64_t) { field = lane_arrays[k++]; });
        const auto move = [&](int l, const ResidentWords& from, bool into_lanes) {
            for (int a = 0; a < count; ++a) {
                if (!own[a] || (!into_lanes && !written[a])) {
                    continue;
                }
                if (into_lanes) {
                    transfer<true>(from.kept + offsets[a], lane_arrays[a], sizes[a], l);
                } else {
                    transfer<false>(from.kept + offsets[a], lane_arrays[a], sizes[a], l);
                }
            }
        };
        for (int l = 0; l < LNS_LANES; ++l) {
            move(l, g.data[l] != nullptr ? *g.words[l] : first_words, true);
        }
        Driver::prelude_in_lanes(lanes);
        for (int l = 0; l < LNS_LANES; ++l) {
            if (g.data[l] != nullptr) {
                move(l, *g.words[l], false);
            }
        }
    }
};
