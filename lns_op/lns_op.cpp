// The lns_op plug-in without its host: which operation, whether the arguments fit, the loop.
#include "lns_op/lns_op.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lns/lns_operations.h"
#include "lns/lns_convert.h"
#include "lns/lns_word.h"

namespace {

// What an operand carries: the element checks and their messages read it.
enum class Carries { nothing, doubles, words, logs, statuses };

// One row per operation: its name (matched whatever its case) and what a and b carry.
struct OpRow {
    const char* name;
    LnsOp op;
    Carries operands[2];  // Carries::nothing for an operand the operation does not take
};

constexpr OpRow op_rows[] = {
    {"from_double", LnsOp::from_double, {Carries::doubles, Carries::nothing}},
    {"to_double", LnsOp::to_double, {Carries::words, Carries::nothing}},
    {"sqrt", LnsOp::sqrt, {Carries::words, Carries::nothing}},
    {"unpack", LnsOp::unpack, {Carries::words, Carries::nothing}},
    {"mul", LnsOp::mul, {Carries::words, Carries::words}},
    {"div", LnsOp::div, {Carries::words, Carries::words}},
    {"add", LnsOp::add, {Carries::words, Carries::words}},
    {"sub", LnsOp::sub, {Carries::words, Carries::words}},
    {"pack", LnsOp::pack, {Carries::logs, Carries::statuses}},
};

constexpr int operand_count(const OpRow& row) noexcept { return row.operands[1] == Carries::nothing ? 1 : 2; }

const OpRow& row_of(LnsOp op) noexcept
{
    for (const OpRow& row : op_rows) {
        if (row.op == op) return row;
    }
    return op_rows[0];
}

// "from_double, to_double, ...": the names of op_rows in their order.
constexpr std::size_t OP_LIST_SIZE = 96;
constexpr auto op_list_text = [] {
    std::array<char, OP_LIST_SIZE> out{};
    std::size_t n = 0;
    for (const OpRow& row : op_rows) {
        for (const char* p = n == 0 ? "" : ", "; *p != '\0'; ++p) out[n++] = *p;
        for (const char* p = row.name; *p != '\0'; ++p) out[n++] = *p;
    }
    return out;
}();
static_assert(op_list_text[OP_LIST_SIZE - 1] == '\0', "OP_LIST_SIZE holds every name");
constexpr const char* op_list = op_list_text.data();

constexpr const char* operand_names[2] = {"a", "b"};

template <typename... Args>
bool fail(char (&message)[LNS_OP_MESSAGE_SIZE], const char* format, Args... args) noexcept
{
    std::snprintf(message, LNS_OP_MESSAGE_SIZE, format, args...);
    return false;
}

// "2x3x4" into out; "(more than 32 dimensions)" when the entry could not describe them.
void describe_size(const LnsOpOperand& x, char (&out)[96]) noexcept
{
    if (x.dim_count > LNS_OP_MAX_DIMS) {
        std::snprintf(out, sizeof out, "(more than %zu dimensions)", LNS_OP_MAX_DIMS);
        return;
    }
    std::size_t used = 0;
    out[0] = '\0';
    for (std::size_t i = 0; i < x.dim_count && used < sizeof out; ++i) {
        const int n = std::snprintf(out + used, sizeof out - used, i == 0 ? "%zu" : "x%zu", x.dims[i]);
        if (n < 0) break;
        used += static_cast<std::size_t>(n);
    }
}

bool same_size(const LnsOpOperand& a, const LnsOpOperand& b) noexcept
{
    if (a.dim_count != b.dim_count || a.dim_count > LNS_OP_MAX_DIMS) return false;
    for (std::size_t i = 0; i < a.dim_count; ++i) {
        if (a.dims[i] != b.dims[i]) return false;
    }
    return true;
}

// A refused name is shown only when it is short printable ASCII: the message then stays short
// and valid UTF-8 whatever text was passed.
constexpr std::size_t ECHOED_NAME_MAX = 32;

bool echoed(const char* name) noexcept
{
    for (std::size_t i = 0; name[i] != '\0'; ++i) {
        if (i >= ECHOED_NAME_MAX || name[i] < ' ' || name[i] > '~') return false;
    }
    return true;
}

// Names match whatever the case of their ASCII letters, as the script helpers' names do.
bool same_name(const char* given, const char* name) noexcept
{
    std::size_t i = 0;
    for (; given[i] != '\0' && name[i] != '\0'; ++i) {
        const char c = given[i] >= 'A' && given[i] <= 'Z' ? static_cast<char>(given[i] - 'A' + 'a') : given[i];
        if (c != name[i]) return false;
    }
    return given[i] == name[i];
}

double status_value(LnsStatus s) noexcept { return static_cast<double>(static_cast<std::int32_t>(s)); }

// Words as the plug-ins carry them: the 19-bit code 0 .. 2^19 - 1, or a negative number's code
// sign-extended from bit 18 (-2^18 .. -1). The invalid word's code sign-extended is not one of
// them: decoding reads it as a negative number with the reserved log.
constexpr std::int32_t WORD_CODE_END = 1 << 19;
constexpr std::int32_t WORD_SIGN_EXTENDED_MIN = -(1 << 18);
constexpr std::int32_t INVALID_SIGN_EXTENDED = LNS_INVALID - WORD_CODE_END;
static_assert(lns_decode(INVALID_SIGN_EXTENDED).status == LnsStatus::neg &&
              lns_log_field(INVALID_SIGN_EXTENDED) == LNS_LOG_FIELD_MIN);

constexpr std::int32_t STATUS_END = static_cast<std::int32_t>(LnsStatus::neg_underflow) + 1;

// Zero, invalid and the underflows give one word whatever the log: 'pack' reads no log for them.
constexpr bool status_encodes_log(std::int32_t s) noexcept
{
    return lns_encode(0, static_cast<LnsStatus>(s)) != lns_encode(1, static_cast<LnsStatus>(s));
}
static_assert(status_encodes_log(0) && status_encodes_log(5) && !status_encodes_log(2) && !status_encodes_log(7));

// Bit s set: status s encodes the log.
constexpr unsigned statuses_with_log = [] {
    unsigned mask = 0;
    for (std::int32_t s = 0; s < STATUS_END; ++s) mask |= status_encodes_log(s) ? 1U << s : 0U;
    return mask;
}();

// The checks below run over every element before the operation does, so they are written
// without branches: a status of 'pack' changes at random from one element to the next.

// x is an integer (so not a NaN nor infinite) in first .. last.
bool integer_in(double x, std::int32_t first, std::int32_t last) noexcept
{
    const std::int32_t i = trunc_to_int32(x);
    return (i == x) & (i >= first) & (i <= last);
}

bool is_word(double x) noexcept
{
    return integer_in(x, WORD_SIGN_EXTENDED_MIN, WORD_CODE_END - 1) & (x != INVALID_SIGN_EXTENDED);
}

bool is_status(double x) noexcept { return integer_in(x, 0, STATUS_END - 1); }

// A log under its status: any value where the status reads none (and where the status itself is
// refused, which its own check reports).
bool is_log(double x, double status) noexcept
{
    const std::int32_t s = trunc_to_int32(status) & (STATUS_END - 1);
    const bool reads_log = is_status(status) & (((statuses_with_log >> s) & 1U) != 0);
    return !reads_log | integer_in(x, -LNS_LOG_MAX, LNS_LOG_MAX);
}
static_assert((STATUS_END & (STATUS_END - 1)) == 0, "a status is masked to its bits");

// x as a script would write it: the shortest form that reads back as x, NaN, Inf, -Inf.
void describe_value(double x, char (&out)[32]) noexcept
{
    if (std::isnan(x) || std::isinf(x)) {
        std::snprintf(out, sizeof out, "%s", std::isnan(x) ? "NaN" : x > 0 ? "Inf" : "-Inf");
        return;
    }
    for (int digits = 15; digits <= 17; ++digits) {
        std::snprintf(out, sizeof out, "%.*g", digits, x);
        if (std::strtod(out, nullptr) == x) return;
    }
}

// What an element of `carries` must be, after "is not "; status: the element's status, for a log.
void describe_expected(Carries carries, double status, char (&out)[192]) noexcept
{
    switch (carries) {
    case Carries::words:
        std::snprintf(out, sizeof out,
                      "a word; expected an integer 0 .. %d (the 19-bit code) or %d .. -1 other than %d (a negative "
                      "number's code sign-extended)",
                      WORD_CODE_END - 1, WORD_SIGN_EXTENDED_MIN, INVALID_SIGN_EXTENDED);
        return;
    case Carries::logs:
        std::snprintf(out, sizeof out,
                      "a log for status %d; expected an integer %d .. %d (log2 of the magnitude times %d)",
                      static_cast<int>(status), -LNS_LOG_MAX, LNS_LOG_MAX, 1 << LNS_FRACTION_BITS);
        return;
    default:
        std::snprintf(out, sizeof out, "a status; expected an integer 0 .. %d", STATUS_END - 1);
        return;
    }
}

// The first of n positions whose element (x[position * step]) is not of what C names; n when
// none is. A log is read under the status at the same position.
template <Carries C>
std::size_t first_refused(const double* x, std::size_t n, std::size_t step, const double* status,
                          std::size_t status_step) noexcept
{
    const auto ok = [&](std::size_t i) {
        if constexpr (C == Carries::words) return is_word(x[i * step]);
        if constexpr (C == Carries::statuses) return is_status(x[i * step]);
        if constexpr (C == Carries::logs) return is_log(x[i * step], status[i * status_step]);
        return true;
    };
    // A block at a time without an exit, and the element found only in a block that holds one.
    constexpr std::size_t block = 256;
    for (std::size_t start = 0; start < n; start += block) {
        const std::size_t end = n - start < block ? n : start + block;
        bool all = true;
        for (std::size_t i = start; i < end; ++i) all &= ok(i);
        if (all) continue;
        for (std::size_t i = start; i < end; ++i) {
            if (!ok(i)) return i;
        }
    }
    return n;
}

std::size_t first_refused(Carries carries, const double* x, std::size_t n, std::size_t step, const double* status,
                          std::size_t status_step) noexcept
{
    switch (carries) {
    case Carries::words: return first_refused<Carries::words>(x, n, step, status, status_step);
    case Carries::statuses: return first_refused<Carries::statuses>(x, n, step, status, status_step);
    case Carries::logs: return first_refused<Carries::logs>(x, n, step, status, status_step);
    default: return n;
    }
}

}  // namespace

bool lns_op_check(int nlhs, int nrhs, const LnsOpName& op_name, const LnsOpOperand* operands, LnsOpCall& call,
                  char (&message)[LNS_OP_MESSAGE_SIZE]) noexcept
{
    if (nrhs < 1) {
        return fail(message, "no arguments; expected lns_op(op, a) or lns_op(op, a, b), op one of %s", op_list);
    }
    if (op_name.text == nullptr) {
        return fail(message, "argument 1 (op) must be a character string naming the operation, one of %s", op_list);
    }
    if (op_name.nul_position != 0) {
        return fail(message, "argument 1 (op): the name holds a NUL character (character %zu); expected one of %s",
                    op_name.nul_position, op_list);
    }
    const OpRow* found = nullptr;
    for (const OpRow& row : op_rows) {
        if (same_name(op_name.text, row.name)) found = &row;
    }
    if (found == nullptr) {
        if (echoed(op_name.text)) {
            return fail(message, "argument 1 (op): unknown operation '%s'; expected one of %s", op_name.text, op_list);
        }
        return fail(message, "argument 1 (op): unknown operation (a text of %zu characters, not shown); expected one of %s",
                    std::strlen(op_name.text), op_list);
    }
    const int wanted = operand_count(*found) + 1;
    if (nrhs != wanted) {
        return fail(message, "operation '%s' takes %d arguments (%s), got %d", found->name, wanted,
                    wanted == 2 ? "op, a" : "op, a, b", nrhs);
    }
    if (nlhs > 2) {
        return fail(message, "at most 2 outputs (w, s), got %d", nlhs);
    }
    for (int i = 0; i < operand_count(*found); ++i) {
        if (!operands[i].real_double) {
            return fail(message, "argument %d (%s) must be a real double array", i + 2, operand_names[i]);
        }
        if (operands[i].dim_count > LNS_OP_MAX_DIMS) {
            return fail(message, "argument %d (%s) has more than %zu dimensions", i + 2, operand_names[i],
                        LNS_OP_MAX_DIMS);
        }
    }

    call.op = found->op;
    call.operand_count = operand_count(*found);
    call.count = operands[0].element_count;
    call.a_step = 1;
    call.b_step = 0;
    call.shape_from = 0;
    if (call.operand_count == 1) return true;

    const LnsOpOperand& a = operands[0];
    const LnsOpOperand& b = operands[1];
    if (same_size(a, b)) {
        call.b_step = 1;
    } else if (b.element_count == 1) {
        call.b_step = 0;
    } else if (a.element_count == 1) {
        call.a_step = 0;
        call.b_step = 1;
        call.count = b.element_count;
        call.shape_from = 1;
    } else {
        char size_a[96], size_b[96];
        describe_size(a, size_a);
        describe_size(b, size_b);
        return fail(message, "arguments 2 (a) and 3 (b) must have the same size or one must be a scalar; got %s and %s",
                    size_a, size_b);
    }
    return true;
}

bool lns_op_check_values(const LnsOpCall& call, const double* a, const double* b,
                         char (&message)[LNS_OP_MESSAGE_SIZE]) noexcept
{
    const OpRow& row = row_of(call.op);
    const double* const data[2] = {a, b};
    const std::size_t steps[2] = {call.a_step, call.b_step};
    for (int k = 0; k < call.operand_count; ++k) {
        if (row.operands[k] == Carries::doubles) continue;
        // A scalar is read once, but a scalar log under each status it is packed with.
        const std::size_t n = steps[k] != 0 || row.operands[k] == Carries::logs ? call.count : 1;
        const std::size_t at = first_refused(row.operands[k], data[k], n, steps[k], b, call.b_step);
        if (at == n) continue;
        char value[32];
        describe_value(data[k][at * steps[k]], value);
        char expected[192];
        describe_expected(row.operands[k], b == nullptr ? 0.0 : b[at * call.b_step], expected);
        return fail(message, "argument %d (%s), element %zu: %s is not %s", k + 2, operand_names[k],
                    at * steps[k] + 1, value, expected);
    }
    return true;
}

void lns_op_run(const LnsOpCall& call, const double* a, const double* b, double* w, double* s) noexcept
{
    for (std::size_t i = 0; i < call.count; ++i) {
        const double x = a[i * call.a_step];
        const double y = call.operand_count == 2 ? b[i * call.b_step] : 0.0;
        double result = 0.0;
        double status = 0.0;
        switch (call.op) {
        case LnsOp::from_double: {
            const LnsResult r = lns_word_from_double(x);
            result = r.word;
            status = status_value(r.status);
            break;
        }
        case LnsOp::to_double: {
            double log = 0.0;
            lns_to_double(&x, 1, &result);
            lns_unpack(x, log, status);
            break;
        }
        case LnsOp::sqrt: {
            double log = 0.0;
            result = lns_sqrt(x);
            lns_unpack(result, log, status);
            break;
        }
        case LnsOp::unpack:
            lns_unpack(x, result, status);
            break;
        case LnsOp::pack:
            lns_pack(x, y, result, status);
            break;
        case LnsOp::mul:
        case LnsOp::div:
        case LnsOp::add:
        case LnsOp::sub: {
            const LnsWord p = trunc_to_int32(x);
            const LnsWord q = trunc_to_int32(y);
            const LnsResult r = call.op == LnsOp::mul   ? lns_mul_with_status(p, q)
                                : call.op == LnsOp::div ? lns_div_with_status(p, q)
                                : call.op == LnsOp::add ? lns_add_with_status(p, q)
                                                        : lns_sub_with_status(p, q);
            result = r.word;
            status = status_value(r.status);
            break;
        }
        }
        w[i] = result;
        if (s != nullptr) s[i] = status;
    }
}
