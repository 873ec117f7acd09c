// The lns_op plug-in without its host: argument checks and the element loop of
// [w, s] = lns_op(op, a) and [w, s] = lns_op(op, a, b).
#pragma once

#include <cstddef>

enum class LnsOp { from_double, to_double, sqrt, unpack, mul, div, add, sub, pack };

inline constexpr std::size_t LNS_OP_MAX_DIMS = 32;
inline constexpr std::size_t LNS_OP_MESSAGE_SIZE = 256;

// What the entry tells about one operand argument (a or b).
struct LnsOpOperand {
    bool real_double;         // a real, full double array
    std::size_t element_count;
    std::size_t dim_count;    // > LNS_OP_MAX_DIMS: too many to describe, rejected
    const std::size_t* dims;  // dim_count entries (at most LNS_OP_MAX_DIMS)
};

// A checked call: every result has count elements and the dimensions of operand shape_from.
struct LnsOpCall {
    LnsOp op;
    int operand_count;       // 1 or 2
    std::size_t count;
    std::size_t a_step;      // 0: a scalar repeated over the results; 1: element by element
    std::size_t b_step;
    int shape_from;          // 0: a, 1: b
};

// Checks one call. op_name is argument 1 as text, or null when it is not a character array;
// operands holds arguments 2 .. nrhs (at most two are read). On failure returns false and puts a
// message naming the argument and what was expected into message (without the function name,
// which the host puts in front of it).
bool lns_op_check(int nlhs, int nrhs, const char* op_name, const LnsOpOperand* operands, LnsOpCall& call,
                  char (&message)[LNS_OP_MESSAGE_SIZE]) noexcept;

// w[i] <- the result, s[i] <- its status for i = 0 .. count - 1; s may be null (not asked for).
// b is read only by the two-operand operations.
void lns_op_run(const LnsOpCall& call, const double* a, const double* b, double* w, double* s) noexcept;
