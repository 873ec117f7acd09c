// The arithmetics of estim_arith_op: their rows, the checks of a script's settings, the labels
// and the element loop.
#include "arith_op/arith_op.h"

#include <cmath>
#include <limits>
#include <type_traits>

#include "lns/double_arithmetic.h"
#include "lns/fixed_arithmetic.h"
#include "lns/float_arithmetic.h"
#include "lns/ideal_lns.h"
#include "lns/lns_arithmetic.h"

namespace {

// The ideal LNS's parameter as a setting row.
constexpr ArithmeticSetting integer_setting(const ArithmeticParameter& p) noexcept
{
    return {p.name, SettingKind::integer, p.min, p.max, p.default_value, {}};
}
// The list below takes parameters[0] alone and with_arithmetic reads values[0] alone, so a second
// parameter has to stop the build here instead of being dropped.
static_assert(IdealLnsArithmetic::parameters.size() == 1);
constexpr ArithmeticSetting IDEAL_LNS_SETTINGS[] = {integer_setting(IdealLnsArithmetic::parameters[0])};
static_assert(LnsArithmetic::parameters.empty() && DoubleArithmetic::parameters.empty());

// Lookups, defaults, messages and the settings listing read this one table. HeldArithmetic::row
// points into it, so it must outlive each held arithmetic, as a static table does.
const ArithKindRow kind_rows[] = {
    {LnsArithmetic::name, ArithKind::lns, {}, {}},
    {DoubleArithmetic::name, ArithKind::double_precision, {}, {}},
    {IdealLnsArithmetic::name, ArithKind::ideal_lns, IDEAL_LNS_SETTINGS, {}},
    {FixedArithmetic::name, ArithKind::fixed, FIXED_SETTINGS, {}},
    {FloatArithmetic::name, ArithKind::floating, FLOAT_SETTINGS, FLOAT_PRESETS},
};
// defaults_of fills HeldArithmetic::values, an array of ARITH_MAX_SETTINGS, without a bounds check
// of its own; a longer row would write past its end.
static_assert(std::size(FIXED_SETTINGS) <= ARITH_MAX_SETTINGS && std::size(FLOAT_SETTINGS) <= ARITH_MAX_SETTINGS);

constexpr ArithOpRow op_rows[] = {
    {"add", ArithOp::add, 2}, {"sub", ArithOp::sub, 2},   {"mul", ArithOp::mul, 2},
    {"div", ArithOp::div, 2}, {"sqrt", ArithOp::sqrt, 1}, {"round", ArithOp::round, 1},
};

std::string preset_list()
{
    std::string list;
    for (const ArithKindRow& row : kind_rows) {
        if (!row.presets.empty()) list += (list.empty() ? "" : ", ") + arith_name_list(row.presets);
    }
    return list;
}

// "kind is 'x', expected one of lns, ... or a preset half, ...".
[[noreturn]] void refuse_kind(std::string_view kind)
{
    arithmetic_refuse_name("arithmetic", "kind", kind,
                           arith_name_list(arith_kinds()) + ", or a preset (" + preset_list() + ")");
}

// Every value of a row's settings at its default.
HeldArithmetic defaults_of(const ArithKindRow& row)
{
    HeldArithmetic held;
    held.row = &row;
    for (std::size_t i = 0; i < row.settings.size(); ++i) held.values[i] = row.settings[i].default_value;
    return held;
}

// The setting of row named name, or refused naming each setting the arithmetic takes.
std::size_t setting_index(const ArithKindRow& row, std::string_view name)
{
    for (std::size_t i = 0; i < row.settings.size(); ++i) {
        if (name == row.settings[i].name) return i;
    }
    std::string names = arith_name_list(row.settings);
    throw ArithSettingError(std::string(row.name) + ": unknown setting '" + std::string(name) + "', expected " +
                            (names.empty() ? "none" : "one of " + names));
}

// The value of setting s as given, checked against its row.
int setting_value(const char* kind, const ArithmeticSetting& s, const ArithGiven& given)
{
    const std::string what = std::string(kind) + ": " + s.name;
    switch (s.kind) {
    case SettingKind::choice:
        if (given.form != ArithGiven::text) {
            throw ArithSettingError(what + " must be a text, one of " + arithmetic_choice_list(s));
        }
        return arithmetic_choice_index(kind, s, given.text_value);
    case SettingKind::logical: {
        const double v = given.number_value;
        // A numeric 0 or 1 passes as well as a logical. NaN differs from both and is refused, and
        // the form test keeps out a text, whose number_value is still 0.
        if (given.form != ArithGiven::number || (v != 0.0 && v != 1.0)) {
            throw ArithSettingError(what + " must be true or false");
        }
        return v != 0.0;
    }
    default: {
        const double v = given.number_value;
        // NaN fails the comparison with its floor; infinity equals its floor and is stopped by the
        // 1e9 bound. That bound has to come before the cast, since converting a double outside the
        // range of int is undefined; 1e9 is below 2^31 - 1 = 2147483647.
        if (given.form != ArithGiven::number || !(v == std::floor(v)) || std::fabs(v) > 1e9) {
            throw ArithSettingError(what + " must be an integer, " + std::to_string(s.min) + " to " + std::to_string(s.max));
        }
        const int i = static_cast<int>(v);
        arithmetic_check_range(kind, s, i);
        return i;
    }
    }
}

// A choice is held as an index and cast straight to its enum, so the order of a setting's choices
// must follow the enumerators' values.
FixedArithmetic fixed_of(const HeldArithmetic& held)
{
    return FixedArithmetic(held.values[FIXED_WORD_BITS], held.values[FIXED_FRACTION_BITS],
                           static_cast<FixedRounding>(held.values[FIXED_ROUNDING]),
                           static_cast<FixedOverflow>(held.values[FIXED_OVERFLOW]));
}

FloatArithmetic float_of(const HeldArithmetic& held)
{
    return FloatArithmetic(held.values[FLOAT_EXPONENT_BITS], held.values[FLOAT_FRACTION_BITS],
                           held.values[FLOAT_SUBNORMALS] != 0, static_cast<FloatOverflow>(held.values[FLOAT_OVERFLOW]));
}

// Settings that bound each other (fixed: fraction_bits below word_bits) are checked by the arithmetic itself.
void check_whole(const HeldArithmetic& held)
{
    if (held.row->kind == ArithKind::fixed) fixed_of(held);
    if (held.row->kind == ArithKind::floating) float_of(held);
}

// Calls f with the arithmetic of held.
template <typename F>
void with_arithmetic(const HeldArithmetic& held, F&& f);

// Double precision with the statuses by which the monitor classes its results.
struct DoubleWithStatus : DoubleArithmetic {
    FloatResult of(double r) const noexcept { return {r, status_of(r)}; }
    FloatResult add_with_status(double a, double b) const noexcept { return of(add(a, b)); }
    FloatResult sub_with_status(double a, double b) const noexcept { return of(sub(a, b)); }
    FloatResult mul_with_status(double a, double b) const noexcept { return of(mul(a, b)); }
    FloatResult div_with_status(double a, double b) const noexcept { return of(div(a, b)); }
    FloatResult sqrt_with_status(double a) const noexcept { return of(sqrt(a)); }
    FloatResult from_double_with_status(double x) const noexcept { return of(x); }
};

// f is a generic callable, compiled once for each arithmetic's type. The kind is therefore tested
// once per call, and the loop in arith_op_run works on a concrete type with no choice of
// arithmetic per element.
template <typename F>
void with_arithmetic(const HeldArithmetic& held, F&& f)
{
    switch (held.row->kind) {
    case ArithKind::lns: f(LnsArithmetic{}); return;
    case ArithKind::double_precision: f(DoubleWithStatus{}); return;
    case ArithKind::ideal_lns: f(IdealLnsArithmetic(held.values[0])); return;
    case ArithKind::fixed: f(fixed_of(held)); return;
    case ArithKind::floating: f(float_of(held)); return;
    }
}

double status_value(LnsStatus s) noexcept { return static_cast<double>(static_cast<int>(s)); }

}  // namespace

std::span<const ArithKindRow> arith_kinds() noexcept { return kind_rows; }

std::span<const ArithOpRow> arith_ops() noexcept { return op_rows; }

const ArithOpRow& arith_op_named(std::string_view name)
{
    for (const ArithOpRow& row : op_rows) {
        if (name == row.name) return row;
    }
    throw std::invalid_argument("argument 2 (op): unknown operation '" + std::string(name.substr(0, 32)) +
                                "', expected one of " + arith_name_list(arith_ops()));
}

HeldArithmetic arith_make(std::string_view kind, std::span<const std::pair<std::string, ArithGiven>> given)
{
    HeldArithmetic held;
    const ArithmeticPreset* preset = nullptr;
    // The scan runs on after a match, so a later match would replace an earlier one: kind and
    // preset names have to differ across the whole table.
    for (const ArithKindRow& row : kind_rows) {
        if (kind == row.name) held = defaults_of(row);
        for (const ArithmeticPreset& p : row.presets) {
            if (kind == p.name) {
                held = defaults_of(row);
                preset = &p;
                // These slots are positions in FLOAT_SETTINGS, so a row may have presets only if
                // its settings are laid out that way.
                held.values[FLOAT_EXPONENT_BITS] = p.exponent_bits;
                held.values[FLOAT_FRACTION_BITS] = p.fraction_bits;
            }
        }
    }
    try {
        if (held.row == nullptr) refuse_kind(kind);
        // Pairs are applied in order; when a name is repeated, the last value stays.
        for (const auto& [name, value] : given) {
            const std::size_t i = setting_index(*held.row, name);
            // Only the two widths are closed to a preset: 'half' can still be given its own
            // overflow or subnormals setting.
            if (preset != nullptr && (i == FLOAT_EXPONENT_BITS || i == FLOAT_FRACTION_BITS)) {
                throw ArithSettingError(std::string(preset->name) + ": " + name + " is set by the preset");
            }
            held.values[i] = setting_value(held.row->name, held.row->settings[i], value);
        }
        // Checked once, after the last pair. A check after each one would make the outcome depend
        // on their order, as a fraction_bits may only fit the word_bits that follows it.
        check_whole(held);
    } catch (const ArithSettingError&) {
        // This handler has to stand first: ArithSettingError is itself a std::invalid_argument,
        // and the next handler would catch it and build it anew.
        throw;
    } catch (const std::invalid_argument& e) {
        throw ArithSettingError(e.what());
    }
    return held;
}

HeldArithmetic arith_from_struct(const char* kind, const std::function<bool(const char*, ArithGiven&)>& field)
{
    const std::string expected = "expected a struct made by estim_arithmetic, with a field kind, one of " +
                                 arith_name_list(arith_kinds());
    if (kind == nullptr) throw ArithNotArithmetic("not an arithmetic: " + expected);
    std::vector<std::pair<std::string, ArithGiven>> given;
    for (const ArithKindRow& row : kind_rows) {
        // Preset names do not match here and need not: arith_fields writes the row's name as kind,
        // with the preset's widths as ordinary settings.
        if (std::string_view(kind) != row.name) continue;
        for (const ArithmeticSetting& s : row.settings) {
            ArithGiven value;
            // Each setting of the row is required, so no default silently fills a gap; other
            // fields, such as label, are not looked at.
            if (!field(s.name, value)) {
                throw ArithNotArithmetic(std::string("not an arithmetic: kind '") + row.name + "' without the field " +
                                         s.name + "; " + expected);
            }
            given.emplace_back(s.name, value);
        }
        return arith_make(row.name, given);
    }
    throw ArithNotArithmetic(std::string("not an arithmetic: kind '") + kind + "' is unknown; " + expected);
}

std::string arith_label(const HeldArithmetic& held)
{
    // held must come from arith_make or arith_from_struct: a default-constructed one has a null
    // row.
    switch (held.row->kind) {
    case ArithKind::ideal_lns: return std::string(held.row->name) + "<" + std::to_string(held.values[0]) + ">";
    case ArithKind::fixed: return fixed_of(held).label();
    case ArithKind::floating: return float_of(held).label();
    default: return held.row->name;
    }
}

std::vector<std::pair<std::string, ArithGiven>> arith_fields(const HeldArithmetic& held)
{
    std::vector<std::pair<std::string, ArithGiven>> out;
    const auto text = [](std::string t) {
        ArithGiven g;
        g.form = ArithGiven::text;
        g.text_value = std::move(t);
        return g;
    };
    // kind and the settings carry the names arith_from_struct asks for, so a struct built from
    // this list reads back to the same values.
    out.emplace_back("kind", text(held.row->name));
    for (std::size_t i = 0; i < held.row->settings.size(); ++i) {
        const ArithmeticSetting& s = held.row->settings[i];
        ArithGiven g;
        if (s.kind == SettingKind::choice) {
            g = text(s.choices[static_cast<std::size_t>(held.values[i])]);
        } else {
            g.form = ArithGiven::number;
            g.number_value = held.values[i];
            g.logical = s.kind == SettingKind::logical;
        }
        out.emplace_back(s.name, g);
    }
    out.emplace_back("label", text(arith_label(held)));
    return out;
}

void arith_op_run(const HeldArithmetic& held, ArithOp op, std::size_t count, const double* x, std::size_t x_step,
                  const double* y, std::size_t y_step, double* z, double* s)
{
    with_arithmetic(held, [&](const auto& a) {
        using A = std::remove_cvref_t<decltype(a)>;
        // Only the two LNS types turn an invalid status into NaN; the others give what to_double
        // makes of the word, whatever the status.
        constexpr bool lns_words = std::is_same_v<A, LnsArithmetic> || std::is_same_v<A, IdealLnsArithmetic>;
        for (std::size_t i = 0; i < count; ++i) {
            const auto p = a.from_double_with_status(x[i * x_step]);
            // Without a y, q is a copy of p: it gives the expression below a value of the right
            // type, and sqrt and round do not use it.
            const auto q = y == nullptr ? p : a.from_double_with_status(y[i * y_step]);
            // The branches of one conditional expression need a common type, so each arithmetic's
            // operations return the same type as its from_double_with_status. DoubleWithStatus
            // gives double that form. The last branch, round, is the converted x itself.
            const auto r = op == ArithOp::add   ? a.add_with_status(p.word, q.word)
                           : op == ArithOp::sub ? a.sub_with_status(p.word, q.word)
                           : op == ArithOp::mul ? a.mul_with_status(p.word, q.word)
                           : op == ArithOp::div ? a.div_with_status(p.word, q.word)
                           : op == ArithOp::sqrt ? a.sqrt_with_status(p.word)
                                                 : p;
            const bool no_number = lns_words && r.status == LnsStatus::invalid;
            z[i] = no_number ? std::numeric_limits<double>::quiet_NaN() : a.to_double(r.word);
            // Only the operation's own status is kept: what happened while rounding the operands,
            // p.status and q.status, shows only when op is round.
            if (s != nullptr) s[i] = status_value(r.status);
        }
    });
}

ArithShape arith_shape(std::size_t x_count, std::size_t y_count, bool same_size)
{
    // The MEX entry compares dimensions for same_size, not counts: 2x3 against 3x2 has 6 elements
    // on both sides and is still refused below.
    if (same_size) return {x_count, 1, 1, 0};
    // x of 5 and a scalar y give {5, 1, 0, 0}. An empty x with a scalar y gives a count of 0, so
    // the result is empty too.
    if (y_count == 1) return {x_count, 1, 0, 0};
    // A scalar x and y of 4 give {4, 0, 1, 1}: x[0] is read 4 times and the result takes y's
    // shape.
    if (x_count == 1) return {y_count, 0, 1, 1};
    throw std::invalid_argument("arguments 3 (x) and 4 (y) must have the same size or one must be a scalar; got " +
                                std::to_string(x_count) + " and " + std::to_string(y_count) + " elements");
}
