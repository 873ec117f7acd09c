// Whole records in one call: the checks of T and the signals, and the loop of steps.
#include "gateway/batch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "gateway/arguments.h"
#include "gateway/regressor.h"
#include "gateway/step_arrays.h"
#include "lns/lns_convert.h"

namespace {

// The host creates the histories with 32-bit signed dimensions.
constexpr double BATCH_MAX_SAMPLES = 2147483647.0;

// The index order u, y, w (0, 1, 2) is shared by the shapes array, the signal names and the
// positions from ARG_U_NEW on, so one loop variable serves them all. The signal is not
// range-checked; it must be 0 .. 2.
std::int32_t signal_channels(const StateFields& f, int signal) noexcept
{
    const std::int32_t channels[3] = {f.u_channels, f.y_channels, f.w_channels};
    return channels[signal];
}

bool signal_shape_fits(const ArgumentShape& shape, std::int64_t samples, std::int64_t channels) noexcept
{
    // Decided before the general test, so that any shape with a zero dimension passes, such as 0 x
    // 0 or 500 x 0, whatever T is.
    if (channels <= 0) {  // a signal without channels: its line is never pushed
        return shape.rows * shape.cols == 0;
    }
    // The column count stays binding for an empty record: with T = 0 and two channels, 0 x 2 fits
    // and 0 x 0 does not.
    if (shape.rows == samples && shape.cols == channels) {
        return true;
    }
    // With one channel and T = 500, both 500 x 1 and 1 x 500 pass, as the elements lie in the same
    // order either way. With more channels a transposed matrix would mix them up, so it is
    // refused.
    return channels == 1 && shape.rows == 1 && shape.cols == samples;  // a row vector of one channel
}

// An arithmetic of the list whose words a whole record keeps (gateway/step_arrays.h).
template <class A>
constexpr bool keeps_word_arrays = kept_in_record<A>;

}  // namespace

// Elements per step of history h, for a regressor of length n. With n = 8, BATCH_THETA takes 7,
// BATCH_CODES and BATCH_RAW take 8, and the other histories take a single value.
std::int64_t batch_history_width(int h, std::int32_t n) noexcept
{
    switch (h) {
    case BATCH_THETA:
        return n - 1;
    case BATCH_CODES:
    case BATCH_RAW:
        return n;
    default:
        return 1;
    }
}

// On success samples holds T; on refusal it keeps its old value and message says why. The count is
// tested first, so value is not read when the argument is empty.
bool batch_check_samples(const double* value, std::int64_t count, std::int64_t& samples, CheckMessage& message)
{
    const int arg = BATCH_SAMPLES_ARG;
    if (count != 1) {
        std::snprintf(message.text, sizeof message.text,
                      "argument %d (%s) has %lld elements; expected one whole number of samples >= 0", arg,
                      BATCH_SAMPLES_NAME, static_cast<long long>(count));
        return false;
    }
    const double t = value[0];
    // Written as a negated acceptance so that NaN, which fails every comparison, is refused too;
    // 2.5 fails because its floor is 2. The upper bound also keeps the conversion to an integer
    // below within range.
    if (!(t >= 0.0 && t <= BATCH_MAX_SAMPLES && std::floor(t) == t)) {
        std::snprintf(message.text, sizeof message.text,
                      "argument %d (%s) is %.17g; expected a whole number of samples in 0 .. %.0f", arg,
                      BATCH_SAMPLES_NAME, t,
                      BATCH_MAX_SAMPLES);
        return false;
    }
    samples = static_cast<std::int64_t>(t);
    return true;
}

// Takes the shapes in the order u, y, w and stops at the first that does not fit, so message
// describes one argument only. T must have passed batch_check_samples, since it is the row count
// expected here.
bool batch_check_signals(const BatchSpec& entry, const StateFields& f, std::int64_t samples,
                         const ArgumentShape shapes[3], CheckMessage& message)
{
    for (int s = 0; s < 3; ++s) {
        const std::int64_t channels = signal_channels(f, s);
        if (signal_shape_fits(shapes[s], samples, channels)) {
            continue;
        }
        const int arg = batch_signal_arg(entry, s);
        // Two wordings, because a signal without channels has no T x channels shape to ask for:
        // its message points at the StateVector element that sets the channel count to zero or
        // less.
        if (channels <= 0) {
            std::snprintf(message.text, sizeof message.text,
                          "argument %d (%s) is %lld x %lld; expected an empty array: StateVector element %d "
                          "(%s) is %lld",
                          arg, BATCH_SIGNAL_NAMES[s], static_cast<long long>(shapes[s].rows),
                          static_cast<long long>(shapes[s].cols), s, state_field_name(s),
                          static_cast<long long>(channels));
        } else {
            std::snprintf(message.text, sizeof message.text,
                          "argument %d (%s) is %lld x %lld; expected samples by channels, T x %s_channels = "
                          "%lld x %lld",
                          arg, BATCH_SIGNAL_NAMES[s], static_cast<long long>(shapes[s].rows),
                          static_cast<long long>(shapes[s].cols), BATCH_SIGNAL_NAMES[s], static_cast<long long>(samples),
                          static_cast<long long>(channels));
        }
        return false;
    }
    return true;
}

// Complements batch_check_signals: that one checks the record's signals, this one the plug-in's
// own u_new, y_new and w_new, into which each step's sample goes. counts is indexed by the
// plug-in's argument position minus 1.
bool batch_check_new_samples(const BatchSpec& entry, const StateFields& f, std::int64_t samples,
                             const std::int64_t* counts, CheckMessage& message)
{
    if (samples == 0) {
        return true;  // no step, nothing written
    }
    for (int s = 0; s < 3; ++s) {
        const std::int64_t channels = signal_channels(f, s);
        const int k = ARG_U_NEW + s;  // the plug-in's own argument position
        // More elements than channels are accepted; only too few would let a sample run past the
        // end of the array. A channel count of zero or less passes with any array.
        if (counts[k - 1] >= channels) {
            continue;
        }
        // The record call numbers the plug-in's arguments one higher than the plug-in itself does,
        // hence k + 1 in the message while the name is looked up at k - 1.
        std::snprintf(message.text, sizeof message.text,
                      "argument %d (%s) has %lld elements, needs %s_channels = %lld: every step of the record "
                      "puts a sample of %s there",
                      k + 1, entry.plugin->arg_names[k - 1], static_cast<long long>(counts[k - 1]), BATCH_SIGNAL_NAMES[s],
                      static_cast<long long>(channels), BATCH_SIGNAL_NAMES[s]);
        return false;
    }
    return true;
}

// Unpacks the fields from the plug-in's StateVector argument, whose 1-based position the layout
// gives. The array must already be known to hold state_count elements, because nothing here checks
// it.
StateFields batch_state_fields(const BatchSpec& entry, const double* const* data) noexcept
{
    const PluginLayout& layout = *entry.plugin->layout;
    return unpack_state(data[layout.state_arg - 1], layout.state_count);
}

// The sum over all arrays, in elements: arrays of 3, 10 and 45 elements give 58.
std::int64_t batch_memo_capacity(const std::int64_t* counts, int array_count) noexcept
{
    std::int64_t elements = 0;
    for (int k = 0; k < array_count; ++k) {
        elements += counts[k];
    }
    return elements;
}

// Hands out malloc blocks and notes each one in the BatchMemoRoom behind context, which keeps
// ownership until batch_memo_release. The caller must expect null: it comes back when the block
// list is full, the request is not positive, the budget is too small or malloc fails.
double* batch_memo_reserve(void* context, std::int64_t doubles) noexcept
{
    auto& room = *static_cast<BatchMemoRoom*>(context);
    if (room.count >= ConversionMemo::MAX_CALLS || doubles <= 0 || doubles > room.budget) {
        return nullptr;
    }
    auto* block = static_cast<double*>(std::malloc(static_cast<std::size_t>(doubles) * sizeof(double)));
    // Only a block that was really obtained uses up a slot and budget. With a budget of 100
    // doubles, a request for 60 leaves 40; a following request for 50 gets null and the 40 remain
    // available.
    if (block != nullptr) {
        room.blocks[room.count++] = block;
        room.budget -= doubles;
    }
    return block;
}

// Every pointer handed out by batch_memo_reserve from this room is invalid afterwards. Setting
// count to zero makes a second call harmless; the budget is not given back.
void batch_memo_release(BatchMemoRoom& room) noexcept
{
    for (int i = 0; i < room.count; ++i) {
        std::free(room.blocks[i]);
    }
    room.count = 0;
}

namespace {

// The record loop around one step: the samples in before it, the histories out after it.
template <class Step, class WordsIn = LnsArithmetic>
void run_record(const BatchSpec& entry, double* const* data, const BatchSignals& s, double* const* histories,
                Step step, const ResidentWords* words = nullptr, const WordsIn& words_in = {}) noexcept
{
    BatchRecorder<WordsIn> recorder(entry, data, s, histories, words, words_in);
    for (std::int64_t t = 0; t < s.samples; ++t) {
        // The order matters: the step reads the samples put in for t, and its results must be
        // recorded before the next step overwrites them. A record of zero samples runs no step at
        // all.
        recorder.put_samples(t);
        step();
        recorder.record(t);
    }
}

// A whole record with the word arrays kept as words of its arithmetic, in room from the memo;
// false when the memo has no room for them or the arithmetic keeps no words.
bool run_record_on_words(const BatchSpec& entry, double* const* data, const BatchSignals& s,
                         double* const* histories, ConversionMemo& memo, const AnyArithmetic& arithmetic) noexcept
{
    // Both refusals come before any room is taken from the memo, so the caller's fallback finds
    // the memo as it was.
    if (!ARITHMETIC_KEEPS_WORDS[arithmetic.index()]) {
        return false;
    }
    const ResidentSteps* steps = entry.steps->resident;
    if (steps == nullptr) {
        return false;
    }
    const std::int64_t count = steps->words_needed(data);
    // Room is counted in doubles, two words to each and rounded up: 7 words take 4 doubles. This
    // holds only while an LnsWord is no larger than half a double.
    double* room = conversion_memo_take(memo, (count + 1) / 2);
    if (room == nullptr) {
        return false;
    }
    // Creates the word objects inside the memo's room without allocating. The memo's owner frees
    // that memory, so there is no matching delete. The words get their starting values from the
    // start call below.
    LnsWord* kept = ::new (static_cast<void*>(room)) LnsWord[static_cast<std::size_t>(count)];
    ResidentWords words;
    steps->start(words, kept, data);
    // The arithmetic is resolved once, outside the loop, so that the recorder is built for its
    // concrete type. The recorder also gets the words, because during the record the current
    // values live there and not in the arrays of data.
    std::visit(
        [&](const auto& a) {
            // Keeps the loop from being compiled for arithmetics that hold no words.
            // ARITHMETIC_KEEPS_WORDS has to agree with this test: if it let such an arithmetic
            // through, start and finish would run with no step between them.
            if constexpr (keeps_word_arrays<std::decay_t<decltype(a)>>) {
                run_record(entry, data, s, histories, [&] { steps->step(words, arithmetic, data); }, &words, a);
            }
        },
        arithmetic);
    // Must follow the last step: it takes the kept words back to the arrays in data, which the
    // caller reads after the record.
    steps->finish(words, arithmetic, data);
    return true;
}

}  // namespace

// Runs the record in the quickest form available: on kept words if the memo has room and the
// plug-in and arithmetic support it, otherwise step by step with the memo, or without one when
// memo is null. data carries the state in and out in each case.
void batch_run(const BatchSpec& entry, double* const* data, const BatchSignals& s, double* const* histories,
               ConversionMemo* memo, const AnyArithmetic& arithmetic) noexcept
{
    const EstimatorSteps& steps = *entry.steps;
    // The memo gives the room of the kept words; its conversions serve the plug-in's own lns.
    if (memo != nullptr) {
        // A false result comes before start has touched anything, so the loop below can run the
        // whole record from its first sample.
        if (run_record_on_words(entry, data, s, histories, *memo, arithmetic)) {
            return;
        }
        run_record(entry, data, s, histories, [&] {
            // Has to be called ahead of each step, so that the memo knows where one step's
            // conversions end and the next one's begin.
            conversion_memo_next_step(*memo);
            steps.step(arithmetic, {}, data, memo);
        });
    } else {
        run_record(entry, data, s, histories, [&] { steps.step(arithmetic, {}, data, nullptr); });
    }
}

// The same record loop with a step supplied by the caller, which receives context unchanged and
// the 0-based sample index. run_record calls the step exactly once per sample, so t here keeps
// pace with the loop's own index.
void batch_run_each(const BatchSpec& entry, double* const* data, const BatchSignals& s, double* const* histories,
                    BatchStep step, void* context) noexcept
{
    std::int64_t t = 0;
    run_record(entry, data, s, histories, [&] { step(context, t++); });
}

namespace {

// "'a', 'b' or 'c'": the names a message offers.
void list_names(const char* const* names, int count, char* out, std::size_t size) noexcept
{
    // snprintf returns the length it wanted, not the length it wrote, so used can pass size when
    // the text is cut; the loop condition then stops before size - used wraps around. size must be
    // at least 1 for the terminator.
    std::size_t used = 0;
    out[0] = '\0';
    for (int i = 0; i < count && used < size; ++i) {
        // Nothing before the first name, " or " before the last, a comma before the others. Two
        // names give 'a' or 'b', and a single one stands alone.
        const char* joint = i == 0 ? "" : i + 1 == count ? " or " : ", ";
        const int wrote = std::snprintf(out + used, size - used, "%s'%s'", joint, names[i]);
        used += wrote > 0 ? static_cast<std::size_t>(wrote) : 0;
    }
}

// The index of text among names, or -1 (also for a null text).
int find_name(const char* text, const char* const* names, int count) noexcept
{
    for (int i = 0; i < count && text != nullptr; ++i) {
        if (std::strcmp(text, names[i]) == 0) {
            return i;
        }
    }
    return -1;
}

// The value of an option given as one number, or -1 for anything else (no option takes -1).
double option_scalar(const OptionArgument& value) noexcept
{
    return value.value != nullptr && value.count == 1 ? value.value[0] : -1.0;
}

bool is_parameter_option(int option) noexcept
{
    // The parameter options form one unbroken run of indices, so option -
    // BATCH_OPTION_FIRST_PARAMETER is the index of the parameter's name.
    return option >= BATCH_OPTION_FIRST_PARAMETER && option < BATCH_OPTION_FIRST_PARAMETER + ARITHMETIC_PARAMETER_NAME_COUNT;
}

// The values together, as the arithmetic's constructor checks them (a bound that one parameter
// sets on another: fixed's fraction_bits below its word_bits), refused naming the argument of the
// parameter the constructor names, or of the arithmetic. Made only to be checked: an arithmetic
// whose tables cost memory has no bound between its parameters, so it makes none here.
bool arithmetic_settings_fit(const RunSettings& settings, const int* given, CheckMessage& message) noexcept
{
    // With fewer than two parameters none can bound another, and read_parameter has already
    // checked each value against its own range.
    if (ARITHMETIC_OWN_PARAMETERS[static_cast<std::size_t>(settings.arithmetic)] < 2) {
        return true;
    }
    try {
        (void)make_arithmetic(settings.arithmetic, settings.parameters);
    } catch (const std::invalid_argument& refusal) {
        // Starts at the arithmetic's argument, which the message names if no given parameter is
        // recognised in the refusal.
        int arg = settings.arithmetic_arg;
        for (int n = 0; n < ARITHMETIC_PARAMETER_NAME_COUNT; ++n) {
            const int option = BATCH_OPTION_FIRST_PARAMETER + n;
            const std::string_view said = refusal.what();
            const std::string_view named = BATCH_OPTION_NAMES[option];
            // Relies on the wording of the constructor's message: for fraction_bits it looks for
            // ": fraction_bits is". The colon and the "is" keep a name from matching inside a
            // longer one. given holds the position of the option's name, so its value is one
            // further.
            if (given[option] > 0 && said.find(std::string(": ").append(named).append(" is")) != std::string_view::npos) {
                arg = given[option] + 1;
            }
        }
        std::snprintf(message.text, sizeof message.text, "argument %d: %s", arg, refusal.what());
        return false;
    } catch (const std::exception&) {
        return true;  // no memory: the run says so when it makes the arithmetic
    }
    return true;
}

// One or more whole numbers from 1 up, increasing: the steps of a trace.
bool trace_steps_fit(const OptionArgument& value) noexcept
{
    if (value.value == nullptr || value.count < 1) {
        return false;
    }
    // Starting from 0 makes one comparison do two jobs: the first step must be at least 1, and
    // each later one must exceed the step before it. So 3, 7, 9 passes and 3, 7, 7 does not. T is
    // not known here, so steps beyond the record are not refused.
    double last = 0.0;
    for (std::int64_t i = 0; i < value.count; ++i) {
        const double t = value.value[i];
        if (!(t > last && t <= BATCH_MAX_SAMPLES && std::floor(t) == t)) {
            return false;
        }
        last = t;
    }
    return true;
}

// One or more whole numbers 1 .. BATCH_HISTORY_COUNT: the histories to record, as bits.
bool read_history_numbers(const OptionArgument& value, unsigned& histories) noexcept
{
    if (value.value == nullptr || value.count < 1) {
        return false;
    }
    // Collected apart from the result, so that a bad number late in the list leaves histories
    // untouched.
    unsigned bits = 0;
    for (std::int64_t i = 0; i < value.count; ++i) {
        const double h = value.value[i];
        if (!(h >= 1.0 && h <= static_cast<double>(BATCH_HISTORY_COUNT) && std::floor(h) == h)) {
            return false;
        }
        // Number h sets bit h - 1: the numbers 1 and 3 give binary 101, which is 5. Order does not
        // matter, and a repeated number sets the same bit again.
        bits |= 1U << (static_cast<int>(h) - 1);
    }
    histories = bits;
    return true;
}

// The reading of one option's value into the settings; on refusal, what was expected.
using OptionRead = bool (*)(const OptionArgument& value, int option, RunSettings& settings, char* expected,
                            std::size_t size) noexcept;

// The length of the longest preset list, worked out while compiling; it sizes the name array in
// read_arithmetic. It starts at 1 so that the array has an element even if no family lists a
// preset.
constexpr std::size_t MOST_PRESETS = [] {
    std::size_t most = 1;
    for (const BatchPresets& family : BATCH_PRESETS) {
        most = std::max(most, family.presets.size());
    }
    return most;
}();

// The preset of BATCH_PRESETS named text: its family and its values, or null.
struct PresetFound {
    // Both pointers are set or both are null, so testing either is enough. They point into
    // BATCH_PRESETS and are not owned.
    const BatchPresets* family;
    const ArithmeticPreset* preset;
};
PresetFound find_preset(const char* text) noexcept
{
    for (const BatchPresets& family : BATCH_PRESETS) {
        for (const ArithmeticPreset& p : family.presets) {
            if (text != nullptr && std::strcmp(text, p.name) == 0) {
                return {&family, &p};
            }
        }
    }
    return {nullptr, nullptr};
}

// Accepts the name of an arithmetic or of a preset, which stands for its family's arithmetic. Only
// the arithmetic's index is stored here; the preset's values wait for preset_applied, because an
// option that conflicts with them may still follow.
bool read_arithmetic(const OptionArgument& value, int, RunSettings& settings, char* expected, std::size_t size) noexcept
{
    const PresetFound preset = find_preset(value.text);
    const int found = find_name(preset.family != nullptr ? preset.family->arithmetic : value.text,
                                ARITHMETIC_NAMES.data(), ARITHMETIC_COUNT);
    if (found < 0) {
        list_names(ARITHMETIC_NAMES.data(), ARITHMETIC_COUNT, expected, size);
        for (const BatchPresets& family : BATCH_PRESETS) {
            const char* names[MOST_PRESETS] = {};
            int count = 0;
            for (const ArithmeticPreset& p : family.presets) {
                names[count++] = p.name;
            }
            std::size_t used = std::strlen(expected);
            const int wrote = std::snprintf(expected + used, size - used, ", or a preset of '%s': ", family.arithmetic);
            used += wrote > 0 ? static_cast<std::size_t>(wrote) : 0;
            // If the text before was cut, used can exceed the buffer. The clamp then points at the
            // last byte and leaves a size of 1: with size 192 and used 200, list_names gets offset
            // 191 and writes only a terminator.
            list_names(names, count, expected + std::min(used, size - 1), size - std::min(used, size - 1));
        }
        return false;
    }
    settings.arithmetic = found;
    return true;
}

// The values of the preset named by the arithmetic's option, if it names one, into the settings;
// refused where the call sets one of them by its own option as well.
bool preset_applied(const OptionArgument* arithmetic, int arithmetic_arg, const int* given, RunSettings& settings,
                    CheckMessage& message) noexcept
{
    // Runs after all the options have been read, so a conflicting option is found whether it
    // stands before or after the arithmetic. No arithmetic option, or one that names no preset, is
    // success with nothing changed.
    const PresetFound found = find_preset(arithmetic != nullptr ? arithmetic->text : nullptr);
    if (found.preset == nullptr) {
        return true;
    }
    const std::array<int, 2> values = batch_preset_values(*found.preset);
    // values runs parallel to the family's sets, so a family can set at most two parameters. Each
    // name in sets must be both an option name and a parameter of the family's arithmetic, since
    // the indices found for it are used without a test.
    for (std::size_t k = 0; k < found.family->sets.size(); ++k) {
        const char* name = found.family->sets[k];
        const int option = find_name(name, BATCH_OPTION_NAMES.data(), BATCH_OPTION_COUNT);
        // Giving the option at all is a conflict, even with the very value that the preset sets.
        if (given[option] > 0) {
            std::snprintf(message.text, sizeof message.text,
                          "argument %d (%s) cannot change the preset '%s' (argument %d), which sets it to %d; "
                          "give the arithmetic '%s' to choose it",
                          given[option], name, found.preset->name, arithmetic_arg, values[k], found.family->arithmetic);
            return false;
        }
        const int p = arithmetic_parameter_named(settings.arithmetic, name);
        settings.parameters[static_cast<std::size_t>(p)] = values[k];
    }
    return true;
}

// The value of the listed parameter p, checked by its kind.
bool read_parameter(const OptionArgument& value, std::size_t p, RunSettings& settings, char* expected,
                    std::size_t size) noexcept
{
    const ArithmeticParameter& parameter = ARITHMETIC_PARAMETERS[p].parameter;
    const double f = option_scalar(value);
    if (parameter.kind == SettingKind::choice) {
        const int found = find_name(value.text, parameter.choices.data(), static_cast<int>(parameter.choices.size()));
        // A choice may be given by name or by its number counted from 1, but is stored counted
        // from 0: the second name and the number 2 both store 1. A value that is not a single
        // number arrives as -1 and fails the range.
        if (found >= 0 || (f >= 1 && f <= parameter.max + 1 && f == std::floor(f))) {
            settings.parameters[p] = found >= 0 ? found : static_cast<int>(f) - 1;
            return true;
        }
        list_names(parameter.choices.data(), static_cast<int>(parameter.choices.size()), expected, size);
        const std::size_t used = std::strlen(expected);
        std::snprintf(expected + used, size - used, " (or its number, 1 to %d)", parameter.max + 1);
        return false;
    }
    // Negated so that NaN is refused as well. The -1 that option_scalar returns for a text or an
    // array is refused here as long as the parameter's min is 0 or more.
    if (!(f >= parameter.min && f <= parameter.max && f == std::floor(f))) {
        if (parameter.kind == SettingKind::logical) {
            std::snprintf(expected, size, "true or false (or 1 or 0)");
        } else {
            std::snprintf(expected, size, "one whole number from %d to %d", parameter.min, parameter.max);
        }
        return false;
    }
    settings.parameters[p] = static_cast<int>(f);
    return true;
}

// The arithmetics that have a parameter of that name, for a message.
void list_owners(const char* name, char* out, std::size_t size) noexcept
{
    const char* owners[ARITHMETIC_COUNT] = {};
    int count = 0;
    for (int i = 0; i < ARITHMETIC_COUNT; ++i) {
        if (arithmetic_parameter_named(i, name) >= 0) {
            owners[count++] = ARITHMETIC_NAMES[static_cast<std::size_t>(i)];
        }
    }
    list_names(owners, count, out, size);
}

bool read_monitor(const OptionArgument& value, int, RunSettings& settings, char* expected, std::size_t size) noexcept
{
    // A text or an array becomes -1, which is neither 0 nor 1, so it gets the same refusal as a
    // wrong number.
    const double m = option_scalar(value);
    if (m != 0.0 && m != 1.0) {
        std::snprintf(expected, size, "true or false (or 1 or 0)");
        return false;
    }
    settings.monitor = m == 1.0;
    return true;
}

bool read_trace(const OptionArgument& value, int, RunSettings& settings, char* expected, std::size_t size) noexcept
{
    if (!trace_steps_fit(value)) {
        std::snprintf(expected, size,
                      "the steps to trace: one or more whole numbers from 1 up, in increasing order");
        return false;
    }
    // Keeps the caller's pointer and makes no copy, so the option's array must stay alive and
    // unchanged for as long as the settings are used.
    settings.trace_steps = value.value;
    settings.trace_step_count = value.count;
    return true;
}

bool read_histories(const OptionArgument& value, int, RunSettings& settings, char* expected, std::size_t size) noexcept
{
    if (!read_history_numbers(value, settings.histories)) {
        std::snprintf(expected, size,
                      "the histories to record: one or more whole numbers from 1 to %d, in the order of the "
                      "outputs after the arrays",
                      BATCH_HISTORY_COUNT);
        return false;
    }
    return true;
}

// The reader of each option, in BATCH_OPTION_NAMES order.
constexpr std::array<OptionRead, BATCH_OPTION_COUNT> OPTION_READERS = [] {
    // Starts with null readers, and those of the parameter options stay null: batch_read_options
    // sets these options aside and never calls a reader for them. A new option that is not a
    // parameter needs its entry here, or the call goes through a null pointer.
    std::array<OptionRead, BATCH_OPTION_COUNT> readers{};
    readers[BATCH_OPTION_ARITHMETIC] = read_arithmetic;  // the parameters' values are read once it is known
    readers[BATCH_OPTION_MONITOR] = read_monitor;
    readers[BATCH_OPTION_TRACE] = read_trace;
    readers[BATCH_OPTION_HISTORIES] = read_histories;
    return readers;
}();

}  // namespace

// Reads name and value pairs in two passes: first the options that stand alone, then the preset
// and the parameters, whose meaning depends on the arithmetic. Checks between settings come last.
// settings must hold the defaults on entry, since options not given leave them as they are, and
// after a refusal it may be partly changed.
bool batch_read_options(const OptionArgument* options, int count, int first_arg, RunSettings& settings,
                        CheckMessage& message)
{
    char expected[192];
    int given[BATCH_OPTION_COUNT] = {};  // where each option's name was given last, 0: not given
    // Values of parameter options, held until the arithmetic is settled; this lets a parameter
    // stand before the arithmetic in the call. The size is at least 1 because an array cannot have
    // none.
    const OptionArgument* pending[ARITHMETIC_PARAMETER_NAME_COUNT == 0 ? 1 : ARITHMETIC_PARAMETER_NAME_COUNT] = {};
    for (int k = 0; k < count; k += 2) {
        const int option = find_name(options[k].text, BATCH_OPTION_NAMES.data(), BATCH_OPTION_COUNT);
        if (option < 0) {
            list_names(BATCH_OPTION_NAMES.data(), BATCH_OPTION_COUNT, expected, sizeof expected);
            std::snprintf(message.text, sizeof message.text, "argument %d (option name) must be %s", first_arg + k,
                          expected);
            return false;
        }
        if (k + 1 >= count) {
            std::snprintf(message.text, sizeof message.text, "argument %d (%s) has no value after it", first_arg + k,
                          BATCH_OPTION_NAMES[option]);
            return false;
        }
        // An option given twice takes its last value: the pointer here, the setting written by a
        // reader and the position in given are all simply replaced.
        if (is_parameter_option(option)) {
            pending[option - BATCH_OPTION_FIRST_PARAMETER] = &options[k + 1];
        } else if (!OPTION_READERS[option](options[k + 1], option, settings, expected, sizeof expected)) {
            std::snprintf(message.text, sizeof message.text, "argument %d (the value of %s) must be %s",
                          first_arg + k + 1, BATCH_OPTION_NAMES[option], expected);
            return false;
        }
        given[option] = first_arg + k;
    }
    if (given[BATCH_OPTION_ARITHMETIC] > 0) {
        settings.arithmetic_arg = given[BATCH_OPTION_ARITHMETIC] + 1;
        // given holds first_arg + k, so subtracting first_arg and adding 1 yields the index of the
        // value. With first_arg 20 and the name at k = 2, given is 22, the value is options[3] and
        // its argument number is 23.
        if (!preset_applied(&options[given[BATCH_OPTION_ARITHMETIC] - first_arg + 1], settings.arithmetic_arg, given,
                            settings, message)) {
            return false;
        }
    }
    for (int n = 0; n < ARITHMETIC_PARAMETER_NAME_COUNT; ++n) {
        const int option = BATCH_OPTION_FIRST_PARAMETER + n;
        const int arg = given[option];
        if (arg == 0) {
            continue;
        }
        // The same parameter name can belong to several arithmetics, each with its own entry, so
        // the lookup needs the arithmetic as well as the name. A negative result means the chosen
        // arithmetic has no such parameter, and the message lists those that do.
        const int p = arithmetic_parameter_named(settings.arithmetic, BATCH_OPTION_NAMES[option]);
        if (p < 0) {
            list_owners(BATCH_OPTION_NAMES[option], expected, sizeof expected);
            std::snprintf(message.text, sizeof message.text, "argument %d (%s) applies to the arithmetic %s only; the run is in '%s'",
                          arg, BATCH_OPTION_NAMES[option], expected, ARITHMETIC_NAMES[settings.arithmetic]);
            return false;
        }
        if (!read_parameter(*pending[n], static_cast<std::size_t>(p), settings, expected, sizeof expected)) {
            std::snprintf(message.text, sizeof message.text, "argument %d (the value of %s) must be %s", arg + 1,
                          BATCH_OPTION_NAMES[option], expected);
            return false;
        }
    }
    // Only now are all the parameters in place, from defaults, preset and options, so bounds
    // between them can be tested.
    if (!arithmetic_settings_fit(settings, given, message)) {
        return false;
    }
    const int monitor_arg = given[BATCH_OPTION_MONITOR], trace_arg = given[BATCH_OPTION_TRACE];
    // Tests the resulting settings and not just the options' presence, so a trace together with a
    // monitor set to false is accepted. The message names the two in call order: with monitor at
    // 20 and trace at 22, monitor comes first.
    if (settings.trace_step_count > 0 && settings.monitor) {
        std::snprintf(message.text, sizeof message.text,
                      "argument %d (%s) and argument %d (%s) are separate runs; ask for one of them",
                      std::min(monitor_arg, trace_arg), BATCH_OPTION_NAMES[monitor_arg < trace_arg ? BATCH_OPTION_MONITOR : BATCH_OPTION_TRACE],
                      std::max(monitor_arg, trace_arg), BATCH_OPTION_NAMES[monitor_arg < trace_arg ? BATCH_OPTION_TRACE : BATCH_OPTION_MONITOR]);
        return false;
    }
    return true;
}
