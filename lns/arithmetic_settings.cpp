// The checks of an arithmetic's settings against their rows.
#include "lns/arithmetic_settings.h"

#include <stdexcept>

// Turns a setting's row into either acceptance or a std::invalid_argument whose text is built only
// on failure. Numbers are held against a range; names are looked up in the row's choices, and a
// failed lookup passes the joined list to arithmetic_refuse_name.
void arithmetic_check_range(const char* arithmetic, const ArithmeticSetting& s, int value, int max, const char* bound_note)
{
    // Both ends are accepted, and max may be tighter than s.max: fixed with word_bits 8 refuses
    // fraction_bits 8, though its row allows 31.
    if (value < s.min || value > max) {
        std::string bound = std::to_string(max);
        if (bound_note != nullptr) {
            bound += std::string(" (") + bound_note + ")";
        }
        throw std::invalid_argument(std::string(arithmetic) + ": " + s.name + " is " + std::to_string(value) +
                                    ", expected " + std::to_string(s.min) + " to " + bound);
    }
}

std::string arithmetic_choice_list(const ArithmeticSetting& s)
{
    std::string list;
    for (std::size_t i = 0; i < s.choices.size(); ++i) {
        list += (i == 0 ? "" : ", ") + std::string(s.choices[i]);
    }
    return list;
}

int arithmetic_choice_index(const char* arithmetic, const ArithmeticSetting& s, std::string_view name)
{
    for (std::size_t i = 0; i < s.choices.size(); ++i) {
        if (name == s.choices[i]) {
            // FixedArithmetic casts this position to its enum, so "floor" must stay at 1.
            return static_cast<int>(i);
        }
    }
    // Declared [[noreturn]], so no return value is needed here.
    arithmetic_refuse_name(arithmetic, s.name, name, arithmetic_choice_list(s));
}

void arithmetic_refuse_name(const char* arithmetic, const char* setting, std::string_view name, const std::string& names)
{
    throw std::invalid_argument(std::string(arithmetic) + ": " + setting + " is '" + std::string(name) +
                                "', expected one of " + names);
}
