#!/usr/bin/env python3
"""The instructions of a batch step under callgrind, split into conversions, arithmetic and plumbing.

    bench/steps/profile_split.py BUILD_DIR [STEPS [PART]]   (default 1000 histories; needs valgrind)

runs BUILD_DIR/bench/steps/profile_steps for each plug-in at n = 4, 8, 16, 32: a batch run of
STEPS samples with every history recorded (PART 'histories'; 'batch' records none, and is what
a build without 'histories' runs), and 0 samples for the start-up, and sorts each function's own instructions (callgrind_annotate)
into
  conversions  between doubles and words: the conversion functions, the memo, the round trip
               of kept words, the histories' and the final doubles of words
  arithmetic   the cores and the LNS operations they call
  plumbing     the rest of the step and the record loop: unpack and pack, delay lines,
               regressor, quantizer, the samples in and the histories out, the driver's glue
               (where estim_c's normalization of the data vector is inlined)
per step, start-up and the program's own setup (the signals, the histories' room) left out. Where profile_steps has a 'core' part, it also gives the cores of
the same record replayed alone on words and the plumbing alone ('plumbing'), and the batch step
over their sum: the instruction form of the benchmark's target.
"""
import os, re, subprocess, sys, tempfile

build = sys.argv[1]
steps = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
binary = os.path.join(build, "bench", "steps", "profile_steps")

CONVERSIONS = re.compile(r"lns_word_from_double|lns_to_double|lns_from_double|lns_word_to_double|step_to_words|"
                         r"step_to_doubles|matching_call|memcpy|memmove|record_word_row|resident_to_words|"
                         r"ResidentStepsOf|conversion_memo|zero_invalid")
ARITHMETIC = re.compile(r"estim_[abc]_update|estim_[abc]_extract|rotate_into_pivot|lns_addsub|lns_(add|sub|mul|div|sqrt)|"
                        r"add_or_sub|root_complement|transform_data_vector|full_update|computed_forgetting|CoreReplay|"
                        r"lns_rows|mul8|exchange_by_rows|errors_by_rows|rotate_by_columns|weigh_row")
# The program's own setup (the signals, the histories' room), not part of a step.
SETUP = re.compile(r"__sin|__cos|memset|push_back|_M_realloc|^\?\?\?:main |operator new|malloc|free")
PLUMBING = re.compile(r"delay_|quantize|truncate_code|pack_state|unpack_state|build_regressor|regressor_work|step_begin|"
                      r"step_push_tail|common_arrays|run_step|run_record|batch_run|record_row|put_sample|extraction_due|"
                      r"StepsOf|batch_history_width|Estim[ABC]")


def profile(plugin, n, count, part):
    with tempfile.NamedTemporaryFile(suffix=".cg", delete=False) as f:
        out = f.name
    subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", binary, plugin, str(n), str(count), part],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    text = subprocess.run(["callgrind_annotate", "--auto=no", "--threshold=100", out], capture_output=True, text=True).stdout
    inclusive = subprocess.run(["callgrind_annotate", "--auto=no", "--inclusive=yes", "--threshold=100", out], capture_output=True,
                               text=True).stdout
    os.unlink(out)
    costs, total = {}, 0
    for line in text.splitlines():
        m = re.match(r"\s*([\d,]+)\s+(?:\([^)]*\)\s+)?(.*)", line)
        if not m or ":" not in m.group(2):
            if "PROGRAM TOTALS" in line:
                total = int(line.split()[0].replace(",", ""))
            continue
        costs[m.group(2)] = costs.get(m.group(2), 0) + int(m.group(1).replace(",", ""))
    replay = 0
    for line in inclusive.splitlines():
        m = re.match(r"\s*([\d,]+)\s+(?:\([^)]*\)\s+)?(.*)", line)
        if m and "CoreReplay::run" in m.group(2):
            replay = max(replay, int(m.group(1).replace(",", "")))
    return costs, total, replay


def split(costs):
    parts = {"conversions": 0, "arithmetic": 0, "plumbing": 0, "other": 0}
    for name, ir in costs.items():
        if SETUP.search(name):
            continue
        if CONVERSIONS.search(name):
            parts["conversions"] += ir
        elif ARITHMETIC.search(name):
            parts["arithmetic"] += ir
        elif PLUMBING.search(name):
            parts["plumbing"] += ir
        else:
            parts["other"] += ir
    return parts


help_text = subprocess.run([binary], capture_output=True, text=True).stderr
has_core = "core" in help_text
wanted = sys.argv[3] if len(sys.argv) > 3 else "histories"
batch_part = wanted if wanted in help_text else "batch"
print(f"{binary}: instructions per batch step ('{batch_part}'), {steps} steps, start-up subtracted")
head = f'{"step":<14}{"total":>9}{"conversions":>18}{"arithmetic":>18}{"plumbing":>18}'
if has_core:
    head += f'{"core alone":>12}{"plumbing alone":>16}{"batch/(core+plumbing)":>23}'
print(head)
for plugin in ("estim_a", "estim_b", "estim_c"):
    for n in (4, 8, 16, 32):
        base = split(profile(plugin, n, 0, batch_part)[0])
        costs, _, _ = profile(plugin, n, steps, batch_part)
        run = split(costs)
        per = {k: (run[k] - base[k]) / steps for k in run}
        per["plumbing"] += per.pop("other")  # the record loop's own: sample and history copies inlined into it
        total = sum(per.values())
        cells = [f"{total:9.0f}"] + [f"{per[k]:9.0f} {100 * per[k] / total:4.0f}% " for k in ("conversions", "arithmetic", "plumbing")]
        line = f"{plugin + ' n=' + str(n):<14}" + "".join(f"{c:>18}" if i else c for i, c in enumerate(cells))
        if has_core:
            _, _, replay = profile(plugin, n, steps, "core")
            plumbing_run = split(profile(plugin, n, steps, "plumbing")[0])
            plumbing_zero = split(profile(plugin, n, 0, "plumbing")[0])
            core = replay / steps
            alone = (plumbing_run["plumbing"] - plumbing_zero["plumbing"]) / steps
            line += f"{core:12.0f}{alone:16.0f}{total / (core + alone):23.3f}"
        print(line)
