// The host-free part of estim_arith_op: which refusal is which (the entry's identifiers follow
// the exception's type), a struct read back as the arithmetic it was made from, and the element
// loop with scalar operands and without a status array.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "arith_op/arith_op.h"
#include "lns/fixed_arithmetic.h"
#include "lns/lns_convert.h"

namespace {

using Pairs = std::vector<std::pair<std::string, ArithGiven>>;

// Sets form and number_value only, so text_value keeps its default; form tells the reader which of
// the two values counts.
ArithGiven number(double v)
{
    ArithGiven g;
    g.form = ArithGiven::number;
    g.number_value = v;
    return g;
}

ArithGiven text(const char* t)
{
    ArithGiven g;
    g.form = ArithGiven::text;
    g.text_value = t;
    return g;
}

// The struct of held as a map, read back through arith_from_struct.
HeldArithmetic round_trip(const HeldArithmetic& held, const char* drop = nullptr)
{
    // Copies the fields into a map so the callback below can answer by name in whatever order it
    // is asked. A false return means the struct has no such field; naming a field in drop makes
    // that happen for one that does exist. The kind comes out of the fields too, and at() throws
    // if arith_fields gave none.
    std::map<std::string, ArithGiven> fields;
    for (const auto& [name, value] : arith_fields(held)) fields[name] = value;
    const std::string kind = fields.at("kind").text_value;
    return arith_from_struct(kind.c_str(), [&](const char* name, ArithGiven& out) {
        if (drop != nullptr && std::string(name) == drop) return false;
        const auto it = fields.find(name);
        if (it == fields.end()) return false;
        out = it->second;
        return true;
    });
}

// Builds the arithmetic before labelling it, so a refused setting leaves here as an exception and
// fails the calling test.
std::string label_of(const char* kind, const Pairs& pairs = {}) { return arith_label(arith_make(kind, pairs)); }

}  // namespace

TEST(ArithMake, PresetsAndSettingsGiveTheirFormats)
{
    EXPECT_EQ(label_of("half"), "half");
    EXPECT_EQ(label_of("float", {{"exponent_bits", number(6)}, {"fraction_bits", number(12)}}), "float<e6,m12>");
    // Settings that are not given keep their defaults: a bare fixed is 19 bits with 12 of
    // fraction, nearest and saturating, and the case after it changes the rounding and overflow
    // but not the widths.
    EXPECT_EQ(label_of("fixed"), "fixed<19,12> nearest/saturate");
    EXPECT_EQ(label_of("fixed", {{"rounding", text("floor")}, {"overflow", text("wrap")}}), "fixed<19,12> floor/wrap");
    EXPECT_EQ(label_of("ideal_lns", {{"fraction_bits", number(7)}}), "ideal_lns<7>");
    EXPECT_EQ(label_of("lns"), "lns");
    const HeldArithmetic bf = arith_make("bfloat16", {});
    // bfloat16 is checked by its numbers, exponent bits first: 8 of exponent and 7 of fraction.
    EXPECT_EQ(bf.values[0], 8);
    EXPECT_EQ(bf.values[1], 7);
}

// A bad setting and a value that is no arithmetic are told apart: the entry gives them different identifiers.
TEST(ArithMake, RefusesEachBadSettingAsASettingError)
{
    // The upper limit of fraction_bits depends on word_bits: a 10-bit word allows 0 to 9, so 10 is
    // refused by one. 1e300 and NaN must be turned down as non-integers, since converting either
    // to an integer type would be undefined.
    const struct {
        const char* kind;
        Pairs pairs;
        const char* message_part;
    } cases[] = {
        {"fixed", {{"word_bits", number(3)}}, "fixed: word_bits is 3, expected 4 to 32"},
        {"fixed", {{"word_bits", number(10)}, {"fraction_bits", number(10)}}, "fraction_bits is 10, expected 0 to 9"},
        {"fixed", {{"word_bits", number(1e300)}}, "word_bits must be an integer"},
        {"fixed", {{"word_bits", number(NAN)}}, "word_bits must be an integer"},
        {"fixed", {{"rounding", text("up")}}, "rounding is 'up', expected one of nearest, floor, zero, convergent"},
        {"float", {{"exponent_bits", number(12)}}, "exponent_bits is 12, expected 2 to 11"},
        {"float", {{"subnormals", text("yes")}}, "subnormals must be true or false"},
        {"tf32", {{"exponent_bits", number(8)}}, "tf32: exponent_bits is set by the preset"},
        {"quarter", {}, "kind is 'quarter'"},
        {"double", {{"word_bits", number(8)}}, "double: unknown setting 'word_bits', expected none"},
    };
    for (const auto& c : cases) {
        // Only ArithSettingError is caught. An exception of another type leaves the loop and fails
        // the test, which is how the type is checked along with the text. ADD_FAILURE does not
        // stop the run, so later cases are still tried.
        try {
            arith_make(c.kind, c.pairs);
            ADD_FAILURE() << c.message_part << ": accepted";
        } catch (const ArithSettingError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
        }
    }
}

TEST(ArithFromStruct, ReadsBackEveryArithmeticAndRefusesWhatIsNone)
{
    // The kinds differ in which settings they carry, from none given to a mix of numbers and text.
    // The last one gives a true/false setting as the number 0.
    const std::vector<std::pair<const char*, Pairs>> made = {
        {"lns", {}},
        {"double", {}},
        {"ideal_lns", {{"fraction_bits", number(16)}}},
        {"fixed", {{"word_bits", number(12)}, {"fraction_bits", number(3)}, {"overflow", text("wrap")}}},
        {"single", {{"subnormals", number(0)}}},
    };
    for (const auto& [kind, pairs] : made) {
        const HeldArithmetic held = arith_make(kind, pairs);
        const HeldArithmetic back = round_trip(held);
        EXPECT_EQ(back.row, held.row) << kind;
        // The whole values array is compared, including entries the kind may not use, so reading
        // back must leave those equal too.
        EXPECT_TRUE(std::equal(std::begin(held.values), std::end(held.values), std::begin(back.values))) << kind;
    }
    const HeldArithmetic fixed = arith_make("fixed", {});
    EXPECT_THROW(round_trip(fixed, "overflow"), ArithNotArithmetic);
    // These callbacks claim that each field exists but leave its value untouched. A null kind is
    // no arithmetic, and neither is a struct whose kind is 'half', although arith_make takes that
    // name.
    EXPECT_THROW(arith_from_struct(nullptr, [](const char*, ArithGiven&) { return true; }), ArithNotArithmetic);
    EXPECT_THROW(arith_from_struct("half", [](const char*, ArithGiven&) { return true; }), ArithNotArithmetic);
    // Here the kind is known and each field answers 40, so the refusal concerns a setting and has
    // the other exception type.
    EXPECT_THROW(arith_from_struct("fixed", [](const char*, ArithGiven& g) { return g = number(40), true; }),
                 ArithSettingError);
}

TEST(ArithOpRun, ScalarOperandsAndNoStatusArray)
{
    // Eight bits with two of fraction give steps of 0.25 from -32 to 31.75, so the operands and
    // the differences below are exact.
    const HeldArithmetic fixed = arith_make("fixed", Pairs{{"word_bits", number(8)}, {"fraction_bits", number(2)}});
    const double x[] = {1.0, 2.5, -3.25, 31.75};
    const double two = 2.0;
    double z[4], s[4];
    // A step of 0 repeats the scalar, here as the first operand: 2 - 2.5 = -0.5 and 2 - 31.75 =
    // -29.75. The status is 1 for these two negative results and 0 for the others.
    arith_op_run(fixed, ArithOp::sub, 4, &two, 0, x, 1, z, s);
    EXPECT_EQ(std::vector<double>(z, z + 4), (std::vector<double>{1.0, -0.5, 5.25, -29.75}));
    EXPECT_EQ(std::vector<double>(s, s + 4), (std::vector<double>{0, 1, 0, 1}));
    // With the scalar second and no status array, 31.75 * 2 = 63.5 exceeds the range and stays at
    // 31.75.
    arith_op_run(fixed, ArithOp::mul, 4, x, 1, &two, 0, z, nullptr);
    EXPECT_EQ(std::vector<double>(z, z + 4), (std::vector<double>{2.0, 5.0, -6.5, 31.75}));  // the last saturated
}

TEST(ArithOpRun, AnLnsInvalidWordStandsForNaN)
{
    for (const char* kind : {"lns", "ideal_lns"}) {
        const HeldArithmetic held = arith_make(kind, {});
        const double x[] = {-4.0, 4.0};
        double z[2], s[2];
        // The root of -4 has no real value: the result reads back as NaN with status 3. The root
        // of 4 must be exactly 2, showing that the invalid element does not affect its neighbour.
        // A one-operand call passes null for the second operand.
        arith_op_run(held, ArithOp::sqrt, 2, x, 1, nullptr, 0, z, s);
        EXPECT_TRUE(std::isnan(z[0])) << kind;
        EXPECT_EQ(s[0], 3) << kind;
        EXPECT_EQ(z[1], 2.0) << kind;
    }
}

TEST(ArithShape, EqualSizesOrAScalar)
{
    // Expected values are count, x_step, y_step and shape_from. The scalar side gets step 0 and
    // the other side gives the shape. An empty array with a scalar yields 0 results, not 1, and
    // two scalars of equal size count as element by element.
    const struct {
        std::size_t x, y;
        bool same;
        ArithShape expected;
    } cases[] = {
        {5, 5, true, {5, 1, 1, 0}},
        {5, 1, false, {5, 1, 0, 0}},
        {1, 5, false, {5, 0, 1, 1}},
        {0, 1, false, {0, 1, 0, 0}},
        {1, 1, true, {1, 1, 1, 0}},
    };
    for (const auto& c : cases) {
        const ArithShape r = arith_shape(c.x, c.y, c.same);
        EXPECT_EQ(r.count, c.expected.count);
        EXPECT_EQ(r.x_step, c.expected.x_step);
        EXPECT_EQ(r.y_step, c.expected.y_step);
        EXPECT_EQ(r.shape_from, c.expected.shape_from);
    }
    // Equal element counts are not enough: both operands have 6 elements, but the flag says their
    // dimensions differ.
    EXPECT_THROW(arith_shape(6, 6, false), std::invalid_argument);  // 2x3 against 3x2
    EXPECT_THROW(arith_shape(2, 3, false), std::invalid_argument);
}
