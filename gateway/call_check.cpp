// Checks of a call against the ranges in which the common step stays inside its arrays.
#include "gateway/call_check.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "gateway/regressor.h"

namespace {

// One delay line as the checks see it: its fields and the StateVector elements they come from.
struct LineFields {
    const char* line;
    int line_arg;
    std::int32_t channels, length, position;
    int channels_element, length_element, position_element;
};

const char* field_name(int k) noexcept
{
    const char* name = state_field_name(k);
    return name != nullptr ? name : "estimator field";
}

bool in_int32_range(double v) noexcept
{
    return v > -2147483649.0 && v < 2147483648.0;  // false for a NaN
}

bool fail_field(const CallCheckContext& c, int state_arg, int k, std::int32_t value, const char* what)
{
    return check_fail(c, state_arg, "element %d (%s) = %ld %s", k, field_name(k), static_cast<long>(value), what);
}

// The elements an argument must hold because of one field.
bool check_field_elements(const CallCheckContext& c, int arg, std::int64_t needed, const char* need_name, int k)
{
    if (c.counts[arg - 1] >= needed) {
        return true;
    }
    return check_fail(c, arg, "has %lld elements, needs %s = %lld (StateVector element %d)",
                      static_cast<long long>(c.counts[arg - 1]), need_name, static_cast<long long>(needed), k);
}

// length a multiple of channels and position a whole block inside the buffer, for a line in use.
bool check_line_shape(const CallCheckContext& c, int state_arg, const LineFields& l)
{
    if (l.length <= 0) {
        return true;  // never pushed; its groups are checked to have no blocks
    }
    const std::int64_t length = l.length;
    const std::int64_t channels = l.channels;
    if (channels == 0 || length % channels != 0) {
        return check_fail(c, state_arg, "element %d (%s) = %lld is not a multiple of element %d (%s) = %lld (line %s, argument %d)",
                          l.length_element, field_name(l.length_element), static_cast<long long>(length),
                          l.channels_element, field_name(l.channels_element), static_cast<long long>(channels),
                          l.line, l.line_arg + c.message->argument_offset);
    }
    const std::int64_t position = l.position;
    if (position < 0 || position > length - channels || position % channels != 0) {
        return check_fail(c, state_arg, "element %d (%s) = %lld is not a multiple of %s = %lld in 0 .. %lld (line %s, argument %d)",
                          l.position_element, field_name(l.position_element), static_cast<long long>(position),
                          field_name(l.channels_element), static_cast<long long>(channels),
                          static_cast<long long>(length - channels), l.line, l.line_arg + c.message->argument_offset);
    }
    return true;
}

// A group in use reads `blocks` blocks of its line's channels (skipped ones included): all must fit.
bool check_line_lags(const CallCheckContext& c, int state_arg, const LineFields& l, int lags_element,
                     std::int32_t lags, bool used, std::int64_t blocks, const char* blocks_text)
{
    if (!used) {
        return true;
    }
    const std::int64_t needed = blocks * l.channels;  // a negative dead time may leave it <= 0
    if (l.length > 0 && needed <= l.length) {
        return true;
    }
    return check_fail(c, state_arg, "element %d (%s) = %ld needs %s = %lld elements of %s, but element %d (%s) = %ld",
                      lags_element, field_name(lags_element), static_cast<long>(lags), blocks_text,
                      static_cast<long long>(needed), l.line, l.length_element, field_name(l.length_element),
                      static_cast<long>(l.length));
}

// A line in use (pushed, or gathered by a group) needs at least one channel; one that is neither
// is never touched, whatever its channel count.
bool check_line_channels(const CallCheckContext& c, int state_arg, const LineFields& l, std::int32_t lags)
{
    if (l.channels >= 1 || (l.length <= 0 && lags <= 0)) {
        return true;
    }
    if (l.channels < 0) {
        return fail_field(c, state_arg, l.channels_element, l.channels, "is negative");
    }
    return true;  // zero channels on a line in use: the shape check names the length it cannot divide
}

// The first input block read starts (u_delay + 1) * u_channels elements after the write
// position that the push of this step leaves. That position visits every block of the line in
// turn, down to the first, so a dead time below -1 would read in front of u_line at some step
// of any record, even where it does not at this one: it is refused whatever the position.
bool check_input_start(const CallCheckContext& c, int state_arg, const StateFields& f)
{
    if (f.u_lags <= 0 || f.u_length <= 0 || f.u_delay >= -1) {
        return true;
    }
    const std::int64_t before = -(static_cast<std::int64_t>(f.u_delay) + 1) * f.u_channels;
    return check_fail(c, state_arg,
                      "element %d (u_delay) = %ld puts the first input block %lld elements before the write "
                      "position, which reaches the start of u_line (argument %d) once in every u_length / "
                      "u_channels steps; the dead time must be at least -1",
                      STATE_U_DELAY, static_cast<long>(f.u_delay), static_cast<long long>(before),
                      ARG_U_LINE + c.message->argument_offset);
}

bool check_lines(const CallCheckContext& c, int s, const StateFields& f)
{
    const LineFields u{"u_line", ARG_U_LINE, f.u_channels, f.u_length, f.u_position, STATE_U_CHANNELS, STATE_U_LENGTH, STATE_U_POSITION};
    const LineFields y{"y_line", ARG_Y_LINE, f.y_channels, f.y_length, f.y_position, STATE_Y_CHANNELS, STATE_Y_LENGTH, STATE_Y_POSITION};
    const LineFields w{"w_line", ARG_W_LINE, f.w_channels, f.w_length, f.w_position, STATE_W_CHANNELS, STATE_W_LENGTH, STATE_W_POSITION};
    const LineFields e{"e_line", ARG_E_LINE, f.y_channels, f.e_length, f.e_position, STATE_Y_CHANNELS, STATE_E_LENGTH, STATE_E_POSITION};
    if (!check_line_channels(c, s, u, f.u_lags) || !check_line_channels(c, s, w, f.w_lags)) {
        return false;
    }
    if (!check_line_shape(c, s, u) || !check_line_shape(c, s, y) || !check_line_shape(c, s, w) ||
        !check_line_shape(c, s, e)) {
        return false;
    }
    const std::int64_t u_blocks = static_cast<std::int64_t>(f.u_delay) + f.u_lags;
    const std::int64_t y_blocks = static_cast<std::int64_t>(f.y_lags) + 1;
    // The current output block is always gathered, so y_line is in use even without y lags.
    return check_line_lags(c, s, u, STATE_U_LAGS, f.u_lags, f.u_lags > 0, u_blocks, "(u_delay + u_lags) * u_channels") &&
           check_input_start(c, s, f) &&
           check_line_lags(c, s, y, STATE_Y_LAGS, f.y_lags, true, y_blocks, "(1 + y_lags) * y_channels") &&
           check_line_lags(c, s, w, STATE_W_LAGS, f.w_lags, f.w_lags > 0, f.w_lags, "w_lags * w_channels") &&
           check_line_lags(c, s, e, STATE_E_LAGS, f.e_lags, f.e_lags > 0, f.e_lags, "e_lags * y_channels");
}

bool check_regressor_length(const CallCheckContext& c, int s, const StateFields& f)
{
    const std::int64_t extent = regressor_extent(f);
    if (f.regressor_length >= extent) {
        return true;
    }
    return check_fail(c, s, "element %d (regressor_length) = %ld is smaller than the %lld entries the %s layout writes",
                      STATE_REGRESSOR_LENGTH, static_cast<long>(f.regressor_length), static_cast<long long>(extent),
                      f.interleave != 0 ? "interleaved" : "grouped");
}

// Samples and differencing memory of one line: read only when the line is pushed.
bool check_samples(const CallCheckContext& c, std::int32_t length, std::int32_t channels, std::int32_t difference,
                   int new_arg, int prev_arg, const char* channels_name, int channels_element)
{
    if (length <= 0) {
        return true;
    }
    if (new_arg > 0 && !check_field_elements(c, new_arg, channels, channels_name, channels_element)) {
        return false;
    }
    return difference == 0 || check_field_elements(c, prev_arg, channels, channels_name, channels_element);
}

// RegressorWork: work_blocks blocks of regressor_length. The message is formatted only on failure.
bool check_work_elements(const CallCheckContext& c, const StateFields& f, const PluginLayout& layout)
{
    const std::int64_t work = static_cast<std::int64_t>(layout.work_blocks) * f.regressor_length;
    const std::int64_t count = c.counts[layout.work_arg - 1];
    if (count >= work) {
        return true;
    }
    return check_fail(c, layout.work_arg, "has %lld elements, needs %d * regressor_length = %lld (StateVector element %d)",
                      static_cast<long long>(count), layout.work_blocks, static_cast<long long>(work), STATE_REGRESSOR_LENGTH);
}

bool check_array_sizes(const CallCheckContext& c, const StateFields& f, const PluginLayout& layout)
{
    return check_samples(c, f.u_length, f.u_channels, f.u_difference, ARG_U_NEW, ARG_U_PREV, "u_channels", STATE_U_CHANNELS) &&
           check_samples(c, f.y_length, f.y_channels, f.y_difference, ARG_Y_NEW, ARG_Y_PREV, "y_channels", STATE_Y_CHANNELS) &&
           check_samples(c, f.w_length, f.w_channels, f.w_difference, ARG_W_NEW, ARG_W_PREV, "w_channels", STATE_W_CHANNELS) &&
           check_samples(c, f.e_length, f.y_channels, f.e_difference, layout.residual_arg, ARG_E_PREV, "y_channels",
                         STATE_Y_CHANNELS) &&
           check_field_elements(c, ARG_U_LINE, f.u_length, "u_length", STATE_U_LENGTH) &&
           check_field_elements(c, ARG_Y_LINE, f.y_length, "y_length", STATE_Y_LENGTH) &&
           check_field_elements(c, ARG_W_LINE, f.w_length, "w_length", STATE_W_LENGTH) &&
           check_field_elements(c, ARG_E_LINE, f.e_length, "e_length", STATE_E_LENGTH) &&
           check_work_elements(c, f, layout);
}

}  // namespace

bool check_fail(const CallCheckContext& c, int arg, const char* format, ...)
{
    char* const text = c.message->text;
    const std::size_t size = sizeof c.message->text;
    const int head = std::snprintf(text, size, "argument %d (%s) ", arg + c.message->argument_offset,
                                   c.arg_names[arg - 1]);
    if (head >= 0 && static_cast<std::size_t>(head) < size) {
        std::va_list args;
        va_start(args, format);
        std::vsnprintf(text + head, size - static_cast<std::size_t>(head), format, args);
        va_end(args);
    }
    return false;
}

bool check_elements(const CallCheckContext& c, int arg, std::int64_t needed, const char* why)
{
    if (c.counts[arg - 1] >= needed) {
        return true;
    }
    return check_fail(c, arg, "has %lld elements, needs %s = %lld", static_cast<long long>(c.counts[arg - 1]), why,
                      static_cast<long long>(needed));
}

bool check_state_vector(const CallCheckContext& c, int state_arg, int count, StateFields& f,
                        const char* const* estimator_names)
{
    const auto name = [estimator_names](int k) {
        return k >= STATE_COMMON_FIELDS && estimator_names != nullptr ? estimator_names[k - STATE_COMMON_FIELDS]
                                                                      : field_name(k);
    };
    if (c.counts[state_arg - 1] < count) {
        return check_fail(c, state_arg, "has %lld elements, needs %d", static_cast<long long>(c.counts[state_arg - 1]),
                          count);
    }
    const double* v = c.data[state_arg - 1];
    for (int k = 0; k < count; ++k) {
        if (std::isnan(v[k])) {
            return check_fail(c, state_arg, "element %d (%s) is NaN, needs an integer in the 32-bit range", k,
                              name(k));
        }
        if (!in_int32_range(v[k])) {
            return check_fail(c, state_arg, "element %d (%s) = %.17g is outside the 32-bit integer range", k,
                              name(k), v[k]);
        }
    }
    f = unpack_state(v, count);
    return true;
}

bool check_common_fields(const CallCheckContext& c, const StateFields& f, const PluginLayout& layout)
{
    const int s = layout.state_arg;
    if (f.y_channels < 1) {
        return fail_field(c, s, STATE_Y_CHANNELS, f.y_channels, "is less than 1");
    }
    if (f.regressor_length < 0) {
        return fail_field(c, s, STATE_REGRESSOR_LENGTH, f.regressor_length, "is negative");
    }
    return check_lines(c, s, f) && check_regressor_length(c, s, f) && check_array_sizes(c, f, layout);
}

bool check_plugin_call(const PluginLayout& layout, const char* const* arg_names, const double* const* data,
                       const std::int64_t* counts, CheckMessage& message)
{
    const CallCheckContext c{arg_names, data, counts, &message};
    StateFields f{};
    if (!check_state_vector(c, layout.state_arg, layout.state_count, f, layout.estimator_field_names) ||
        !check_common_fields(c, f, layout)) {
        return false;
    }
    if (f.regressor_length < layout.min_regressor_length) {
        return check_fail(c, layout.state_arg, "element %d (%s) = %ld is less than %ld: %s", STATE_REGRESSOR_LENGTH,
                          field_name(STATE_REGRESSOR_LENGTH), static_cast<long>(f.regressor_length),
                          static_cast<long>(layout.min_regressor_length), layout.min_regressor_reason);
    }
    if (layout.check_fields != nullptr && !layout.check_fields(c, f)) {
        return false;
    }
    for (int r = 0; r < layout.row_count; ++r) {
        const ArgumentRow& row = layout.rows[r];
        if (row.block >= 0 || row.carries == Carries::state_vector || row.carries == Carries::regressor_work) {
            continue;  // blocks are inside RegressorWork, which the common checks size with the StateVector
        }
        const std::int64_t needed = extent_elements(layout, row.extent, f);
        if (c.counts[row.position - 1] >= needed) {
            continue;
        }
        if (row.extent == Extent::scalar) {
            return check_fail(c, row.position, "has %lld elements, needs 1",
                              static_cast<long long>(c.counts[row.position - 1]));
        }
        return check_elements(c, row.position, needed, extent_text(row.extent));
    }
    return true;
}
