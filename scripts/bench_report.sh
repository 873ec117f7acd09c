#!/usr/bin/env bash
# The speed report, run by hand: builds the benchmarks and the Octave MEX files, runs them (Google
# Benchmark with repetitions, medians; the Octave call benchmark in one session) and prints one
# table: each figure, its reference measured in the same run, the ratio and its target. Then the
# split of each step into conversions, core and plumbing.
# Usage: scripts/bench_report.sh [build-dir] [repetitions]   (defaults: build-bench, 7)
# The machine may be shared: expect a few percent of noise; rerun when a ratio sits at its target.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
reps=${2:-7}
out="$build/bench_report"
mkdir -p "$out"

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DESTIM_WERROR=ON >"$out/configure.log"
cmake --build "$build" -j "$(nproc)" --target bench_lns bench_steps bench_lanes count_lns_ops \
  estim_a_mex estim_b_mex estim_c_mex estim_a_run_mex estim_b_run_mex estim_c_run_mex estim_copy_mex lns_op_mex \
  >"$out/build.log"

gbench=(--benchmark_repetitions="$reps" --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
        --benchmark_format=json)
echo "running bench_lns ..." >&2
"$build/bench/lns/bench_lns" "${gbench[@]}" >"$out/lns.json"
echo "running bench_steps ..." >&2
"$build/bench/steps/bench_steps" "${gbench[@]}" >"$out/steps.json"
"$build/bench/steps/count_lns_ops" >"$out/counts.csv"
echo "running bench_lanes ..." >&2
"$build/bench/lanes/bench_lanes" "${gbench[@]}" >"$out/lanes.json"
echo "running the Octave call benchmark ..." >&2
octave-cli --no-gui --norc --quiet --eval \
  "addpath('$(pwd)/$build/mex'); addpath('$(pwd)/matlab'); addpath('$(pwd)/bench/octave'); bench_calls($reps);" \
  >"$out/calls.csv"
echo "running the study benchmark, runs one at a time and in groups ..." >&2
octave-cli --no-gui --norc --quiet --eval \
  "addpath('$(pwd)/$build/mex'); addpath('$(pwd)/matlab'); addpath('$(pwd)/bench/octave'); bench_study([], 8 * nproc(), 3, 'lanes');" \
  >"$out/study.csv"

python3 - "$out" <<'PY'
import csv, json, sys
out = sys.argv[1]

def medians(path):
    m = {}
    for b in json.load(open(path))["benchmarks"]:
        if b.get("aggregate_name") == "median":
            m[b["run_name"]] = b
    return m

lns, steps = medians(out + "/lns.json"), medians(out + "/steps.json")
def per_op_ns(m, name):
    return m[name]["per_op"] * 1e9
def time_us(m, name):
    b = m[name]
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3}[b["time_unit"]]
    return b["real_time"] * scale

counts, mismatches = {}, []
for r in csv.DictReader(open(out + "/counts.csv")):
    counts.setdefault((r["plugin"], int(r["n"])), {})[r["kind"]] = int(r["counted"])
    if r["counted"] != r["derived"]:
        mismatches.append(f'{r["plugin"]} n={r["n"]} {r["kind"]}: counted {r["counted"]}, derived {r["derived"]}')
calls = {(r["figure"], r["plugin"], int(r["n"])): float(r["microseconds"]) for r in csv.DictReader(open(out + "/calls.csv"))}
study_lines = open(out + "/study.csv").read().splitlines()
many_record = "many_record_form,yes" in study_lines
study = {(int(r["lanes"]), int(r["workers"])): r
         for r in csv.DictReader(study_lines[study_lines.index("lanes,workers,runs,seconds,estimator_samples_per_second,gain"):])}

rows = []  # figure, value, unit, reference, value, ratio, target, met
def row(figure, value, reference, ref_value, unit, ratio, target, met):
    rows.append((figure, f"{value:.3g} {unit}", reference, f"{ref_value:.3g} {unit}", f"{ratio:.2f}", target, "yes" if met else "NO"))

for op in ("add", "sub"):
    for kind in ("throughput", "latency"):
        f = per_op_ns(lns, f"BM_lns_{op}_all_segments_{kind}")
        r = per_op_ns(lns, f"BM_double_gauss_{op}_all_segments_{kind}")
        goal = 6 if kind == "throughput" else 5
        row(f"lns_{op} {kind}, all segments", f, f"double log2(1 +- 2^-D)", r, "ns", r / f, f">= {goal}x faster", r / f >= goal)
for op in ("add", "sub"):
    for kind in ("throughput", "latency"):
        f = per_op_ns(lns, f"BM_lns_{op}_words_all_segments_{kind}")
        r = per_op_ns(lns, f"BM_floor_{op}_all_segments_{kind}")
        row(f"lns_{op} on words {kind}, all segments", f, "full-table floor", r, "ns", f / r, "<= 1.25x the time", f / r <= 1.25)
    # The row form on the AVX2 path (absent where the CPU has none): independent operations eight at a time.
    rows_avx2 = f"BM_lns_rows_{op}_all_segments_throughput/1"
    if "per_op" in lns.get(rows_avx2, {}):
        f = per_op_ns(lns, rows_avx2)
        r = per_op_ns(lns, f"BM_floor_{op}_all_segments_throughput")
        row(f"lns_rows_{op} (AVX2) throughput, all segments", f, "full-table floor", r, "ns", f / r, "<= 1.25x the time",
            f / r <= 1.25)
for op in ("mul", "div"):
    for kind in ("throughput", "latency"):
        f = per_op_ns(steps, f"{kind}/lns_{op}")
        r = per_op_ns(steps, f"{kind}/double_add")
        row(f"lns_{op} {kind}", f, "double add", r, "ns", f / r, "<= 3x the time", f / r <= 3)

latency = {k: per_op_ns(steps, f"latency/lns_{k}") for k in ("add", "sub", "mul", "div", "sqrt", "from_double", "to_double")}
split = []
for plugin in ("estim_a", "estim_b", "estim_c"):
    for n in (4, 8, 16, 32):
        c = counts[(plugin, n)]
        conv = sum(c[k] * latency[k] for k in ("from_double", "to_double")) / 1000
        core = sum(c[k] * latency[k] for k in ("add", "sub", "mul", "div", "sqrt")) / 1000
        step = time_us(steps, f"step/{plugin}/{n}")
        plumbing = time_us(steps, f"plumbing/{plugin}/{n}")
        row(f"{plugin} step, n = {n}", step, "its LNS ops x latency", conv + core, "us", step / (conv + core), "<= 1.2", step / (conv + core) <= 1.2)
        split.append((plugin, n, step, conv, core, plumbing))
for plugin in ("estim_a", "estim_b", "estim_c"):
    for n in (8, 16):
        call = calls[("call", plugin, n)]
        ref = calls[("copy", plugin, n)] + calls[("step", plugin, n)]
        row(f"Octave call {plugin}, n = {n}", call, "copy-only call + step", ref, "us", call / ref, "<= 1.3", call / ref <= 1.3)
for plugin in ("estim_a", "estim_b", "estim_c"):
    for n in (4, 8, 16, 32):
        # Timed in turns within each iteration (batch_against_core), so that the machine's drift
        # falls on both alike.
        for kept, suffix in (("every history", ""), ("no history", "/no_histories")):
            b = steps[f"batch_against_core/{plugin}/{n}{suffix}"]
            batch, ref = b["batch_ns"] / 1000, (b["core_ns"] + b["plumbing_ns"]) / 1000
            row(f"{plugin} batch step, n = {n}, {kept}", batch, "its core on words + plumbing, in turns", ref, "us",
                batch / ref, "<= 1.15", batch / ref <= 1.15)
for plugin in ("estim_a", "estim_b", "estim_c"):
    batch, loop = calls[("batch", plugin, 8)], calls[("loop", plugin, 8)]
    row(f"{plugin}_run per sample, n = 8", batch, "estim_run, a call per sample", loop, "us", loop / batch, ">= 25x faster", loop / batch >= 25)
for plugin in ("estim_a", "estim_b", "estim_c"):
    batch, entry = calls[("batch", plugin, 8)], calls[("entry", plugin, 8)]
    row(f"estim_run {plugin} per sample, n = 8", batch, "its batch entry, every history", entry, "us", batch / entry, "(estim_run's own part)", True)
rls_goal = {"estim_a": 8, "estim_b": 6.5, "estim_c": 4.5}
for plugin in ("estim_a", "estim_b", "estim_c"):
    batch, rls = calls[("batch", plugin, 8)], calls[("rls", plugin, 8)]
    goal = rls_goal[plugin]
    row(f"estim_run {plugin} per sample, n = 8", batch, "m-code RLS with P, a loop per sample", rls, "us", rls / batch, f">= {goal}x faster", rls / batch >= goal)
widest = max(l for l, _ in study)  # the default group, as many runs as the entries' lanes
for workers in sorted({w for _, w in study}):
    grouped, single = study[(widest, workers)], study[(1, workers)]
    rate, ref = float(grouped["estimator_samples_per_second"]) / 1e6, float(single["estimator_samples_per_second"]) / 1e6
    entry = "" if many_record else " (no many-record entry)"
    if workers == 1:
        row(f"estim_study, 1 worker, lanes {widest}{entry}", rate, "the same, lanes 1", ref, "M samples/s", rate / ref,
            ">= 3x faster", rate / ref >= 3)
    else:
        row(f"estim_study, {workers} workers, lanes {widest}{entry}", rate, "the same, lanes 1", ref, "M samples/s", rate / ref,
            "(all cores)", True)

# Records in lanes, per record-sample, each timed in turns with its references (bench/lanes).
lanes = medians(out + "/lanes.json")
for plugin in ("estim_a", "estim_b", "estim_c"):
    for n in (4, 8, 16, 32):
        b = lanes[f"lanes/{plugin}/{n}"]
        gain, goal = b["lns_over_lanes"], plugin != "estim_a" and n in (4, 8)
        row(f"{plugin} lane batch step, n = {n}", b["lanes_ns"] / 1000, "scalar lns batch step, in turns",
            b["lns_ns"] / 1000, "us", gain, ">= 4x faster" if goal else "", gain >= 4 or not goal)
        if n == 8:
            ratio = b["lanes_over_double"]
            row(f"{plugin} lane batch step, n = 8", b["lanes_ns"] / 1000, "scalar double batch step, in turns",
                b["double_ns"] / 1000, "us", ratio, "<= 1.5", ratio <= 1.5)

head = ("figure", "measured", "reference (same run)", "reference", "ratio", "target", "met")
widths = [max(len(str(r[i])) for r in rows + [head]) for i in range(len(head))]
line = lambda r: "  ".join(str(v).ljust(w) if i in (0, 2, 5) else str(v).rjust(w) for i, (v, w) in enumerate(zip(r, widths)))
print(line(head))
print("  ".join("-" * w for w in widths))
for r in rows:
    print(line(r))

print()
print("Split of a step: its LNS operations as counts x latency, conversions and core (shares of")
print("that sum); the plumbing (unpack, delay lines, regressor, quantizer, pack) measured alone,")
print("and a step of a batch run (the word arrays kept as words), both beside the measured step.")
print(f'{"step":<14}{"measured":>10}{"ops sum":>10}{"conversions":>16}{"core":>16}{"plumbing":>16}{"batch step":>16}')
for plugin, n, step, conv, core, plumbing in split:
    batch = per_op_ns(steps, f"batch/{plugin}/{n}") / 1000
    cells = [f"{step:.2f}us", f"{conv + core:.2f}us", f"{conv:.2f}us {100 * conv / (conv + core):3.0f}%",
             f"{core:.2f}us {100 * core / (conv + core):3.0f}%", f"{plumbing:.2f}us {100 * plumbing / step:3.0f}%",
             f"{batch:.2f}us {100 * batch / step:3.0f}%"]
    print(f"{plugin + ' n=' + str(n):<14}" + "".join(f"{c:>{w}}" for c, w in zip(cells, (10, 10, 16, 16, 16, 16))))
print()
print("LNS latencies (ns):", ", ".join(f"{k} {v:.2f}" for k, v in latency.items()))
print("On the words themselves (the *_with_status forms, no conversion between double and integer):",
      ", ".join(f"{k} {per_op_ns(steps, f'latency/lns_{k}_word'):.2f}" for k in ("add", "mul")),
      f"; double add {per_op_ns(steps, 'latency/double_add'):.2f}")
if mismatches:
    print("Operation counts that differ from the derived formulas:", *mismatches, sep="\n  ")
else:
    print("Operation counts: the counting arithmetic agrees with the formulas derived from the loops.")
PY
