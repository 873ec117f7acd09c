// The MEX entry shared by the plug-ins: checks, a bit-exact copy of every input, one step in place.
// Uses only calls that every host provides; compiled against the host's own mex.h.
#include "gateway/mex_gateway.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iterator>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "gateway/batch_layout.h"
#include "gateway/batch_observe.h"
#include "gateway/batch_records.h"
#include "gateway/trace_check.h"
#include "lns/lns_lanes.h"

namespace {

// The text callers match when a call returns fewer or more arrays than it takes; raised under
// "<entry>:outputCount" so that a script can tell it from a refused argument.
constexpr const char* COUNT_MISMATCH = "Define same output arguments as input arg.";

// The K pointers and counts live on the stack: a call allocates nothing but its outputs, and
// holds nothing that a host unwinding the error by a long jump would have to destroy.
constexpr int GATEWAY_MAX_ARRAYS = 64;

// Doubles a batch run's memo may hold: two per converted element, 16 GiB at most; the memo
// converts what it finds no room for.
constexpr std::int64_t BATCH_MEMO_BUDGET = std::int64_t{1} << 31;

// Outputs after the histories: of a monitored run, the counts, the first steps, the log range and
// the health history; of a traced run, the operations, the array words and the file's text.
constexpr int MONITOR_OUTPUTS = 4;
constexpr int TRACE_OUTPUTS = 3;
constexpr int TRACE_TABLES = 2;  // the trace's outputs that are tables
// Rows of a trace table at most (about 800 MB of operations): more steps are traced in parts.
constexpr std::int64_t TRACE_MAX_ROWS = std::int64_t{1} << 24;

// How the arguments of a call are named: a batch call puts T before the plug-in's arrays and
// u, y, w after them; anything further is "extra".
struct CallNames {
    const PluginSpec& plugin;
    int first_array;  // 0-based position of the plug-in's first array: 0, or 1 in a batch call
    const char* const* after;
    int after_count;
};

const char* name_of(const CallNames& names, int k)  // k: 0-based
{
    if (k < names.first_array) {
        return BATCH_SAMPLES_NAME;
    }
    k -= names.first_array;
    if (k < names.plugin.array_count) {
        return names.plugin.arg_names[k];
    }
    k -= names.plugin.array_count;
    return k < names.after_count ? names.after[k] : "extra";
}

std::int64_t element_count(const mxArray* a)
{
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(mxGetM(a)) * static_cast<std::uint64_t>(mxGetN(a)));
}

// The plug-in's arrays of a call, as its check and its step see them.
struct CallArrays {
    const double* data[GATEWAY_MAX_ARRAYS] = {};
    std::int64_t counts[GATEWAY_MAX_ARRAYS] = {};
};

// Every argument a full double array (real or complex); fills message on the first that is not.
bool check_classes(const CallNames& names, int nrhs, const mxArray* prhs[], CheckMessage& message)
{
    for (int k = 0; k < nrhs; ++k) {
        const char* problem = !mxIsDouble(prhs[k]) ? "is not a double array"
                              : mxIsSparse(prhs[k]) ? "is a sparse array"
                                                    : nullptr;
        if (problem != nullptr) {
            std::snprintf(message.text, sizeof message.text, "argument %d (%s) %s; expected a full double array",
                          k + 1, name_of(names, k), problem);
            return false;
        }
    }
    return true;
}

// The data and element counts of the plug-in's K arrays, and the plug-in's own check of them.
bool gather_and_check(const CallNames& names, const mxArray* prhs[], CallArrays& arrays, CheckMessage& message)
{
    const PluginSpec& plugin = names.plugin;
    for (int k = 0; k < plugin.array_count; ++k) {
        arrays.data[k] = mxGetPr(prhs[names.first_array + k]);
        arrays.counts[k] = element_count(prhs[names.first_array + k]);
    }
    message.argument_offset = names.first_array;  // the plug-in numbers its arrays from 1
    return plugin.check == nullptr || plugin.check(arrays.data, arrays.counts, message);
}

// At most GATEWAY_MAX_ARRAYS arrays, so that the pointers fit on the stack.
bool check_array_count(const PluginSpec& plugin, CheckMessage& message)
{
    if (plugin.array_count >= 0 && plugin.array_count <= GATEWAY_MAX_ARRAYS) {
        return true;
    }
    std::snprintf(message.text, sizeof message.text, "the plug-in declares %d arrays, at most %d are supported",
                  plugin.array_count, GATEWAY_MAX_ARRAYS);
    return false;
}

// A new real array of the shape of a, holding a bit-exact copy of its real data.
mxArray* copy_of(const mxArray* a)
{
    const std::size_t m = mxGetM(a);
    const std::size_t n = mxGetN(a);
    mxArray* out = mxCreateDoubleMatrix(static_cast<mwSize>(m), static_cast<mwSize>(n), mxREAL);
    const std::size_t elements = m * n;
    if (elements > 0) {
        std::memcpy(mxGetPr(out), mxGetPr(a), elements * sizeof(double));
    }
    return out;
}

// A new m x n real array of zeros for a history or a table of a batch call. Octave copies every
// array a MEX file creates when the call returns, but hands back an array made by a call into it
// as it is, so a large one is made by the host's own zeros (through builtin, so that no zeros of
// the user's path answers) and held once. That call costs microseconds, which a small array
// does not win back.
mxArray* output_zeros(mwSize m, mwSize n)
{
    constexpr double host_made_from = 65536;  // elements
    if (static_cast<double>(m) * static_cast<double>(n) < host_made_from) {
        return mxCreateDoubleMatrix(m, n, mxREAL);
    }
    mxArray* args[3] = {mxCreateString("zeros"), mxCreateDoubleScalar(static_cast<double>(m)),
                        mxCreateDoubleScalar(static_cast<double>(n))};
    mxArray* out = nullptr;
    mexCallMATLAB(1, &out, 3, args, "builtin");
    for (mxArray* a : args) {
        mxDestroyArray(a);
    }
    return out;
}

// The options of a batch call after u, y, w, read into settings. Option texts are copied by the
// host and freed before returning.
bool read_batch_options(int first, int nrhs, const mxArray* prhs[], RunSettings& settings, CheckMessage& message)
{
    const int count = nrhs - first;
    if (count > BATCH_MAX_OPTION_ARGS) {
        std::snprintf(message.text, sizeof message.text, "expected at most %d option arguments after w, got %d",
                      BATCH_MAX_OPTION_ARGS, count);
        return false;
    }
    OptionArgument options[BATCH_MAX_OPTION_ARGS] = {};
    char* texts[BATCH_MAX_OPTION_ARGS] = {};
    double logicals[BATCH_MAX_OPTION_ARGS] = {};  // a logical scalar (true, false) read as 1 or 0
    for (int k = 0; k < count; ++k) {
        const mxArray* x = prhs[first + k];
        texts[k] = mxIsChar(x) ? mxArrayToString(x) : nullptr;
        const bool real_double = mxIsDouble(x) && !mxIsSparse(x) && !mxIsComplex(x);
        options[k] = {texts[k], real_double ? mxGetPr(x) : nullptr, element_count(x)};
        if (mxIsLogical(x) && element_count(x) == 1 && mxGetLogicals(x) != nullptr) {
            logicals[k] = mxGetLogicals(x)[0] ? 1.0 : 0.0;
            options[k].value = &logicals[k];
        }
    }
    const bool accepted = batch_read_options(options, count, first + 1, settings, message);
    for (int k = 0; k < count; ++k) {
        if (texts[k] != nullptr) {
            mxFree(texts[k]);
        }
    }
    return accepted;
}

// Every check of a batch call, in the order of its arguments; fills the record's length and the
// run's settings. Nothing is created before all have passed.
bool check_batch_call(int nlhs, int nrhs, const mxArray* prhs[], const BatchSpec& entry, std::int64_t& samples,
                      RunSettings& settings, CheckMessage& message)
{
    const int arrays = entry.plugin->array_count;
    const int inputs = arrays + 1 + BATCH_SIGNAL_COUNT;
    if (!check_array_count(*entry.plugin, message)) {
        return false;
    }
    if (nrhs < inputs) {
        std::snprintf(message.text, sizeof message.text,
                      "expected %d input arguments (%s, the %d arrays of %s, u, y, w) and options, got %d", inputs,
                      BATCH_SAMPLES_NAME, arrays, entry.plugin->name, nrhs);
        return false;
    }
    if (nlhs < arrays) {
        std::snprintf(message.text, sizeof message.text,
                      "expected %d to %d outputs (the %d arrays, then up to %d histories), got %d", arrays,
                      arrays + BATCH_HISTORY_COUNT, arrays, BATCH_HISTORY_COUNT, nlhs);
        return false;
    }
    CallArrays a;
    const CallNames names{*entry.plugin, BATCH_SAMPLES_ARG, BATCH_SIGNAL_NAMES, BATCH_SIGNAL_COUNT};
    if (!check_classes(names, inputs, prhs, message) ||
        !batch_check_samples(mxGetPr(prhs[0]), element_count(prhs[0]), samples, message) ||
        !gather_and_check(names, prhs, a, message)) {
        return false;
    }
    ArgumentShape shapes[BATCH_SIGNAL_COUNT] = {};
    for (int s = 0; s < BATCH_SIGNAL_COUNT; ++s) {
        const mxArray* signal = prhs[arrays + 1 + s];
        shapes[s] = {static_cast<std::int64_t>(mxGetM(signal)), static_cast<std::int64_t>(mxGetN(signal))};
    }
    const StateFields f = batch_state_fields(entry, a.data);
    if (!batch_check_new_samples(entry, f, samples, a.counts, message) ||
        !batch_check_signals(entry, f, samples, shapes, message) ||
        !read_batch_options(inputs, nrhs, prhs, settings, message)) {
        return false;
    }
    const int observed = settings.monitor ? MONITOR_OUTPUTS : settings.trace_step_count > 0 ? TRACE_OUTPUTS : 0;
    if (nlhs > arrays + BATCH_HISTORY_COUNT + observed) {
        char after[40] = "";
        if (observed > 0) {
            std::snprintf(after, sizeof after, ", then the %d of the %s", observed,
                          settings.monitor ? "monitor" : "trace");
        }
        std::snprintf(message.text, sizeof message.text,
                      "expected %d to %d outputs (the %d arrays, then up to %d histories%s), got %d", arrays,
                      arrays + BATCH_HISTORY_COUNT + observed, arrays, BATCH_HISTORY_COUNT, after, nlhs);
        return false;
    }
    return true;
}

// Raises TEXT under the identifier "<entry>:<kind>"; the host copies the text, so the buffer
// need not outlive the call.
void raise_as(const char* entry_name, const char* kind, const char* text)
{
    char identifier[96];
    std::snprintf(identifier, sizeof identifier, "%s:%s", entry_name, kind);
    mexErrMsgIdAndTxt(identifier, "%s", text);
}

// The error of a refused call, under "<entry>:argument".
void refuse(const char* entry_name, const CheckMessage& message) { raise_as(entry_name, "argument", message.text); }

// The tables of an observed run as the outputs after the histories, those requested (out stays
// null for the others).
template <int N>
void outputs_after_histories(int nlhs, mxArray* plhs[], int arrays, const mwSize (&rows)[N], const mwSize (&cols)[N],
                             double* (&out)[N])
{
    for (int m = 0; m < N && arrays + BATCH_HISTORY_COUNT + m < nlhs; ++m) {
        plhs[arrays + BATCH_HISTORY_COUNT + m] = output_zeros(rows[m], cols[m]);
        out[m] = mxGetPr(plhs[arrays + BATCH_HISTORY_COUNT + m]);
    }
}

// Runs run(arithmetic) in the run's arithmetic, made here and released before returning, so
// that no host call that may leave the caller meets memory it holds. False, running nothing,
// when the arithmetic's tables find no memory.
template <class Run>
bool in_run_arithmetic(const RunSettings& settings, Run run) noexcept
{
    std::optional<AnyArithmetic> arithmetic;
    try {
        arithmetic.emplace(make_arithmetic(settings.arithmetic, settings.parameters));
    } catch (const std::exception&) {
        return false;
    }
    run(*arithmetic);
    return true;
}

void refuse_arithmetic_memory(const BatchSpec& entry, const RunSettings& settings)
{
    CheckMessage message{};
    std::snprintf(message.text, sizeof message.text,
                  "argument %d (the value of %s) asks for '%s', whose tables found no memory", settings.arithmetic_arg,
                  BATCH_OPTION_NAMES[BATCH_OPTION_ARITHMETIC], ARITHMETIC_NAMES[settings.arithmetic]);
    refuse(entry.name, message);
}

// A traced run in two passes: the first counts the rows of the trace up to the last chosen step,
// the second runs the whole record again from the inputs and fills tables of those sizes. Nothing
// is held across the host calls between them; the call table and the text that the file's text
// needs live from after the last table is made until the host has copied the text.
void gateway_traced_run(int nlhs, mxArray* plhs[], const mxArray* prhs[], const BatchSpec& entry,
                        double* const* data, const BatchSignals& signals, double* const* histories,
                        const RunSettings& settings)
{
    const int arrays = entry.plugin->array_count;
    const TraceSteps steps{settings.trace_steps, settings.trace_step_count};
    std::int64_t counts[GATEWAY_MAX_ARRAYS] = {};
    for (int k = 0; k < arrays; ++k) {
        counts[k] = element_count(prhs[k + 1]);
    }
    TraceBuffer sizes;
    sizes.counts = counts;
    double* no_histories[BATCH_HISTORY_COUNT] = {};
    if (!in_run_arithmetic(settings, [&](const AnyArithmetic& ar) {
            batch_run_traced(entry, data, signals, no_histories, steps, sizes, true, ar);
        })) {
        refuse_arithmetic_memory(entry, settings);
        return;
    }
    if (sizes.op_count > TRACE_MAX_ROWS || sizes.word_count > TRACE_MAX_ROWS) {
        CheckMessage message{};
        std::snprintf(message.text, sizeof message.text,
                      "the trace of the %lld steps chosen holds %lld operations and %lld array words, more than "
                      "%lld: trace fewer steps at a time",
                      static_cast<long long>(steps.count), static_cast<long long>(sizes.op_count),
                      static_cast<long long>(sizes.word_count), static_cast<long long>(TRACE_MAX_ROWS));
        refuse(entry.name, message);
        return;
    }
    for (int k = 0; k < arrays; ++k) {  // the second pass starts from the inputs again
        const std::size_t elements = mxGetM(prhs[k + 1]) * mxGetN(prhs[k + 1]);
        if (elements > 0) {
            std::memcpy(data[k], mxGetPr(prhs[k + 1]), elements * sizeof(double));
        }
    }
    TraceBuffer trace;
    const mwSize rows[TRACE_TABLES] = {static_cast<mwSize>(sizes.op_count), static_cast<mwSize>(sizes.word_count)};
    const mwSize cols[TRACE_TABLES] = {TRACE_OP_COLUMNS, TRACE_WORD_COLUMNS};
    double* tables[TRACE_TABLES] = {};
    outputs_after_histories(nlhs, plhs, arrays, rows, cols, tables);
    trace.operations = tables[0];
    trace.op_room = tables[0] != nullptr ? sizes.op_count : 0;
    trace.words = tables[1];
    trace.word_room = tables[1] != nullptr ? sizes.word_count : 0;
    const bool text_wanted = nlhs >= arrays + BATCH_HISTORY_COUNT + TRACE_OUTPUTS;
    std::string text;
    std::vector<double> calls;
    if (text_wanted) {  // the tables are outputs too: the text follows them
        try {
            calls.assign(static_cast<std::size_t>(sizes.call_count * TRACE_CALL_COLUMNS), 0.0);
        } catch (const std::exception&) {
            calls.clear();
        }
        trace.calls = calls.data();
        trace.call_room = calls.empty() ? 0 : sizes.call_count;
        trace.counts = counts;
    }
    bool text_made = false;
    const bool ran = in_run_arithmetic(settings, [&](const AnyArithmetic& ar) {
        batch_run_traced(entry, data, signals, histories, steps, trace, false, ar);
        if (!text_wanted || trace.call_room != sizes.call_count) {
            return;
        }
        const TraceTables filled{tables[0], sizes.op_count, tables[1], sizes.word_count, calls.data(), sizes.call_count};
        try {
            text = trace_text(*entry.plugin, settings.trace_steps, settings.trace_step_count, signals.samples, filled, ar);
            text_made = true;
        } catch (const std::exception&) {
            text_made = false;
        }
    });
    std::vector<double>().swap(calls);
    if (!ran) {
        refuse_arithmetic_memory(entry, settings);
        return;
    }
    mxArray* text_output = text_made ? mxCreateString(text.c_str()) : nullptr;
    if (text_wanted && text_output == nullptr) {
        CheckMessage message{};
        std::snprintf(message.text, sizeof message.text,
                      "the text of the trace of the %lld steps chosen found no memory: trace fewer steps at a time",
                      static_cast<long long>(steps.count));
        refuse(entry.name, message);
        return;
    }
    if (text_wanted) {
        plhs[arrays + BATCH_HISTORY_COUNT + TRACE_TABLES] = text_output;
    }
}

// The monitor's outputs after the histories, those requested: count, first_step, log_range, health.
struct MonitorTables {
    double* out[MONITOR_OUTPUTS] = {};
};

// The shapes of the monitor's tables for a record of samples steps.
struct MonitorShapes {
    mwSize rows[MONITOR_OUTPUTS], cols[MONITOR_OUTPUTS];
};
MonitorShapes monitor_shapes(std::int64_t samples)
{
    return {{OP_KIND_COUNT, OP_KIND_COUNT, OP_KIND_COUNT, static_cast<mwSize>(samples)},
            {LNS_STATUS_COUNT, LNS_STATUS_COUNT, 2, BATCH_HEALTH_COLUMNS}};
}

MonitorTables monitor_outputs(int nlhs, mxArray* plhs[], int arrays, std::int64_t samples)
{
    const MonitorShapes shapes = monitor_shapes(samples);
    const auto& rows = shapes.rows;
    const auto& cols = shapes.cols;
    MonitorTables tables;
    outputs_after_histories(nlhs, plhs, arrays, rows, cols, tables.out);
    return tables;
}

// The monitored run and its tables; the record lives on the stack, no host call comes between.
void monitored_run(const BatchSpec& entry, double* const* data, const BatchSignals& signals, double* const* histories,
                   const AnyArithmetic& arithmetic, const MonitorTables& tables) noexcept
{
    MonitorRecord record;
    batch_run_monitored(entry, data, signals, histories, arithmetic, record, tables.out[3]);
    batch_monitor_tables(record, tables.out[0], tables.out[1], tables.out[2]);
}

// The plain run of a record. The memo takes room for the kept words, or for the arrays the steps
// convert as the first step converts them. No host call comes between the reservations and
// their release.
void memo_run(const BatchSpec& entry, double* const* data, const BatchSignals& signals, double* const* histories,
              const AnyArithmetic& ar) noexcept
{
    BatchMemoRoom room;
    room.budget = BATCH_MEMO_BUDGET;
    ConversionMemo memo;
    conversion_memo_start_reserving(memo, batch_memo_reserve, &room);
    batch_run(entry, data, signals, histories, &memo, ar);
    batch_memo_release(room);
}

// The records through the cores in lanes: their pointers gathered in memory taken here and
// freed before returning. False when the heap refused it.
template <class RecordOf>
bool run_records_in_lanes(const BatchSpec& entry, std::int64_t records, int arrays, RecordOf record_of) noexcept
{
    const auto count = static_cast<std::size_t>(records);
    auto* pointers = new (std::nothrow) double*[count * static_cast<std::size_t>(arrays + BATCH_HISTORY_COUNT)];
    auto* runs = new (std::nothrow) BatchRecord[count];
    bool ran = false;
    if (pointers != nullptr && runs != nullptr) {
        for (std::size_t r = 0; r < count; ++r) {
            double** data = pointers + r * static_cast<std::size_t>(arrays + BATCH_HISTORY_COUNT);
            double** histories = data + arrays;
            MonitorTables none;
            const BatchSignals signals = record_of(static_cast<std::int64_t>(r), data, histories, none);
            runs[r] = BatchRecord{data, signals, histories};
        }
        ran = batch_records_run_lanes(entry, runs, static_cast<int>(records));
    }
    delete[] runs;
    delete[] pointers;
    return ran;
}

// A char array holding exactly text (the host's copy of it is freed before returning).
bool holds_text(const mxArray* a, const char* text)
{
    if (!mxIsChar(a)) {
        return false;
    }
    char* held = mxArrayToString(a);
    const bool same = held != nullptr && std::strcmp(held, text) == 0;
    if (held != nullptr) {
        mxFree(held);
    }
    return same;
}

// A 1 x count cell of texts.
mxArray* text_row(int count, const char* (*text)(const void* context, int i), const void* context)
{
    mxArray* cell = mxCreateCellMatrix(1, static_cast<mwSize>(count));
    for (int i = 0; i < count; ++i) {
        mxSetCell(cell, static_cast<mwIndex>(i), mxCreateString(text(context, i)));
    }
    return cell;
}

// A 1 x count struct array with the given field names.
template <std::size_t F>
mxArray* struct_row(int count, const char* const (&names)[F])
{
    const char* fields[F] = {};
    std::copy(std::begin(names), std::end(names), fields);
    return mxCreateStructMatrix(1, static_cast<mwSize>(count), static_cast<int>(F), fields);
}

// The presets of an arithmetic (gateway/batch_layout.h), a 1 x 0 struct array for none.
mxArray* preset_rows(const BatchPresets* family)
{
    const int count = family != nullptr ? static_cast<int>(family->presets.size()) : 0;
    mxArray* rows = struct_row(count, PRESET_FIELD_NAMES);
    for (int s = 0; s < count; ++s) {
        const ArithmeticPreset& p = family->presets[static_cast<std::size_t>(s)];
        const std::array<int, 2> values = batch_preset_values(p);
        mxArray* settings = mxCreateCellMatrix(1, static_cast<mwSize>(2 * family->sets.size()));
        for (std::size_t k = 0; k < family->sets.size(); ++k) {
            mxSetCell(settings, static_cast<mwIndex>(2 * k), mxCreateString(family->sets[k]));
            mxSetCell(settings, static_cast<mwIndex>(2 * k + 1), mxCreateDoubleScalar(values[k]));
        }
        mxSetField(rows, static_cast<mwIndex>(s), PRESET_FIELD_NAMES[PRESET_NAME], mxCreateString(p.name));
        mxSetField(rows, static_cast<mwIndex>(s), PRESET_FIELD_NAMES[PRESET_SETTINGS], settings);
    }
    return rows;
}

// The arithmetics the entry runs, with their parameters and presets (gateway/batch_layout.h).
mxArray* arithmetic_rows()
{
    mxArray* rows = struct_row(LAYOUT_ARITHMETIC_COUNT, ARITHMETIC_FIELD_NAMES);
    for (int a = 0; a < LAYOUT_ARITHMETIC_COUNT; ++a) {
        const ArithmeticDescription d = layout_arithmetic(a);
        mxArray* parameters = struct_row(d.parameter_count, ARITHMETIC_PARAMETER_FIELD_NAMES);
        for (int p = 0; p < d.parameter_count; ++p) {
            const ArithmeticParameter& q = d.parameters[p].parameter;
            const auto i = static_cast<mwIndex>(p);
            mxSetField(parameters, i, ARITHMETIC_PARAMETER_FIELD_NAMES[PARAMETER_NAME], mxCreateString(q.name));
            mxSetField(parameters, i, ARITHMETIC_PARAMETER_FIELD_NAMES[PARAMETER_MIN], mxCreateDoubleScalar(q.min));
            mxSetField(parameters, i, ARITHMETIC_PARAMETER_FIELD_NAMES[PARAMETER_MAX], mxCreateDoubleScalar(q.max));
            mxSetField(parameters, i, ARITHMETIC_PARAMETER_FIELD_NAMES[PARAMETER_DEFAULT],
                       mxCreateDoubleScalar(q.default_value));
            mxSetField(parameters, i, ARITHMETIC_PARAMETER_FIELD_NAMES[PARAMETER_KIND],
                       mxCreateString(SETTING_KIND_NAMES[static_cast<int>(q.kind)]));
            mxArray* choices = mxCreateCellMatrix(1, static_cast<mwSize>(q.choices.size()));
            for (std::size_t c = 0; c < q.choices.size(); ++c) {
                mxSetCell(choices, static_cast<mwIndex>(c), mxCreateString(q.choices[c]));
            }
            mxSetField(parameters, i, ARITHMETIC_PARAMETER_FIELD_NAMES[PARAMETER_CHOICES], choices);
        }
        const auto i = static_cast<mwIndex>(a);
        mxSetField(rows, i, ARITHMETIC_FIELD_NAMES[ARITHMETIC_NAME], mxCreateString(d.name));
        mxSetField(rows, i, ARITHMETIC_FIELD_NAMES[ARITHMETIC_PARAMETERS_FIELD], parameters);
        mxSetField(rows, i, ARITHMETIC_FIELD_NAMES[ARITHMETIC_PRESETS_FIELD], preset_rows(d.presets));
    }
    return rows;
}

// The query form of a batch entry, NAME_run('layout'): one struct built from the plug-in's
// argument table and the tables the batch entry runs by (gateway/batch_layout.h). Returns
// false, creating nothing, for any other call.
bool answered_layout_query(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[], const BatchSpec& entry)
{
    if (nrhs != 1 || !holds_text(prhs[0], BATCH_LAYOUT_QUERY)) {
        return false;
    }
    if (nlhs > 1) {
        CheckMessage message{};
        std::snprintf(message.text, sizeof message.text, "the query '%s' has one output, got %d", BATCH_LAYOUT_QUERY,
                      nlhs);
        refuse(entry.name, message);
        return true;
    }
    const PluginSpec& plugin = *entry.plugin;
    mxArray* converted = mxCreateLogicalMatrix(1, static_cast<mwSize>(plugin.array_count));
    for (int k = 0; k < plugin.array_count; ++k) {
        mxGetLogicals(converted)[k] = batch_argument_is_converted(entry, k + 1);
    }
    mxArray* values[BATCH_LAYOUT_FIELD_COUNT] = {};
    values[BATCH_LAYOUT_ARGUMENTS] = text_row(
        plugin.array_count, [](const void* p, int k) { return static_cast<const PluginSpec*>(p)->arg_names[k]; },
        &plugin);
    values[BATCH_LAYOUT_CONVERTED] = converted;
    values[BATCH_LAYOUT_STATE_FIELDS] = text_row(
        plugin.layout->state_count,
        [](const void* p, int k) { return layout_state_field_name(*static_cast<const PluginLayout*>(p), k); },
        plugin.layout);
    values[BATCH_LAYOUT_HISTORIES] =
        text_row(BATCH_HISTORY_COUNT, [](const void*, int h) { return BATCH_HISTORY_NAMES[h]; }, nullptr);
    values[BATCH_LAYOUT_CODE_UNIT] = mxCreateDoubleScalar(QUANTIZER_CODE_ONE);
    values[BATCH_LAYOUT_ARITHMETICS] = arithmetic_rows();
    values[BATCH_LAYOUT_LANES] = mxCreateDoubleScalar(LNS_LANES);
    plhs[0] = struct_row(1, BATCH_LAYOUT_FIELD_NAMES);
    for (int f = 0; f < BATCH_LAYOUT_FIELD_COUNT; ++f) {
        mxSetField(plhs[0], 0, BATCH_LAYOUT_FIELD_NAMES[f], values[f]);
    }
    return true;
}

// The form [ok, line, message] = NAME('check_trace', bytes): the file's bytes (whole numbers 0 ..
// 255 in a double array) checked by a replay of every step it holds (gateway/trace_check.h).
constexpr const char* CHECK_TRACE_FORM = "check_trace";
constexpr int CHECK_TRACE_OUTPUTS = 3;

bool is_check_trace_call(int nrhs, const mxArray* prhs[])
{
    return nrhs >= 1 && holds_text(prhs[0], CHECK_TRACE_FORM);
}

// The bytes of argument 2, or a message naming the first element that is not one.
bool read_file_bytes(int nlhs, int nrhs, const mxArray* prhs[], std::vector<unsigned char>& bytes,
                     CheckMessage& message)
{
    if (nrhs != 2 || nlhs > CHECK_TRACE_OUTPUTS) {
        std::snprintf(message.text, sizeof message.text,
                      "'%s' takes one argument after its name, the file's bytes, and gives up to %d outputs "
                      "(ok, line, message); got %d argument(s) and %d output(s)",
                      CHECK_TRACE_FORM, CHECK_TRACE_OUTPUTS, nrhs, nlhs);
        return false;
    }
    const mxArray* a = prhs[1];
    if (!mxIsDouble(a) || mxIsSparse(a) || mxIsComplex(a)) {
        std::snprintf(message.text, sizeof message.text,
                      "argument 2 (the file's bytes) must be a full real double array; read the file with "
                      "fread(fid, Inf, 'uint8') and pass double(bytes)");
        return false;
    }
    const std::int64_t count = element_count(a);
    const double* x = mxGetPr(a);
    bytes.resize(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        if (!(x[i] >= 0 && x[i] <= 255 && x[i] == static_cast<double>(static_cast<int>(x[i])))) {
            std::snprintf(message.text, sizeof message.text,
                          "argument 2 (the file's bytes) must hold whole numbers from 0 to 255; element %lld is %g",
                          static_cast<long long>(i + 1), x[i]);
            return false;
        }
        bytes[static_cast<std::size_t>(i)] = static_cast<unsigned char>(x[i]);
    }
    return true;
}

// Runs the check with no host call while it holds memory; the outputs are made after.
void gateway_check_trace(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[], const BatchSpec& entry)
{
    CheckMessage message{};
    bool accepted = false;
    double line = 0;
    char report[1024] = "";
    bool refused = false;
    try {
        std::vector<unsigned char> bytes;
        refused = !read_file_bytes(nlhs, nrhs, prhs, bytes, message);
        if (!refused) {
            const TraceCheck c = trace_check(entry, bytes.data(), bytes.size());
            accepted = c.ok;
            line = static_cast<double>(c.line);
            std::snprintf(report, sizeof report, "%s", c.message.c_str());
        }
    } catch (const std::exception&) {
        std::snprintf(message.text, sizeof message.text, "the check of the trace found no memory");
        refused = true;
    }
    if (refused) {
        refuse(entry.name, message);
        return;
    }
    const double values[2] = {accepted ? 1.0 : 0.0, line};
    for (int m = 0; m < (nlhs > 0 ? nlhs : 1) && m < 2; ++m) {  // ok as ans when no output is asked for
        plhs[m] = mxCreateDoubleScalar(values[m]);
    }
    if (nlhs >= CHECK_TRACE_OUTPUTS) {
        plhs[CHECK_TRACE_OUTPUTS - 1] = mxCreateString(report);
    }
}

// The many-record form NAME_run(T, S, U, Y, W, options...), told by its cell S
// (gateway/batch_records.h). Each record is checked as the single form checks its call, the
// message prefixed by the record; the options are read once, numbered in this call.
constexpr int RECORDS_INPUTS = 5;  // T, S, U, Y, W
constexpr const char* RECORDS_ARG_NAMES[RECORDS_INPUTS] = {BATCH_SAMPLES_NAME, "S", "U", "Y", "W"};
constexpr int RECORDS_SETS_ARG = 2;
constexpr std::int64_t RECORDS_MAX = std::int64_t{1} << 24;

bool is_records_call(int nrhs, const mxArray* prhs[]) { return nrhs >= RECORDS_SETS_ARG && mxIsCell(prhs[1]); }

// "record r: " before the message of a check.
void name_record(std::int64_t r, CheckMessage& message)
{
    char text[sizeof message.text + 32];
    std::snprintf(text, sizeof text, "record %lld: %s", static_cast<long long>(r + 1), message.text);
    std::memcpy(message.text, text, sizeof message.text - 1);  // cut where the buffer ends
    message.text[sizeof message.text - 1] = '\0';
}

// The samples of record r: element r of T, or its one element for every record.
double record_samples(const mxArray* samples_arg, std::int64_t r)
{
    return mxGetPr(samples_arg)[element_count(samples_arg) == 1 ? 0 : r];
}

// The arguments of record r as the single form takes them: T(r) (a new scalar), the K arrays
// of S{r}, U{r}, Y{r}, W{r}. False, with the message, when S{r} does not hold K arrays.
bool record_arguments(const mxArray* prhs[], std::int64_t r, int arrays, const mxArray** single, CheckMessage& message)
{
    const mxArray* set = mxGetCell(prhs[1], static_cast<mwIndex>(r));
    if (set == nullptr || !mxIsCell(set) || element_count(set) != arrays) {
        std::snprintf(message.text, sizeof message.text,
                      "S{%lld} must be a cell of the %d arrays of the plug-in in its call order (what estim_setup "
                      "returns as c)",
                      static_cast<long long>(r + 1), arrays);
        return false;
    }
    for (int k = 0; k < arrays; ++k) {
        single[k + 1] = mxGetCell(set, static_cast<mwIndex>(k));
    }
    for (int s = 0; s < BATCH_SIGNAL_COUNT; ++s) {
        single[arrays + 1 + s] = mxGetCell(prhs[2 + s], static_cast<mwIndex>(r));
    }
    for (int k = 1; k < arrays + 1 + BATCH_SIGNAL_COUNT; ++k) {
        if (single[k] == nullptr) {
            std::snprintf(message.text, sizeof message.text, "argument %d of the record's call is an unset cell", k + 1);
            return false;
        }
    }
    single[0] = mxCreateDoubleScalar(record_samples(prhs[0], r));
    return true;
}

// The checks of the call as a whole: the cells, T, the options and the outputs.
bool check_records_call(int nlhs, int nrhs, const mxArray* prhs[], const BatchSpec& entry, std::int64_t& records,
                        RunSettings& settings, CheckMessage& message)
{
    if (!check_array_count(*entry.plugin, message)) {
        return false;
    }
    if (nrhs < RECORDS_INPUTS) {
        std::snprintf(message.text, sizeof message.text,
                      "expected %d input arguments (T, S, U, Y, W: the records' samples, array sets and signals) "
                      "and options, got %d",
                      RECORDS_INPUTS, nrhs);
        return false;
    }
    records = element_count(prhs[1]);
    if (records < 1 || records > RECORDS_MAX) {
        std::snprintf(message.text, sizeof message.text,
                      "argument 2 (S) holds %lld records; expected a 1 x R cell of array sets, R from 1 to %lld",
                      static_cast<long long>(records), static_cast<long long>(RECORDS_MAX));
        return false;
    }
    for (int a = 3; a <= RECORDS_INPUTS; ++a) {
        if (!mxIsCell(prhs[a - 1]) || element_count(prhs[a - 1]) != records) {
            std::snprintf(message.text, sizeof message.text,
                          "argument %d (%s) must be a cell of %lld signals, one per record as S holds them", a,
                          RECORDS_ARG_NAMES[a - 1], static_cast<long long>(records));
            return false;
        }
    }
    const std::int64_t t_count = element_count(prhs[0]);
    if (!mxIsDouble(prhs[0]) || mxIsSparse(prhs[0]) || mxIsComplex(prhs[0]) || (t_count != 1 && t_count != records)) {
        std::snprintf(message.text, sizeof message.text,
                      "argument 1 (T) must be a real double of %lld elements, the samples of each record, or one "
                      "for every record",
                      static_cast<long long>(records));
        return false;
    }
    if (!read_batch_options(RECORDS_INPUTS, nrhs, prhs, settings, message)) {
        return false;
    }
    if (settings.trace_step_count > 0) {
        std::snprintf(message.text, sizeof message.text,
                      "the option %s is for one record: write a trace record by record with the single form",
                      BATCH_OPTION_NAMES[BATCH_OPTION_TRACE]);
        return false;
    }
    const int most = 1 + BATCH_HISTORY_COUNT + (settings.monitor ? MONITOR_OUTPUTS : 0);
    if (nlhs > most) {
        std::snprintf(message.text, sizeof message.text,
                      "expected 1 to %d outputs (the array sets, then up to %d histories%s), got %d", most,
                      BATCH_HISTORY_COUNT, settings.monitor ? " and the monitor's tables" : "", nlhs);
        return false;
    }
    return true;
}

// Cell element r of an output cell, as a new array of its own.
mxArray* cell_output(mxArray* cell, std::int64_t r, mxArray* value)
{
    mxSetCell(cell, static_cast<mwIndex>(r), value);
    return value;
}

void gateway_records_run(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[], const BatchSpec& entry)
{
    const int arrays = entry.plugin->array_count;
    std::int64_t records = 0;
    RunSettings settings;
    CheckMessage message{};
    if (!check_records_call(nlhs, nrhs, prhs, entry, records, settings, message)) {
        refuse(entry.name, message);
        return;
    }
    const mxArray* single[GATEWAY_MAX_ARRAYS + 1 + BATCH_SIGNAL_COUNT] = {};
    const double* first[GATEWAY_MAX_ARRAYS] = {};
    for (std::int64_t r = 0; r < records; ++r) {
        std::int64_t samples = 0;
        RunSettings unused;
        single[0] = nullptr;
        bool fits = record_arguments(prhs, r, arrays, single, message) &&
                    check_batch_call(arrays, arrays + 1 + BATCH_SIGNAL_COUNT, single, entry, samples, unused, message);
        const double* data[GATEWAY_MAX_ARRAYS] = {};
        for (int k = 0; fits && k < arrays; ++k) {
            data[k] = mxGetPr(single[k + 1]);
            first[k] = r == 0 ? data[k] : first[k];
        }
        fits = fits && (r == 0 || batch_records_agree(entry, first, data, message));
        if (single[0] != nullptr) {
            mxDestroyArray(const_cast<mxArray*>(single[0]));
        }
        if (!fits) {
            name_record(r, message);
            refuse(entry.name, message);
            return;
        }
    }
    // The outputs, every one made before the run: S2, the histories, the monitor's tables.
    const int outputs = nlhs > 0 ? nlhs : 1;
    for (int m = 0; m < outputs; ++m) {
        plhs[m] = mxCreateCellMatrix(1, static_cast<mwSize>(records));
    }
    for (std::int64_t r = 0; r < records; ++r) {
        const mxArray* set = mxGetCell(prhs[1], static_cast<mwIndex>(r));
        mxArray* set_out = cell_output(plhs[0], r, mxCreateCellMatrix(1, static_cast<mwSize>(arrays)));
        for (int k = 0; k < arrays; ++k) {
            mxSetCell(set_out, static_cast<mwIndex>(k), copy_of(mxGetCell(set, static_cast<mwIndex>(k))));
        }
        const std::int64_t samples = static_cast<std::int64_t>(record_samples(prhs[0], r));
        double* data[GATEWAY_MAX_ARRAYS] = {};
        for (int k = 0; k < arrays; ++k) {
            data[k] = mxGetPr(mxGetCell(set_out, static_cast<mwIndex>(k)));
        }
        const std::int32_t n = batch_state_fields(entry, data).regressor_length;
        for (int h = 0; h < BATCH_HISTORY_COUNT && 1 + h < outputs; ++h) {
            const bool kept = (settings.histories >> h & 1U) != 0;
            cell_output(plhs[1 + h], r,
                        kept ? output_zeros(static_cast<mwSize>(samples), static_cast<mwSize>(batch_history_width(h, n)))
                             : mxCreateDoubleMatrix(0, 0, mxREAL));
        }
        const MonitorShapes shapes = monitor_shapes(samples);
        for (int m = 0; m < MONITOR_OUTPUTS && 1 + BATCH_HISTORY_COUNT + m < outputs; ++m) {
            cell_output(plhs[1 + BATCH_HISTORY_COUNT + m], r, output_zeros(shapes.rows[m], shapes.cols[m]));
        }
    }
    // Record r's pointers, read from the outputs; no host call follows until the run is done.
    const auto record_of = [&](std::int64_t r, double** data, double** histories, MonitorTables& tables) {
        const mxArray* set_out = mxGetCell(plhs[0], static_cast<mwIndex>(r));
        for (int k = 0; k < arrays; ++k) {
            data[k] = mxGetPr(mxGetCell(set_out, static_cast<mwIndex>(k)));
        }
        for (int h = 0; h < BATCH_HISTORY_COUNT; ++h) {
            const bool kept = 1 + h < outputs && (settings.histories >> h & 1U) != 0;
            histories[h] = kept ? mxGetPr(mxGetCell(plhs[1 + h], static_cast<mwIndex>(r))) : nullptr;
        }
        for (int m = 0; m < MONITOR_OUTPUTS; ++m) {
            const bool made = 1 + BATCH_HISTORY_COUNT + m < outputs;
            tables.out[m] = made ? mxGetPr(mxGetCell(plhs[1 + BATCH_HISTORY_COUNT + m], static_cast<mwIndex>(r))) : nullptr;
        }
        const std::int64_t samples = static_cast<std::int64_t>(record_samples(prhs[0], r));
        return BatchSignals{samples, mxGetPr(mxGetCell(prhs[2], static_cast<mwIndex>(r))),
                            mxGetPr(mxGetCell(prhs[3], static_cast<mwIndex>(r))),
                            mxGetPr(mxGetCell(prhs[4], static_cast<mwIndex>(r)))};
    };
    bool enough_memory = true;
    const bool ran = in_run_arithmetic(settings, [&](const AnyArithmetic& ar) {
        if (settings.arithmetic == 0 && !settings.monitor && entry.lanes != nullptr) {
            enough_memory = run_records_in_lanes(entry, records, arrays, record_of);
            return;
        }
        for (std::int64_t r = 0; r < records; ++r) {
            double* data[GATEWAY_MAX_ARRAYS] = {};
            double* histories[BATCH_HISTORY_COUNT] = {};
            MonitorTables tables;
            const BatchSignals signals = record_of(r, data, histories, tables);
            if (settings.monitor) {
                monitored_run(entry, data, signals, histories, ar, tables);
            } else {
                memo_run(entry, data, signals, histories, ar);
            }
        }
    });
    if (!ran) {
        refuse_arithmetic_memory(entry, settings);
    }
    if (!enough_memory) {
        std::snprintf(message.text, sizeof message.text, "the records' words found no memory for %lld records",
                      static_cast<long long>(records));
        refuse(entry.name, message);
    }
}

}  // namespace

void gateway_copy_and_step(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[], const PluginSpec& entry)
{
    // Messages do not repeat the plug-in's name: the host shows it with the error.
    CheckMessage message{};
    if (nlhs != nrhs) {
        raise_as(entry.name, "outputCount", COUNT_MISMATCH);
        return;
    }
    if (!check_array_count(entry, message)) {
        refuse(entry.name, message);
        return;
    }
    if (nrhs < entry.array_count) {
        std::snprintf(message.text, sizeof message.text, "expected %d input arrays, got %d", entry.array_count, nrhs);
        refuse(entry.name, message);
        return;
    }
    CallArrays arrays;
    const CallNames names{entry, 0, nullptr, 0};
    if (!check_classes(names, nrhs, prhs, message) || !gather_and_check(names, prhs, arrays, message)) {
        refuse(entry.name, message);
        return;
    }
    for (int k = 0; k < nrhs; ++k) {
        plhs[k] = copy_of(prhs[k]);
    }
    double* outputs[GATEWAY_MAX_ARRAYS] = {};
    for (int k = 0; k < entry.array_count; ++k) {
        outputs[k] = mxGetPr(plhs[k]);
    }
    entry.step(outputs);
}

void gateway_batch_run(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[], const BatchSpec& entry)
{
    if (is_records_call(nrhs, prhs)) {
        gateway_records_run(nlhs, plhs, nrhs, prhs, entry);
        return;
    }
    if (is_check_trace_call(nrhs, prhs)) {
        gateway_check_trace(nlhs, plhs, nrhs, prhs, entry);
        return;
    }
    if (answered_layout_query(nlhs, plhs, nrhs, prhs, entry)) {
        return;
    }
    CheckMessage message{};
    std::int64_t samples = 0;
    RunSettings settings;
    if (!check_batch_call(nlhs, nrhs, prhs, entry, samples, settings, message)) {
        refuse(entry.name, message);
        return;
    }
    const int arrays = entry.plugin->array_count;
    double* data[GATEWAY_MAX_ARRAYS] = {};
    for (int k = 0; k < arrays; ++k) {
        plhs[k] = copy_of(prhs[k + 1]);
        data[k] = mxGetPr(plhs[k]);
    }
    const std::int32_t n = batch_state_fields(entry, data).regressor_length;
    double* histories[BATCH_HISTORY_COUNT] = {};
    for (int h = 0; h < nlhs - arrays && h < BATCH_HISTORY_COUNT; ++h) {
        if ((settings.histories >> h & 1U) == 0) {
            plhs[arrays + h] = mxCreateDoubleMatrix(0, 0, mxREAL);  // not recorded
            continue;
        }
        plhs[arrays + h] = output_zeros(static_cast<mwSize>(samples), static_cast<mwSize>(batch_history_width(h, n)));
        histories[h] = mxGetPr(plhs[arrays + h]);
    }
    const BatchSignals signals{samples, mxGetPr(prhs[arrays + 1]), mxGetPr(prhs[arrays + 2]),
                               mxGetPr(prhs[arrays + 3])};
    if (settings.trace_step_count > 0) {
        gateway_traced_run(nlhs, plhs, prhs, entry, data, signals, histories, settings);
        return;
    }
    MonitorTables tables;  // created before the arithmetic: no host call follows it
    if (settings.monitor) {
        tables = monitor_outputs(nlhs, plhs, arrays, samples);
    }
    const bool ran = in_run_arithmetic(settings, [&](const AnyArithmetic& ar) {
        if (settings.monitor) {
            monitored_run(entry, data, signals, histories, ar, tables);
            return;
        }
        memo_run(entry, data, signals, histories, ar);
    });
    if (!ran) {
        refuse_arithmetic_memory(entry, settings);
    }
}
