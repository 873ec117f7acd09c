// The LNS operations of one step of each plug-in at n = 4, 8, 16, 32, counted by running the
// step in the counting arithmetic, beside the counts the estimators' developers derived from
// the loops. Prints CSV: plugin,n,kind,counted,derived.
#include <cstdio>

#include "bench/steps/step_sets.h"

namespace {

// Counts derived from the loops of the update, the extraction and the step (with M = n(n-1)/2
// sections or factor entries and B = (n-1)(n-2)/2 back-substitution terms), for the sets of
// step_sets.h: estim_a in the computed mode taking the full update, estim_b and estim_c
// extracting on every step.
OpCounts derived_counts(const char* plugin, long long n)
{
    const long long m = n * (n - 1) / 2, b = (n - 1) * (n - 2) / 2;
    OpCounts c{};
    if (plugin[6] == 'a') {
        c.mul = 2 * m + b + 5 * n + 1;
        c.div = 2 * n + 6;
        c.add = m + 2 * n + 5;
        c.sub = m + b + 3;
        c.from_double = 2 + (m + 6 * n + 7);
        c.to_double = 4 + (m + 6 * n + 7);
    } else if (plugin[6] == 'b') {
        c.mul = 2 * n * n + 3 * n + b;
        c.add = m + n + 1;
        c.sub = m + b;
        c.div = 3 * n - 1 + n - 1;
        c.from_double = 2 * n * n + 10 * n + 4 + 1;  // and the word of one in the update
        c.to_double = 2 * n * n + 9 * n + 4;
    } else {
        c.mul = 2 * n + (2 * n - 1 + 7 * m) + m + (n - 1) + 2 * b;
        c.add = n + m;
        c.sub = n + 3 * m + b;
        c.div = n + m + n - 1;
        c.sqrt = n + (n + 2 * m);
        c.from_double = 3 * n * n + 5 * n + 2;
        c.to_double = 3 * n * n + 5 * n + 1;
    }
    return c;
}

}  // namespace

int main()
{
    std::printf("plugin,n,kind,counted,derived\n");
    for (const StepPlugin& p : STEP_PLUGINS) {
        for (const int n : STEP_SIZES) {
            StepSet s = p.make(n);
            for (std::int64_t t = 0; t < 20; ++t) {  // past the start-up of the lines
                s.put_sample(t);
                p.step(s.data.data());
            }
            OpCounts got;
            s.put_sample(20);
            p.steps.step(LnsArithmetic{}, &got, s.data.data(), nullptr);
            const OpCounts want = derived_counts(p.name, n);
            const struct {
                const char* kind;
                long long counted, derived;
            } rows[] = {{"add", got.add, want.add},
                        {"sub", got.sub, want.sub},
                        {"mul", got.mul, want.mul},
                        {"div", got.div, want.div},
                        {"sqrt", got.sqrt, want.sqrt},
                        {"from_double", got.from_double, want.from_double},
                        {"to_double", got.to_double, want.to_double}};
            for (const auto& r : rows) {
                std::printf("%s,%d,%s,%lld,%lld\n", p.name, n, r.kind, r.counted, r.derived);
            }
        }
    }
    return 0;
}
