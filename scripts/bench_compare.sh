#!/usr/bin/env bash
# Before and after: runs the step and batch benchmarks of two builds of bench_steps in turns
# (so that a change in the machine's load falls on both) and prints, per benchmark, the median
# time of each (a batch benchmark: per sample) and their ratio. Build the reference from an
# earlier commit in a worktree:
#   git worktree add /tmp/before <commit> && cmake -S /tmp/before -B /tmp/before/build-bench \
#     -DCMAKE_BUILD_TYPE=Release && cmake --build /tmp/before/build-bench --target bench_steps
# Usage: scripts/bench_compare.sh before-build-dir [after-build-dir] [rounds] [filter]
#   (defaults: build-bench, 5 rounds, '^(step|batch)/')
set -euo pipefail
cd "$(dirname "$0")/.."
before=$1
after=${2:-build-bench}
rounds=${3:-5}
filter=${4:-'^(step|batch)/'}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

for r in $(seq "$rounds"); do
  for side in before after; do
    dir=$before
    [ "$side" = after ] && dir=$after
    echo "round $r of $rounds: $side" >&2
    "$dir/bench/steps/bench_steps" --benchmark_filter="$filter" --benchmark_format=json \
      --benchmark_min_time=0.2 >"$out/$side.$r.json"
  done
done

python3 - "$out" "$rounds" <<'PY'
import json, statistics, sys
out, rounds = sys.argv[1], int(sys.argv[2])
times = {"before": {}, "after": {}}
for side in times:
    for r in range(1, rounds + 1):
        for b in json.load(open(f"{out}/{side}.{r}.json"))["benchmarks"]:
            # a batch benchmark runs a record: its time per sample (per_op, in seconds)
            us = b["per_op"] * 1e6 if "per_op" in b else b["real_time"] * {"ns": 1e-3, "us": 1, "ms": 1e3}[b["time_unit"]]
            times[side].setdefault(b["name"], []).append(us)
print(f'{"benchmark":<24}{"before us":>12}{"after us":>12}{"after/before":>14}')
for name, t in times["after"].items():
    if name not in times["before"]:
        continue
    b, a = statistics.median(times["before"][name]), statistics.median(t)
    print(f"{name:<24}{b:>12.3f}{a:>12.3f}{a / b:>14.3f}")
PY
