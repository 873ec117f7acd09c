// The settings an arithmetic is made with, as data: each with its name, its kind, its range or
// the names it takes, and its default. A script's option check, a constructor's refusal of a bad
// value and a label all read the same rows, so a range is written once.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

enum class SettingKind { integer, choice, logical };

struct ArithmeticSetting {
    const char* name;
    SettingKind kind;
    int min;            // integer: the smallest value; choice and logical: 0
    int max;            // integer: the largest value; choice: the number of names less one; logical: 1
    int default_value;  // integer: the value; choice: the index of the name; logical: 0 or 1
    std::span<const char* const> choices;  // choice: the names, in the order of their enum
};

// A named set of values for the integer settings of an arithmetic (a float format's presets).
struct ArithmeticPreset {
    const char* name;
    int exponent_bits;
    int fraction_bits;
};

// Throws std::invalid_argument unless s.min <= value <= max (max: s.max, or a smaller bound that
// another setting sets, named by bound_note): "<arithmetic>: <setting> is <value>, expected <min> to <max>".
void arithmetic_check_range(const char* arithmetic, const ArithmeticSetting& s, int value, int max, const char* bound_note = nullptr);
inline void arithmetic_check_range(const char* arithmetic, const ArithmeticSetting& s, int value)
{
    arithmetic_check_range(arithmetic, s, value, s.max);
}

// The index of name among s.choices; throws std::invalid_argument naming the setting and every name it takes.
int arithmetic_choice_index(const char* arithmetic, const ArithmeticSetting& s, std::string_view name);

// Throws std::invalid_argument: "<arithmetic>: <setting> is '<name>', expected one of <names>".
[[noreturn]] void arithmetic_refuse_name(const char* arithmetic, const char* setting, std::string_view name, const std::string& names);

// "a, b, c": the names of a choice setting, for messages and help.
std::string arithmetic_choice_list(const ArithmeticSetting& s);
