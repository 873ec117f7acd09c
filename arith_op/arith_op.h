// The estim_arith_op plug-in without its host: the arithmetics a script can hold, made and checked
// from the rows of their settings, labelled, and run an operation at a time on doubles.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "lns/arithmetic_settings.h"

enum class ArithKind { lns, double_precision, ideal_lns, fixed, floating };

// One row per arithmetic: its name, as scripts give it, and the rows of its settings.
struct ArithKindRow {
    const char* name;
    ArithKind kind;
    std::span<const ArithmeticSetting> settings;
    std::span<const ArithmeticPreset> presets;  // names a script may give instead of the kind
};

std::span<const ArithKindRow> arith_kinds() noexcept;

// The largest number of settings of any arithmetic.
inline constexpr std::size_t ARITH_MAX_SETTINGS = 4;

// A checked arithmetic: its row and each setting's value in the row's order (a choice by its
// index, a logical as 0 or 1).
struct HeldArithmetic {
    const ArithKindRow* row = nullptr;
    int values[ARITH_MAX_SETTINGS] = {};
};

// A setting's value as a script gives it: a text, or a real numeric or logical scalar.
struct ArithGiven {
    enum Form { text, number, other } form = other;
    std::string text_value;
    double number_value = 0.0;
    bool logical = false;  // a logical scalar (shown as such when given back)
};

// A bad setting: the message names the arithmetic, the setting and what it takes.
struct ArithSettingError : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};
// A value that is not an arithmetic: not a struct, no kind, an unknown kind or a setting missing.
struct ArithNotArithmetic : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

// The arithmetic of kind (or of a preset's name) with the settings given as name/value pairs,
// each other setting at its default. Throws ArithSettingError.
HeldArithmetic arith_make(std::string_view kind, std::span<const std::pair<std::string, ArithGiven>> given);

// The arithmetic a struct holds: kind is its field 'kind' (null when absent or not a text);
// field(name, out) reads a field, false when it is missing. Throws ArithNotArithmetic, or
// ArithSettingError for a value out of its setting's range.
HeldArithmetic arith_from_struct(const char* kind, const std::function<bool(const char*, ArithGiven&)>& field);

// "fixed<19,12> nearest/saturate", "float<e6,m12>", "half", "ideal_lns<10>", "lns", "double".
std::string arith_label(const HeldArithmetic& held);

// What a script holds of an arithmetic, field by field: kind, each setting, label. A logical
// setting has logical set.
std::vector<std::pair<std::string, ArithGiven>> arith_fields(const HeldArithmetic& held);

enum class ArithOp { add, sub, mul, div, sqrt, round };

struct ArithOpRow {
    const char* name;
    ArithOp op;
    int operand_count;
};
std::span<const ArithOpRow> arith_ops() noexcept;

// The row of an operation by name; throws std::invalid_argument naming every operation.
const ArithOpRow& arith_op_named(std::string_view name);

// "a, b, c": the names of rows, for messages.
template <typename Row>
std::string arith_name_list(std::span<const Row> rows)
{
    std::string list;
    for (const Row& r : rows) list += (list.empty() ? "" : ", ") + std::string(r.name);
    return list;
}

// z[i] <- op(x[i * x_step], y[i * y_step]) as the arithmetic computes it, each operand first
// rounded into the format; s[i] <- the operation's status (0 .. 7) when s is not null. 'round'
// gives x rounded into the format and the status of that rounding. Values are the doubles the
// results stand for; an LNS's invalid word stands for NaN.
void arith_op_run(const HeldArithmetic& held, ArithOp op, std::size_t count, const double* x, std::size_t x_step,
                  const double* y, std::size_t y_step, double* z, double* s);

// How the operands of a two-operand call meet: equal sizes element by element, or a scalar
// repeated over the other. Throws std::invalid_argument for any other pair of sizes.
struct ArithShape {
    std::size_t count;
    std::size_t x_step;
    std::size_t y_step;
    int shape_from;  // 0: x, 1: y
};
ArithShape arith_shape(std::size_t x_count, std::size_t y_count, bool same_size);
