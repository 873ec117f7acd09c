// The lns_op plug-in without its host: which operation, whether the arguments fit, the loop.
#include "lns_op/lns_op.h"

#include <cstdio>
#include <cstring>

#include "lns/lns_arith.h"
#include "lns/lns_convert.h"
#include "lns/lns_word.h"

namespace {

struct OpName {
    const char* name;
    LnsOp op;
    int operand_count;
};

constexpr OpName op_names[] = {
    {"from_double", LnsOp::from_double, 1}, {"to_double", LnsOp::to_double, 1}, {"sqrt", LnsOp::sqrt, 1},
    {"unpack", LnsOp::unpack, 1},           {"mul", LnsOp::mul, 2},             {"div", LnsOp::div, 2},
    {"add", LnsOp::add, 2},                 {"sub", LnsOp::sub, 2},             {"pack", LnsOp::pack, 2},
};

constexpr const char* op_list = "from_double, to_double, sqrt, unpack, mul, div, add, sub, pack";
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

double status_value(LnsStatus s) noexcept { return static_cast<double>(static_cast<std::int32_t>(s)); }

}  // namespace

bool lns_op_check(int nlhs, int nrhs, const char* op_name, const LnsOpOperand* operands, LnsOpCall& call,
                  char (&message)[LNS_OP_MESSAGE_SIZE]) noexcept
{
    if (nrhs < 1) {
        return fail(message, "no arguments; expected lns_op(op, a) or lns_op(op, a, b), op one of %s", op_list);
    }
    if (op_name == nullptr) {
        return fail(message, "argument 1 (op) must be a character string naming the operation, one of %s", op_list);
    }
    const OpName* found = nullptr;
    for (const OpName& o : op_names) {
        if (std::strcmp(o.name, op_name) == 0) found = &o;
    }
    if (found == nullptr) {
        if (echoed(op_name)) {
            return fail(message, "argument 1 (op): unknown operation '%s'; expected one of %s", op_name, op_list);
        }
        return fail(message, "argument 1 (op): unknown operation (a text of %zu characters, not shown); expected one of %s",
                    std::strlen(op_name), op_list);
    }
    const int wanted = found->operand_count + 1;
    if (nrhs != wanted) {
        return fail(message, "operation '%s' takes %d arguments (%s), got %d", found->name, wanted,
                    wanted == 2 ? "op, a" : "op, a, b", nrhs);
    }
    if (nlhs > 2) {
        return fail(message, "at most 2 outputs (w, s), got %d", nlhs);
    }
    for (int i = 0; i < found->operand_count; ++i) {
        if (!operands[i].real_double) {
            return fail(message, "argument %d (%s) must be a real double array", i + 2, operand_names[i]);
        }
        if (operands[i].dim_count > LNS_OP_MAX_DIMS) {
            return fail(message, "argument %d (%s) has more than %zu dimensions", i + 2, operand_names[i],
                        LNS_OP_MAX_DIMS);
        }
    }

    call.op = found->op;
    call.operand_count = found->operand_count;
    call.count = operands[0].element_count;
    call.a_step = 1;
    call.b_step = 0;
    call.shape_from = 0;
    if (found->operand_count == 1) return true;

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
