// The query form of the batch entries, NAME_run('layout'): the plug-in's argument names in call
// order and the arguments whose values the estimator converts, which are exactly those in which
// a NaN is converted (and so noted by the monitor) at the first step; the StateVector field
// names, the history names, the code unit and the arithmetics that scripts read from it.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "batch_reference.h"
#include "estim_c/estim_c_step.h"
#include "gateway/batch_layout.h"
#include "gateway/mex_gateway.h"
#include "gateway/quantizer.h"
#include "lns/lns_lanes.h"
#include "mex_layer.h"
#include "tests/estim_a/estim_a_fixture.h"
#include "tests/estim_b/estim_b_fixture.h"

namespace {

// Reads the answer to the layout query into plain C++ structures and holds it against the tables
// and functions that a real run uses. layout_of sends the query through gateway_batch_run and
// unpacks the answer with texts_of, scalar_of and arithmetics_of; the tests then compare names and
// positions with the plug-in's description, and feed reported arithmetics, ranges and presets back
// to batch_read_options. A script that trusts the layout is thus checked against what the options
// accept. Positions seen by scripts count from 1, while the vectors here count from 0, so the
// tests convert at each lookup.
struct Parameter {
    std::string name;
    double min, max, default_value;
    std::string kind;
    std::vector<std::string> choices;
};
// The two vectors run in parallel: set[k] is given values[k]. The option lists built later point
// into both, so a preset must outlive the calls that use them.
struct Preset {
    std::string name;
    std::vector<std::string> set;  // the parameters it sets
    std::vector<double> values;
};
// Holds copies of the texts and numbers, not pointers into the query's answer, so it stays usable
// after that answer is released.
struct Arithmetic {
    std::string name;
    std::vector<Parameter> parameters;
    std::vector<Preset> presets;
};
// The entries of arguments and converted belong together by index. The code unit and the lane
// count are doubles because they are read as numeric array values; a missing one cannot pass as 0
// unnoticed, since scalar_of checks for exactly one element.
struct Layout {
    std::vector<std::string> arguments;
    std::vector<bool> converted;
    std::vector<std::string> state_fields, histories;
    double code_unit = 0;
    double lanes = 0;
    std::vector<Arithmetic> arithmetics;
};

// Expects a row of cells and takes its length from the column count. The shape check does not stop
// the function, so a wrongly shaped array is reported and its first N cells are still read.
std::vector<std::string> texts_of(const mxArray* row)
{
    EXPECT_EQ(mxGetM(row), 1U);
    std::vector<std::string> texts;
    for (std::size_t k = 0; k < mxGetN(row); ++k) {
        texts.push_back(mex_layer_text(mex_layer_cell(row, k)));
    }
    return texts;
}

double scalar_of(const mxArray* a)
{
    EXPECT_EQ(mxGetNumberOfElements(a), 1U);
    // The check above does not return on failure, so at() is needed: on an empty array it throws,
    // which fails the test, where [] would read past the end.
    return mex_layer_values(a).at(0);
}

// Walks a struct array, one element per arithmetic, and keeps the order of the answer. That order
// matters to the tests, which expect the default arithmetic first and pair a parameter's index
// with its place in the settings.
std::vector<Arithmetic> arithmetics_of(const mxArray* rows)
{
    std::vector<Arithmetic> list;
    for (std::size_t a = 0; a < mxGetNumberOfElements(rows); ++a) {
        Arithmetic arithmetic{mex_layer_text(mex_layer_field(rows, a, "name")), {}, {}};
        const mxArray* presets = mex_layer_field(rows, a, "presets");
        for (std::size_t p = 0; p < mxGetNumberOfElements(presets); ++p) {
            Preset preset{mex_layer_text(mex_layer_field(presets, p, "name")), {}, {}};
            const mxArray* settings = mex_layer_field(presets, p, "settings");
            // Settings alternate name and value, so four cells give the pairs (0, 1) and (2, 3).
            // Testing k + 1 against the count keeps the value's read inside the array, and avoids
            // the unsigned wrap that count - 1 would give on an empty list.
            for (std::size_t k = 0; k + 1 < mxGetNumberOfElements(settings); k += 2) {
                preset.set.push_back(mex_layer_text(mex_layer_cell(settings, k)));
                preset.values.push_back(scalar_of(mex_layer_cell(settings, k + 1)));
            }
            arithmetic.presets.push_back(preset);
        }
        const mxArray* parameters = mex_layer_field(rows, a, "parameters");
        for (std::size_t p = 0; p < mxGetNumberOfElements(parameters); ++p) {
            arithmetic.parameters.push_back({mex_layer_text(mex_layer_field(parameters, p, "name")),
                                             scalar_of(mex_layer_field(parameters, p, "min")),
                                             scalar_of(mex_layer_field(parameters, p, "max")),
                                             scalar_of(mex_layer_field(parameters, p, "default")),
                                             mex_layer_text(mex_layer_field(parameters, p, "kind")),
                                             {}});
            // The choices are filled in after the parameter has been appended, through back(); the
            // inner loop must therefore finish before another parameter is added.
            const mxArray* choices = mex_layer_field(parameters, p, "choices");
            for (std::size_t c = 0; c < mxGetNumberOfElements(choices); ++c) {
                arithmetic.parameters.back().choices.push_back(mex_layer_text(mex_layer_cell(choices, c)));
            }
        }
        list.push_back(arithmetic);
    }
    return list;
}

// Runs the query as a script would, with one text argument and one output, and copies the fields
// out before the answer is released on return.
Layout layout_of(const BatchSpec& entry)
{
    const MexArrayPtr query(mex_layer_string(BATCH_LAYOUT_QUERY));
    const mxArray* prhs[] = {query.get()};
    mxArray* plhs[1] = {};
    gateway_batch_run(1, plhs, 1, prhs, entry);
    // Takes ownership at once, so the array is released even when a conversion below throws.
    const MexArrayPtr answer(plhs[0]);
    Layout l;
    l.arguments = texts_of(mex_layer_field(answer.get(), 0, "arguments"));
    l.converted = mex_layer_logicals(mex_layer_field(answer.get(), 0, "converted"));
    l.state_fields = texts_of(mex_layer_field(answer.get(), 0, "state_fields"));
    l.histories = texts_of(mex_layer_field(answer.get(), 0, "histories"));
    l.code_unit = scalar_of(mex_layer_field(answer.get(), 0, "code_unit"));
    l.lanes = scalar_of(mex_layer_field(answer.get(), 0, "lanes"));
    l.arithmetics = arithmetics_of(mex_layer_field(answer.get(), 0, "arithmetics"));
    return l;
}

// Gives the position as a script counts it, from 1, which leaves 0 free to say that the name is
// absent. For the first argument k is 0 and the result is 1.
int position_of(const Layout& l, const std::string& name)
{
    for (std::size_t k = 0; k < l.arguments.size(); ++k) {
        if (l.arguments[k] == name) return static_cast<int>(k) + 1;
    }
    return 0;
}

TEST(BatchLayout, TheQueryNamesEveryArgumentInCallOrderAndSaysWhichAreConverted)
{
    const BatchSpec* entries[] = {&estim_a_batch, &estim_b_batch, &estim_c_batch};
    for (const BatchSpec* entry : entries) {
        const Layout l = layout_of(*entry);
        // The length checks are fatal because the loop below indexes the vector up to array_count.
        ASSERT_EQ(l.arguments.size(), static_cast<std::size_t>(entry->plugin->array_count)) << entry->name;
        ASSERT_EQ(l.converted.size(), l.arguments.size()) << entry->name;
        for (int k = 0; k < entry->plugin->array_count; ++k) {
            EXPECT_EQ(l.arguments[static_cast<std::size_t>(k)], entry->plugin->arg_names[k]) << entry->name << " " << k + 1;
        }
        // Both constants compared here count from 1, as position_of does, so no shift is needed.
        EXPECT_EQ(position_of(l, "u_new"), ARG_U_NEW) << entry->name;
        EXPECT_EQ(position_of(l, "theta"), entry->theta_arg) << entry->name;
    }
    // Refers to the batch entry instead of copying it; the entries outlive the table. The reason
    // is kept as text so that a failure says why the flag was expected.
    struct Fact {
        const BatchSpec& entry;
        const char* argument;
        bool converted;
        const char* why;
    };
    const Fact facts[] = {
        {estim_a_batch, "theta", true, "the parameters run as words"},
        {estim_a_batch, "lambda", true, "a scalar setting that runs as a word"},
        {estim_a_batch, "noise_variance", false, "estim_a keeps it in doubles"},
        {estim_a_batch, "StateVector", false, "integers unpacked by the common step"},
        {estim_a_batch, "RegressorWork", false, "its converted blocks are written by the step before they are read"},
        {estim_a_batch, "u_new", false, "a sample the quantizer reads"},
        {estim_b_batch, "data_vector", false, "written as words by the step before it is read"},
        {estim_b_batch, "scaled_factor", true, "the factor runs as words"},
        {estim_c_batch, "sample_count", false, "estim_c counts in doubles"},
        {estim_c_batch, "rho", true, "the lattice coefficients run as words"},
        {estim_c_batch, "data_vector", false, "filled from the regressor before it is converted"},
    };
    for (const Fact& f : facts) {
        const Layout l = layout_of(f.entry);
        const int p = position_of(l, f.argument);
        // Must be fatal: with p at 0 the index p - 1 below would become a huge unsigned number and
        // read outside the vector.
        ASSERT_GT(p, 0) << f.entry.name << " " << f.argument;
        EXPECT_EQ(l.converted[static_cast<std::size_t>(p - 1)], f.converted) << f.entry.name << " " << f.argument << ": " << f.why;
    }
}

TEST(BatchLayout, TheQueryNamesTheStateVectorFieldsTheHistoriesAndTheCodeUnit)
{
    struct Field {
        const BatchSpec& entry;
        int element;  // 1-based, as a script indexes the StateVector
        const char* name;
    };
    const Field fields[] = {
        {estim_a_batch, 1, "u_channels"},        {estim_a_batch, 17, "interleave"},
        {estim_a_batch, 22, "regressor_length"}, {estim_a_batch, 23, "factor_length"},
        {estim_a_batch, 24, "forgetting_mode"},  {estim_b_batch, 22, "regressor_length"},
        {estim_b_batch, 23, "extract_period"},   {estim_b_batch, 24, "extract_countdown"},
        {estim_c_batch, 21, "e_difference"},     {estim_c_batch, 25, "error_select"},
    };
    // The layout is asked for again per row, which keeps each row independent of the entry before
    // it.
    for (const Field& f : fields) {
        const Layout l = layout_of(f.entry);
        ASSERT_EQ(l.state_fields.size(), static_cast<std::size_t>(f.entry.plugin->layout->state_count)) << f.entry.name;
        // Shifts from the script's numbering to the vector's: interleave is element 17 for a
        // script and state_fields[16] here, the same index that the estimator tests write to.
        EXPECT_EQ(l.state_fields[static_cast<std::size_t>(f.element - 1)], f.name) << f.entry.name << " sv(" << f.element << ")";
    }
    const Layout l = layout_of(estim_b_batch);
    const std::vector<std::string> in_output_order = {"theta",  "prior_error",  "posterior_error", "noise_variance",
                                                      "lambda", "sample_count", "codes",           "raw"};
    // Compares the whole list at once, so a swapped pair fails as surely as a missing name;
    // scripts rely on the order as well as on the names.
    EXPECT_EQ(l.histories, in_output_order);
    EXPECT_EQ(static_cast<int>(l.histories.size()), BATCH_HISTORY_COUNT);

    // The quantizer gives an entry at its clip level (1.0 after scaling) the code of one unit.
    const std::int32_t n = 1;
    const double raw = 2.5, scale = 2.5, width = 14;
    double normalized = 0, code = 0;
    quantize_signal(&raw, n, &normalized, &code, &width, &scale);
    // Confirms that 2.5 / 2.5 came out as exactly 1.0, the clip level. Otherwise the code compared
    // next would belong to some other signal value and say nothing about the unit.
    EXPECT_EQ(normalized, 1.0);
    EXPECT_EQ(l.code_unit, code);

    // A study fills the lanes by the count the layout gives.
    EXPECT_EQ(l.lanes, LNS_LANES);
}

// Every arithmetic the query reports is one the options take by that name, and each parameter
// takes exactly its range, with the default a run takes when the parameter is not given.
TEST(BatchLayout, TheQueryReportsTheArithmeticsTheOptionsTake)
{
    const Layout l = layout_of(estim_a_batch);
    ASSERT_FALSE(l.arithmetics.empty());
    EXPECT_EQ(l.arithmetics.front().name, "lns") << "the plug-ins' own arithmetic comes first, the default";
    int with_parameters = 0;
    for (const Arithmetic& a : l.arithmetics) {
        // Options are a flat list of alternating names and values. An entry is either a text, with
        // a null pointer and count 0, or a number, with a null text, a pointer and count 1. The
        // texts are only pointed at, so the layout must stay alive during the call.
        OptionArgument chosen[2] = {{"arithmetic", nullptr, 0}, {a.name.c_str(), nullptr, 0}};
        RunSettings settings;
        CheckMessage message{};
        ASSERT_TRUE(batch_read_options(chosen, 2, 1, settings, message)) << a.name << ": " << message.text;
        EXPECT_EQ(ARITHMETIC_NAMES[static_cast<std::size_t>(settings.arithmetic)], a.name);
        // Naming an arithmetic alone must leave the settings at their defaults; the comparison
        // covers the whole parameter array, including the places of other arithmetics.
        EXPECT_EQ(settings.parameters, RunSettings{}.parameters) << a.name;
        // The parameters of the different arithmetics share one array, so the k-th parameter of
        // this one lies at first + k. This holds only if the query lists them in the order of that
        // array, which the checks below would expose.
        const auto first = static_cast<std::size_t>(ARITHMETIC_FIRST_PARAMETER[static_cast<std::size_t>(settings.arithmetic)]);
        for (std::size_t k = 0; k < a.parameters.size(); ++k) {
            const Parameter& p = a.parameters[k];
            ++with_parameters;
            EXPECT_EQ(p.default_value, RunSettings{}.parameters[first + k]) << a.name << " " << p.name;
            if (p.kind == "choice") {
                // By name or by number from 1, as the layout lists them; the index is what a run takes.
                ASSERT_EQ(p.choices.size(), static_cast<std::size_t>(p.max - p.min + 1)) << a.name << " " << p.name;
                for (std::size_t c = 0; c < p.choices.size(); ++c) {
                    // A choice is numbered from 1 by the caller but stored from 0: the second
                    // choice, c = 1, is asked for as 2 and must be stored as 1.
                    const double number = static_cast<double>(c + 1);
                    const OptionArgument forms[] = {{p.choices[c].c_str(), nullptr, 0}, {nullptr, &number, 1}};
                    for (const OptionArgument& form : forms) {
                        OptionArgument options[4] = {chosen[0], chosen[1], {p.name.c_str(), nullptr, 0}, form};
                        RunSettings s;
                        CheckMessage m{};
                        ASSERT_TRUE(batch_read_options(options, 4, 1, s, m)) << a.name << " " << p.name << ": " << m.text;
                        EXPECT_EQ(s.parameters[first + k], static_cast<int>(c)) << a.name << " " << p.choices[c];
                    }
                }
                // The nearest numbers on either side of the list: with three choices these are 0
                // and 4, and both must be refused.
                const double outside[] = {0.0, static_cast<double>(p.choices.size() + 1)};
                for (const double& number : outside) {
                    OptionArgument options[4] = {chosen[0], chosen[1], {p.name.c_str(), nullptr, 0}, {nullptr, &number, 1}};
                    RunSettings s;
                    CheckMessage m{};
                    EXPECT_FALSE(batch_read_options(options, 4, 1, s, m)) << a.name << " " << p.name << " = " << number;
                }
                // The probes below treat min and max as values to pass directly, which does not
                // suit choices, whose stored index is one less than the number given.
                continue;
            }
            EXPECT_TRUE(p.kind == "integer" || (p.kind == "logical" && p.min == 0 && p.max == 1)) << a.name << " " << p.name;
            // Four probes per parameter: both ends must be taken and the next whole number beyond
            // either must be refused. For a range of 2 to 8 they are 2, 8, 1 and 9.
            const struct {
                double value;
                bool taken;
                bool low;  // the arithmetic's other whole-number parameters at their lower end, else the upper
            } values[] = {{p.min, true, true}, {p.max, true, false}, {p.min - 1, false, true}, {p.max + 1, false, false}};
            for (const auto& v : values) {
                // A bound that one parameter sets on another (fixed's fraction bits below its word
                // bits) holds with the others at the same end of their ranges.
                std::vector<OptionArgument> options = {chosen[0], chosen[1]};
                for (const Parameter& other : a.parameters) {
                    // Compares addresses, which works because both references point into the same
                    // vector; it keeps the probed parameter from being given twice. Logical and
                    // choice parameters are left at their defaults.
                    if (&other != &p && other.kind == "integer") {
                        options.push_back({other.name.c_str(), nullptr, 0});
                        // Points at the bound inside the Parameter itself, not at a temporary, so
                        // the pointer is still valid when the options are read after the loop.
                        options.push_back({nullptr, v.low ? &other.min : &other.max, 1});
                    }
                }
                options.push_back({p.name.c_str(), nullptr, 0});
                options.push_back({nullptr, &v.value, 1});
                RunSettings s;
                CheckMessage m{};
                // The message is added to the failure text because a refusal of a value that
                // should be taken is explained only there.
                EXPECT_EQ(batch_read_options(options.data(), static_cast<int>(options.size()), 1, s, m), v.taken)
                    << a.name << " " << p.name << " = " << v.value << ": " << m.text;
                if (v.taken) {
                    // The stored value is compared only after an accepted probe, since a refused
                    // one has no result to look at.
                    EXPECT_EQ(s.parameters[first + k], v.value) << a.name << " " << p.name;
                }
            }
        }
    }
    // Guards the loops above: with no parameters reported at all they would check nothing and the
    // test would still pass.
    EXPECT_GT(with_parameters, 0) << "ideal_lns has its fraction bits";
}

// A preset the query reports runs as its arithmetic with the values it lists (half: float with 5
// exponent and 10 fraction bits), other parameters still free; a value it sets, given again by
// its option in either order, is refused naming that option.
TEST(BatchLayout, EveryReportedPresetRunsAsItsArithmeticWithItsValues)
{
    const Layout l = layout_of(estim_a_batch);
    // Gathers the presets in the order they are met across the arithmetics, for the comparison of
    // the full list at the end.
    std::vector<std::string> names;
    for (const Arithmetic& a : l.arithmetics) {
        for (const Preset& preset : a.presets) {
            names.push_back(preset.name);
            ASSERT_EQ(preset.set.size(), 2U) << preset.name;
            // Spells the preset out by hand, as the arithmetic's own name followed by its settings
            // as name and value pairs. Reading this and the short form must give equal settings.
            std::vector<OptionArgument> spelled = {{"arithmetic", nullptr, 0}, {a.name.c_str(), nullptr, 0}};
            for (std::size_t k = 0; k < preset.set.size(); ++k) {
                spelled.push_back({preset.set[k].c_str(), nullptr, 0});
                spelled.push_back({nullptr, &preset.values[k], 1});
            }
            const double saturate = 2.0;  // a parameter the preset leaves free
            // Both lists end with this same pair, which shows that a preset still accepts a
            // parameter it does not set; the pointer requires saturate to live until both lists
            // have been read.
            const OptionArgument free_one[2] = {{"overflow", nullptr, 0}, {nullptr, &saturate, 1}};
            spelled.insert(spelled.end(), std::begin(free_one), std::end(free_one));
            const OptionArgument named[4] = {{"arithmetic", nullptr, 0}, {preset.name.c_str(), nullptr, 0}, free_one[0],
                                             free_one[1]};
            RunSettings by_values, by_name;
            CheckMessage m{};
            ASSERT_TRUE(batch_read_options(spelled.data(), static_cast<int>(spelled.size()), 1, by_values, m)) << m.text;
            ASSERT_TRUE(batch_read_options(named, 4, 1, by_name, m)) << preset.name << ": " << m.text;
            EXPECT_EQ(by_name.arithmetic, by_values.arithmetic) << preset.name;
            EXPECT_EQ(by_name.parameters, by_values.parameters) << preset.name;
            // Positions in the option list count from 1: "arithmetic" is 1 and the preset's name,
            // its value, is 2. The spelled form is not checked for this, as its name stands at the
            // same place.
            EXPECT_EQ(by_name.arithmetic_arg, 2) << preset.name;
            for (std::size_t k = 0; k < preset.set.size(); ++k) {
                // Both orders are tried so that the refusal cannot depend on the preset having
                // been read before the option.
                for (const bool option_first : {false, true}) {
                    // Repeats the very value the preset sets, not a different one, so the refusal
                    // is shown to rest on the option being given and not on a conflict of numbers.
                    const OptionArgument again[2] = {{preset.set[k].c_str(), nullptr, 0}, {nullptr, &preset.values[k], 1}};
                    const OptionArgument options[4] = {option_first ? again[0] : named[0], option_first ? again[1] : named[1],
                                                       option_first ? named[0] : again[0], option_first ? named[1] : again[1]};
                    RunSettings s;
                    CheckMessage refusal{};
                    EXPECT_FALSE(batch_read_options(options, 4, 1, s, refusal)) << preset.name << " with " << preset.set[k];
                    // The position named is that of the offending option, not of the preset: 1
                    // when the option pair leads, 3 when the preset pair takes places 1 and 2.
                    const std::string expected = "argument " + std::to_string(option_first ? 1 : 3) + " (" + preset.set[k] +
                                                 ") cannot change the preset '" + preset.name + "'";
                    // rfind with start 0 can match only at the beginning, so this is a prefix
                    // test; further text after the quoted preset name is allowed.
                    EXPECT_EQ(std::string(refusal.text).rfind(expected, 0), 0U) << refusal.text;
                }
            }
        }
    }
    // Fixes the names and their order, and also catches an empty report, for which the loops above
    // would have run no check.
    EXPECT_EQ(names, (std::vector<std::string>{"half", "bfloat16", "tf32", "single"}));
}

TEST(BatchLayout, ANaNInAnyConvertedArgumentIsNotedByTheMonitorAtStepOne)
{
    // estim_c's in test_batch_estim_c.cpp, beside its fixture.
    expect_converted_nans_noted(estim_a_batch, estim_a_arrays(EstimASetup{}), make_record(5, 1, 1, 0, 3));
    // The batch entry and the fixture must belong to the same estimator, because the helper places
    // its NaNs by that entry's argument positions.
    expect_converted_nans_noted(estim_b_batch, estim_b_fixture(EstimBConfig{}), make_record(5, 1, 1, 1, 3));
}

TEST(BatchLayout, TheQueryHasOneOutput)
{
    const MexArrayPtr query(mex_layer_string(BATCH_LAYOUT_QUERY));
    const mxArray* prhs[] = {query.get()};
    mxArray* plhs[2] = {};
    // Counted after the query text has been created, so that array is in the count before and
    // after the call, and only arrays left by the call itself can make a difference.
    const std::int64_t live = mex_layer_live_arrays();
    try {
        gateway_batch_run(2, plhs, 1, prhs, estim_a_batch);
        // Reached only when no exception was thrown; FAIL also leaves the test, so the count below
        // is then not compared.
        FAIL() << "two outputs accepted";
    } catch (const MexError& e) {
        EXPECT_EQ(e.identifier, "estim_a_run:argument");
        // Looks for a part of the message only, so its other wording may change, while the
        // identifier above must match in full because a script can branch on it.
        EXPECT_NE(std::string(e.what()).find("one output"), std::string::npos) << e.what();
    }
    // Output arrays must not be made before the output count has been checked, or must be released
    // on refusal; either way the count returns to its earlier value.
    EXPECT_EQ(mex_layer_live_arrays(), live) << "a refused query created arrays";
}

}  // namespace
