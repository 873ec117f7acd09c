// The lns_op plug-in without its host: argument checks and the element loop of
// [w, s] = lns_op(op, a) and [w, s] = lns_op(op, a, b).
#pragma once

#include <cstddef>

enum class LnsOp { from_double, to_double, sqrt, unpack, mul, div, add, sub, pack };

inline constexpr std::size_t LNS_OP_MAX_DIMS = 32;
inline constexpr std::size_t LNS_OP_MESSAGE_SIZE = 320;

// What the entry tells about argument 1, the operation's name.
struct LnsOpName {
    const char* text;          // the characters as a C string; null when argument 1 is not a character row
    std::size_t nul_position;  // 1-based position of the first NUL character in the array, 0 when none
};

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

// Checks the form of one call: the name (matched whatever its case), the counts, the classes and
// sizes of the operands. operands holds arguments 2 .. nrhs (at most two are read). On failure
// returns false and puts a message naming the argument and what was expected into message
// (without the function name, which the host puts in front of it).
bool lns_op_check(int nlhs, int nrhs, const LnsOpName& op_name, const LnsOpOperand* operands, LnsOpCall& call,
                  char (&message)[LNS_OP_MESSAGE_SIZE]) noexcept;

// Checks the elements of a call that lns_op_check accepted: each word an integer of the word set,
// each log of 'pack' an integer in the log range where its status encodes it, each status an
// integer 0 .. 7 (the doubles of 'from_double' are all taken). On failure returns false with a
// message naming the argument, the element (1-based) and what was expected.
bool lns_op_check_values(const LnsOpCall& call, const double* a, const double* b,
                         char (&message)[LNS_OP_MESSAGE_SIZE]) noexcept;

// w[i] <- the result, s[i] <- its status for i = 0 .. count - 1; s may be null (not asked for).
// b is read only by the two-operand operations.
void lns_op_run(const LnsOpCall& call, const double* a, const double* b, double* w, double* s) noexcept;
