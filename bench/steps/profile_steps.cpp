// A fixed number of steps of one plug-in, for instruction counts under callgrind (the same
// work on every run, unlike a timed benchmark):
//   valgrind --tool=callgrind profile_steps estim_a 8 1000 [step|plumbing|check|batch|histories|core]
// batch: the steps as one batch run (its word arrays kept as words), without histories;
// histories: the same with every history recorded; core: the cores of the same record alone
// on words (bench/steps/core_replay.h), after a batch run of the record that finds its regressors.
// Subtract a run of 0 steps for the start-up.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/steps/core_replay.h"
#include "bench/steps/step_sets.h"
#include "gateway/batch.h"
#include "gateway/step.h"

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s estim_a|estim_b|estim_c n steps [step|plumbing|check|batch|histories|core]\n", argv[0]);
        return 2;
    }
    const StepPlugin* plugin = nullptr;
    for (const StepPlugin& p : STEP_PLUGINS) {
        if (std::strcmp(p.name, argv[1]) == 0) plugin = &p;
    }
    const int n = std::atoi(argv[2]);
    const long steps = std::atol(argv[3]);
    const std::string part = argc > 4 ? argv[4] : "step";
    if (plugin == nullptr || n < 2 || steps < 0) {
        std::fprintf(stderr, "unknown plug-in or bad n or steps\n");
        return 2;
    }
    const PluginSpec& entry = *plugin->batch.plugin;
    StepSet s = plugin->make(n);
    std::vector<std::int64_t> counts;
    for (const std::vector<double>& a : s.arrays) counts.push_back(static_cast<std::int64_t>(a.size()));
    const CommonArrays common = common_arrays(s.data.data(), plugin->layout);
    bool accepted = true;
    const bool batch_part = part == "batch" || part == "histories" || part == "core";
    if (part == "core") {
        CoreReplay replay(*plugin, s, n, steps);
        replay.run();
        accepted = replay.agrees();
    } else if (batch_part) {
        const BatchSpec& batch = plugin->batch;
        std::vector<double> u, y, w(static_cast<std::size_t>(steps), 0.0);
        for (long t = 0; t < steps; ++t) {
            s.put_sample(t);
            u.push_back(s.data[0][0]);
            y.push_back(s.data[1][0]);
        }
        const std::int64_t capacity = batch_memo_capacity(counts.data(), static_cast<int>(counts.size()));
        std::vector<double> room(static_cast<std::size_t>(2 * capacity));
        ConversionMemo memo;
        conversion_memo_start(memo, room.data(), capacity);
        std::vector<std::vector<double>> histories(BATCH_HISTORY_COUNT);
        double* history_data[BATCH_HISTORY_COUNT] = {};
        for (int h = 0; h < BATCH_HISTORY_COUNT && part == "histories"; ++h) {
            histories[static_cast<std::size_t>(h)].resize(static_cast<std::size_t>(steps * batch_history_width(h, n)));
            history_data[h] = histories[static_cast<std::size_t>(h)].data();
        }
        batch_run(batch, s.data.data(), BatchSignals{steps, u.data(), y.data(), w.data()}, history_data, &memo);
    }
    for (long t = 0; !batch_part && t < steps; ++t) {
        s.put_sample(t);
        if (part == "plumbing") {
            StateFields f = unpack_state(common.state_vector, common.state_count);  // as a single step has them
            RegressorWork w;
            step_begin(common, f, w);
            step_push_tail(common, f, s.data[4]);
            pack_state(f, common.state_vector, common.state_count);
        } else if (part == "check") {
            CheckMessage message{};
            accepted = entry.check(s.data.data(), counts.data(), message) && accepted;
        } else {
            plugin->step(s.data.data());
        }
    }
    std::printf("%s n=%d %ld x %s%s\n", plugin->name, n, steps, part.c_str(), accepted ? "" : " (rejected)");
    return 0;
}
