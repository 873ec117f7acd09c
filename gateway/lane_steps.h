// Steps of up to LNS_LANES records side by side: each record's plumbing (delay lines, regressor,
// quantizer, the driver's work before and after its core) on its own kept words, as a whole
// record in lns keeps them (gateway/step_arrays.h), and the cores of all of them in one run of
// the lane arithmetic (lns/lns_lanes.h), each record in its own lane. Every record's words are
// those of its steps run alone: the lanes only carry the core's arrays through the update.
#pragma once

#include <array>
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <utility>

#include "gateway/step.h"
#include "gateway/step_arrays.h"
#include "lns/lns_lanes.h"
#include "lns/lns_lanes_convert.h"

// A run of a record's words, count of them from offset (from the start of its word room, the
// same in every record of one configuration), and where the run lies in the lanes.
struct LaneRun {
    std::int64_t offset;
    std::int64_t count;
    LnsLanes* lanes;
};

// Runs in the order they were added; a run that continues the last one (in the words and in the
// lanes) extends it, so that a step moves or zeroes each stretch in one loop.
template <class Run>
struct RunList {
    static constexpr int MAX_RUNS = 40;
    Run at[MAX_RUNS];
    int count = 0;

    void add(const Run& r) noexcept
    {
        if (r.count == 0) {
            return;
        }
        if (count > 0 && continues(at[count - 1], r)) {
            at[count - 1].count += r.count;
            return;
        }
        at[count++] = r;
    }
    const Run* begin() const noexcept { return at; }
    const Run* end() const noexcept { return at + count; }

private:
    static bool continues(const LaneRun& a, const LaneRun& b) noexcept
    {
        return a.offset + a.count == b.offset && a.lanes + a.count == b.lanes;
    }
    static bool continues(const KeptRun& a, const KeptRun& b) noexcept { return a.offset + a.count == b.offset; }
};

// Words that the driver makes from doubles before every step (a row refilled in doubles, the
// regressor, or words that prepare fills from it), converted from each lane's record's doubles
// (argument position, block blocks of n into it or -1, from elements on) straight into their
// lanes, for all lanes at once.
struct LaneConversion {
    int position;
    int block;
    std::int64_t from;
    LaneRun run;
};

// What every step of a call does alike, found once on its first step from the first record (the
// records share one configuration): where each core array lies in a record's words and in the
// lanes, the runs that move each step, and where the round trip of the kept words is made.
struct LanePlan {
    bool ready = false;
    RunList<LaneRun> arrays;      // every array in the lanes, whole: a record's moves into its lane and out
    RunList<LaneRun> writes;      // what the driver writes before the core (plumbing_writes)
    RunList<LaneRun> reads;       // what the driver and the histories read after it (plumbing_reads)
    RunList<LaneRun> extracted;   // and what they read of the extraction's own (extraction_reads)
    RunList<LaneRun> kept_lanes;  // the kept rows' lane arrays: their round trip, on every lane at once
    // The kept words whose round trip each record makes on its own words, once (on its second
    // step): those that no step writes, whose lanes hold the same words.
    RunList<KeptRun> round_trip_once;
    // The prelude's arrays in their lanes, in each_array order: the core's, or lanes of their own
    // after the core's, which live there from step to step as the core's arrays do.
    LnsLanes* prelude_lanes[RunList<LaneRun>::MAX_RUNS] = {};
    // One per refilled row and per run that a driver's lanes_filled names: no more than the runs
    // of a list (LaneStepsOf checks that a list holds the table's rows and a few more).
    LaneConversion conversions[RunList<LaneRun>::MAX_RUNS];
    int conversion_count = 0;
};

// The records of a group at one step: lane l runs the record whose arrays are data[l] (the K
// pointers of its call) and whose kept words are words[l], or nothing when data[l] is null.
// room holds the lane arrays of the core and its prelude: LaneSteps::lane_elements of them,
// kept from step to step. in_lane[l]: the core's arrays of lane l's record are in the lanes
// (the caller clears it when the lane takes a record, the step sets it); filled[l]: lane l
// holds words of some record, so that an idle lane runs on valid words. plan: made by the
// first step.
struct LaneGroup {
    double* const* data[LNS_LANES] = {};
    ResidentWords* words[LNS_LANES] = {};
    CommonArrays common[LNS_LANES];  // of lane l's record, set by the step that it takes the lane
    bool in_lane[LNS_LANES] = {};
    bool filled[LNS_LANES] = {};
    LnsLanes* room = nullptr;
    LanePlan plan;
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
// and the histories read (plumbing_reads) out of them after it, with those that only the
// extraction writes (extraction_reads) on the steps that it runs in the lanes.
template <template <class> class Estimator>
struct LaneStepsOf {
    using Driver = Estimator<ResidentLns>;
    using Table = typename Driver::Table;
    using KeptArrays = typename Driver::template CoreArrays<ResidentLns>;
    using LaneArrays = typename Driver::template CoreArrays<LnsLanesScalar>;
    // A driver with a periodic extraction after its update splits its conclude around it, and
    // names what it and the histories read of what only the extraction writes
    // (extraction_reads): that moves out of the lanes only after an extraction there.
    static constexpr bool extracts = requires(StateFields& f) { Driver::extraction_is_due(f); };
    // A driver whose prepare ends in work on values of its own (estim_c's normalization) names
    // it prelude_in_lanes, on PreludeArrays, and runs the rest as prepare_before_prelude: the
    // prelude runs in the lanes too, after the moves into them, its arrays that are not the
    // core's in lanes of their own, kept there from step to step as the core's are.
    static constexpr bool has_prelude = requires { typename Driver::PreludeArrays; };
    // A driver whose prepare fills words of the core's arrays from doubles of the call (estim_b's
    // data vector from the regressor) names them: lanes_filled(arrays, visit) calls
    // visit(first word, count, argument position, block, first double) for each run of them, the
    // runs converted into the lanes for all lanes at once; its prepare leaves them to the caller
    // when StepArrays::filled_by_caller says so.
    static constexpr bool fills_in_lanes = requires(const KeptArrays& a) {
        Driver::lanes_filled(a, [](const LnsWord*, std::int64_t, int, int, std::int64_t) {});
    };
    // Each array of the core or the prelude is a row of the table (or a block of one), and each
    // row is a run of a plan's list at most: with a few plumbing runs besides, a list holds them.
    static_assert(std::size(Table::rows) + 8 <= RunList<LaneRun>::MAX_RUNS);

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
        int first = 0;
        while (first < LNS_LANES && g.data[first] == nullptr) {
            ++first;
        }
        if (first == LNS_LANES) {
            return;
        }
        const ResidentLns ar{};
        if (!g.plan.ready) {
            make_plan(Driver{{ar, g.data[first], nullptr, g.words[first]}}, *g.words[first], g);
        }
        const LanePlan& plan = g.plan;
        // A record's core arrays are bound again where they are needed (core_arrays is a few
        // pointers into its words): held for every lane, they would be filled on every step.
        std::array<Driver, LNS_LANES> drivers = make_drivers(ar, g, std::make_index_sequence<LNS_LANES>{});
        for (int l = first; l < LNS_LANES; ++l) {
            if (g.data[l] == nullptr) {
                continue;
            }
            ResidentWords& words = *g.words[l];
            if (!g.in_lane[l]) {
                g.common[l] = common_arrays(g.data[l], *Table::layout);
                words.refilled_by_caller = true;
                words.in_doubles_by_caller = true;
                words.round_trip = plan.round_trip_once.at;
                words.round_trip_count = plan.round_trip_once.count;
            }
            RegressorWork w;
            step_begin(g.common[l], words.fields, w);
            if constexpr (has_prelude) {
                (void)drivers[l].prepare_before_prelude(words.fields, w);
            } else {
                (void)drivers[l].prepare(words.fields, w);
            }
            if (g.in_lane[l]) {
                // Its second step made the round trip of the words that no step writes (its
                // first makes none); the lanes make that of all the others.
                words.round_trip_count = 0;
            }
        }
        // The rows in doubles take their round trip through a word in one pass over the lanes: each
        // a chain of table reads, which overlap there (nothing before the update reads them).
        for (int l = first; l < LNS_LANES; ++l) {
            if (g.data[l] != nullptr) {
                drivers[l].s.round_trip_in_doubles(g.words[l]->fields);
            }
        }
        const LaneArrays lanes = bind_lanes(drivers[first].core_arrays(g.words[first]->fields), g.room);
        // The round trip through the doubles between two steps, made on the kept rows' lane
        // words as each record makes it on its own (a lane that takes its record now is filled
        // after it, with words that had none).
        for (const LaneRun& r : plan.kept_lanes) {
            lns_rows_zero_invalid(r.lanes->w, r.count * LNS_LANES);
        }
        for (int l = 0; l < LNS_LANES; ++l) {
            if (g.data[l] != nullptr) {
                move_runs<true>(g.in_lane[l] ? plan.writes : plan.arrays, *g.words[l], l);
                g.in_lane[l] = g.filled[l] = true;
            } else if (!g.filled[l]) {
                // An idle lane runs on the first record's words; its results are never read.
                move_runs<true>(plan.arrays, *g.words[first], l);
                g.filled[l] = true;
            }
        }
        convert_refilled(g, first);
        if constexpr (has_prelude) {
            run_prelude(g, first);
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
                move_out_of_all(plan.extracted, g);
            } else {
                for (int l = 0; l < LNS_LANES; ++l) {
                    if (due[l]) {
                        move_runs<false>(plan.arrays, *g.words[l], l);
                        drivers[l].extract(drivers[l].core_arrays(g.words[l]->fields));
                        move_runs<true>(plan.arrays, *g.words[l], l);
                    }
                }
            }
        }
        move_out_of_all(plan.reads, g);
        for (int l = 0; l < LNS_LANES; ++l) {
            if (g.data[l] == nullptr) {
                continue;
            }
            StateFields& f = g.words[l]->fields;
            double* residual = nullptr;
            if constexpr (extracts) {
                residual = drivers[l].finish(f, drivers[l].core_arrays(f), due[l]);
            } else {
                residual = drivers[l].conclude(f, drivers[l].core_arrays(f));
            }
            step_push_tail(g.common[l], f, residual);
            drivers[l].after_push(f);
        }
    }

    static void leave(LaneGroup& g, int l) noexcept
    {
        if (!g.in_lane[l]) {
            return;
        }
        move_runs<false>(g.plan.arrays, *g.words[l], l);
        for (int c = 0; c < g.plan.conversion_count; ++c) {  // the record's words of them are older
            transfer<false>(g.words[l]->kept + g.plan.conversions[c].run.offset, g.plan.conversions[c].run.lanes,
                            g.plan.conversions[c].run.count, l);
        }
        g.in_lane[l] = false;
    }

    static constexpr LaneSteps steps{&lane_elements, &step, &leave};

private:
    // The drivers of the lanes' records (an idle lane's is never used).
    template <std::size_t... l>
    static std::array<Driver, LNS_LANES> make_drivers(const ResidentLns& ar, const LaneGroup& g,
                                                      std::index_sequence<l...>) noexcept
    {
        return {Driver{{ar, g.data[l], nullptr, g.words[l]}}...};
    }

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

    // Lane l of every run of a list: the record's words in, or out.
    template <bool into_lanes>
    static void move_runs(const RunList<LaneRun>& runs, const ResidentWords& words, int l) noexcept
    {
        for (const LaneRun& r : runs) {
            transfer<into_lanes>(words.kept + r.offset, r.lanes, r.count, l);
        }
    }

    // Every run of a list out of the lanes into the words of each lane's record at once, element
    // by element (an element's lane words are one line), idle lanes skipped.
    static void move_out_of_all(const RunList<LaneRun>& runs, const LaneGroup& g) noexcept
    {
        LnsWord* kept[LNS_LANES];
        for (int l = 0; l < LNS_LANES; ++l) {
            kept[l] = g.data[l] != nullptr ? g.words[l]->kept : nullptr;
        }
        for (const LaneRun& r : runs) {
            for (std::int64_t i = 0; i < r.count; ++i) {
                const LnsLanes& v = r.lanes[i];
                const std::int64_t at = r.offset + i;
                for (int l = 0; l < LNS_LANES; ++l) {
                    if (kept[l] != nullptr) {
                        kept[l][at] = v.w[l];
                    }
                }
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

    // Whether an array field of a driver's arrays is one that its work writes.
    template <class Field>
    static constexpr bool written(const Field&) noexcept
    {
        return !std::is_const_v<std::remove_pointer_t<Field>>;
    }

    // The plan of a call, from one record's driver and words.
    static void make_plan(const Driver& driver, const ResidentWords& words, LaneGroup& g) noexcept
    {
        LanePlan& p = g.plan;
        const KeptArrays record = driver.core_arrays(words.fields);
        LaneArrays lanes = bind_lanes(record, g.room);
        LnsLanes* lane_arrays[RunList<LaneRun>::MAX_RUNS] = {};
        int k = 0;
        each_array(lanes,
                   [&](auto& field, std::int64_t) { lane_arrays[k++] = const_cast<LnsLanes*>(field); });
        // Each core array: its run, and whether it is a kept row (which of the table's rows it is).
        bool kept_row[ResidentWords::MAX_ROWS] = {};
        for_each_row<Table>([&](auto row) { kept_row[row] = words.rows[row] != nullptr && residence_of<Table>(row) == Residence::kept; });
        bool in_lanes_written[ResidentWords::MAX_ROWS] = {};  // a kept row whose words a step writes in the lanes
        bool refilled_row[ResidentWords::MAX_ROWS] = {};      // one converted into the lanes on every step
        for_each_row<Table>([&](auto row) { refilled_row[row] = words.rows[row] != nullptr && residence_of<Table>(row) == Residence::refilled; });
        // An array in the lanes at run: whether it is a kept row (which of the table's rows it is),
        // and whether it is a refilled one (then converted into them: the result).
        const auto in_lanes = [&](const auto& field, const LaneRun& run) {
            bool converted = false;
            for (int row = 0; row < ResidentWords::MAX_ROWS; ++row) {
                if (kept_row[row] && words.rows[row] == field) {
                    p.kept_lanes.add(run);
                    in_lanes_written[row] = written(field);
                }
                if (refilled_row[row] && words.rows[row] == field) {
                    p.conversions[p.conversion_count++] = {Table::rows[row].position, Table::rows[row].block, 0, run};
                    converted = true;
                }
            }
            return converted;
        };
        KeptArrays r = record;
        k = 0;
        each_array(r, [&](auto& field, std::int64_t elements) {
            const LaneRun run{field - words.kept, elements, lane_arrays[k++]};
            p.arrays.add(run);
            (void)in_lanes(field, run);
        });
        if constexpr (has_prelude) {
            plan_prelude(driver, words, g, in_lanes);
        }
        // A kept row a step writes lives in the lanes, its round trip made there; the record
        // makes that of every other (one that no step writes is the same in both).
        for (int row = 0; row < ResidentWords::MAX_ROWS; ++row) {
            if (kept_row[row] && !in_lanes_written[row]) {
                p.round_trip_once.add(KeptRun{words.rows[row] - words.kept, words.counts[row]});
            }
        }
        // A run of a converted row is in the lanes already.
        const auto runs_of = [&](RunList<LaneRun>& list) {
            return [&](const LnsWord* first, std::int64_t elements) {
                const std::int64_t offset = first - words.kept;
                for (int c = 0; c < p.conversion_count; ++c) {
                    const LaneRun& run = p.conversions[c].run;
                    if (offset >= run.offset && offset + elements <= run.offset + run.count) {
                        return;
                    }
                }
                list.add(lane_run(p, offset, elements));
            };
        };
        if constexpr (fills_in_lanes) {
            Driver::lanes_filled(record, [&](const LnsWord* first, std::int64_t count, int position, int block,
                                             std::int64_t from) {
                p.conversions[p.conversion_count++] = {position, block, from, lane_run(p, first - words.kept, count)};
            });
        }
        Driver::plumbing_writes(record, runs_of(p.writes));
        Driver::plumbing_reads(record, runs_of(p.reads));
        if constexpr (extracts) {
            Driver::extraction_reads(record, runs_of(p.extracted));
        }
        p.ready = true;
    }

    // The lanes of count words from offset, which lie inside one core array.
    static LaneRun lane_run(const LanePlan& p, std::int64_t offset, std::int64_t count) noexcept
    {
        for (const LaneRun& a : p.arrays) {
            const std::int64_t at = offset - a.offset;
            if (at >= 0 && at + count <= a.count) {
                return {offset, count, a.lanes + at};
            }
        }
        return {offset, 0, nullptr};
    }

    // The prelude's arrays: one that is a core array's is that array's lanes; any other has
    // lanes of its own after the core's, into which a refilled row is converted on every step,
    // and in which any other lives as a core array does (in_lanes(field, run): registers it).
    template <class InLanes>
    static void plan_prelude(const Driver& driver, const ResidentWords& words, LaneGroup& g, InLanes in_lanes) noexcept
    {
        LanePlan& p = g.plan;
        auto record = driver.prelude_arrays(words.fields);
        LnsLanes* room = g.room;
        for (const LaneRun& a : p.arrays) {
            room += a.count;
        }
        int k = 0;
        each_array(record, [&](auto& field, std::int64_t elements) {
            LaneRun run = lane_run(p, field - words.kept, elements);
            if (run.lanes == nullptr) {
                run = {field - words.kept, elements, room};
                room += elements;
                if (!in_lanes(field, run)) {
                    p.arrays.add(run);
                }
            }
            p.prelude_lanes[k++] = run.lanes;
        });
    }

    // The refilled rows from every lane's record's doubles (an idle lane's from the first record).
    static void convert_refilled(const LaneGroup& g, int first) noexcept
    {
        const std::int64_t n = g.words[first]->fields.regressor_length;
        for (int c = 0; c < g.plan.conversion_count; ++c) {
            const LaneConversion& conversion = g.plan.conversions[c];
            const double* src[LNS_LANES];
            for (int l = 0; l < LNS_LANES; ++l) {
                const double* doubles = arg(g.data[g.data[l] != nullptr ? l : first], conversion.position);
                src[l] = (conversion.block >= 0 ? doubles + conversion.block * n : doubles) + conversion.from;
            }
            lns_lanes_from_doubles(src, conversion.run.count, conversion.run.lanes);
        }
    }

    // The prelude on the lanes.
    static void run_prelude(const LaneGroup& g, int first) noexcept
    {
        typename Driver::PreludeArrays lanes{};
        lanes.n = g.words[first]->fields.regressor_length;
        int k = 0;
        each_array(lanes, [&](auto& field, std::int64_t) { field = g.plan.prelude_lanes[k++]; });
        Driver::prelude_in_lanes(lanes);
    }
};
