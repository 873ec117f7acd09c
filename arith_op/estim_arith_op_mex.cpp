// MEX entry of estim_arith_op: reads the arguments into the host-free forms of arith_op.h and
// gives back what they make. Every check and message is there.
#include <cstdio>
#include <string>
#include <vector>

#include "mex.h"

#include "arith_op/arith_op.h"

namespace {

constexpr std::size_t MESSAGE_SIZE = 512;

// mxArrayToString returns a new buffer that the caller frees; the text is copied out first, and a
// null buffer gives an empty text.
std::string text_of(const mxArray* x)
{
    char* c = mxArrayToString(x);
    std::string t = c == nullptr ? std::string() : std::string(c);
    mxFree(c);
    return t;
}

// Takes a char row and the 0x0 ''; a char matrix of several rows is refused, and so is a string
// object, which is not of class char.
bool is_text(const mxArray* x) { return mxIsChar(x) && mxGetNumberOfDimensions(x) == 2 && mxGetM(x) <= 1; }

// Never refuses: what is neither a text nor a real scalar keeps the form other, and setting_value
// refuses it with the setting's name in the message.
ArithGiven given_of(const mxArray* x)
{
    ArithGiven g;
    if (is_text(x)) {
        g.form = ArithGiven::text;
        g.text_value = text_of(x);
    } else if ((mxIsNumeric(x) || mxIsLogical(x)) && !mxIsComplex(x) && mxGetNumberOfElements(x) == 1) {
        g.form = ArithGiven::number;
        g.number_value = mxGetScalar(x);
    }
    return g;
}

mxArray* array_of(const ArithGiven& g)
{
    if (g.form == ArithGiven::text) return mxCreateString(g.text_value.c_str());
    if (g.logical) return mxCreateLogicalScalar(g.number_value != 0.0);
    return mxCreateDoubleScalar(g.number_value);
}

// mxSetCell stores the pointer without a copy, so the cell takes over the items and an item must
// not belong to anything else.
mxArray* cell_row(const std::vector<mxArray*>& items)
{
    mxArray* c = mxCreateCellMatrix(1, static_cast<mwSize>(items.size()));
    for (std::size_t i = 0; i < items.size(); ++i) mxSetCell(c, static_cast<mwIndex>(i), items[i]);
    return c;
}

// The struct a script holds: kind, the settings, label, and options for the batch entries.
mxArray* struct_of(const HeldArithmetic& held)
{
    const auto fields = arith_fields(held);
    mxArray* out = mxCreateStructMatrix(1, 1, 0, nullptr);
    std::vector<mxArray*> options{mxCreateString("arithmetic"), mxCreateString(held.row->name)};
    for (const auto& [name, value] : fields) {
        mxAddField(out, name.c_str());
        mxSetField(out, 0, name.c_str(), array_of(value));
        // The kind already heads options, and the label is derived from the settings rather than
        // being one.
        if (name != "kind" && name != "label") {
            options.push_back(mxCreateString(name.c_str()));
            // A second array is made, as the one set in the struct already belongs to it.
            options.push_back(array_of(value));
        }
    }
    mxAddField(out, "options");
    mxSetField(out, 0, "options", cell_row(options));
    return out;
}

HeldArithmetic arithmetic_of(const mxArray* a)
{
    std::string kind;
    const bool one_struct = mxIsStruct(a) && mxGetNumberOfElements(a) == 1;
    const mxArray* k = one_struct ? mxGetField(a, 0, "kind") : nullptr;
    if (k != nullptr && is_text(k)) kind = text_of(k);
    // The lambda calls mxGetField without a check of its own: arith_from_struct reads fields only
    // after a kind has matched, which implies that a is a single struct.
    return arith_from_struct(k != nullptr && is_text(k) ? kind.c_str() : nullptr, [&](const char* name, ArithGiven& g) {
        const mxArray* f = mxGetField(a, 0, name);
        if (f == nullptr) return false;
        g = given_of(f);
        return true;
    });
}

// The rows of every arithmetic: name, settings (name, type, min, max, default, choices), presets.
mxArray* settings_table()
{
    const char* kind_fields[] = {"kind", "settings", "presets"};
    const char* setting_fields[] = {"name", "type", "min", "max", "default", "choices"};
    // Indexed by the value of SettingKind, so the order here must follow its enumerators.
    const char* type_names[] = {"integer", "choice", "logical"};
    const auto kinds = arith_kinds();
    mxArray* out = mxCreateStructMatrix(1, static_cast<mwSize>(kinds.size()), 3, kind_fields);
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        const ArithKindRow& row = kinds[k];
        mxArray* settings = mxCreateStructMatrix(1, static_cast<mwSize>(row.settings.size()), 6, setting_fields);
        for (std::size_t i = 0; i < row.settings.size(); ++i) {
            const ArithmeticSetting& s = row.settings[i];
            std::vector<mxArray*> choices;
            for (const char* c : s.choices) choices.push_back(mxCreateString(c));
            mxSetField(settings, static_cast<mwIndex>(i), "name", mxCreateString(s.name));
            mxSetField(settings, static_cast<mwIndex>(i), "type", mxCreateString(type_names[static_cast<int>(s.kind)]));
            mxSetField(settings, static_cast<mwIndex>(i), "min", mxCreateDoubleScalar(s.min));
            mxSetField(settings, static_cast<mwIndex>(i), "max", mxCreateDoubleScalar(s.max));
            // A choice's default is held as an index and shown as its text; min and max stay
            // numbers.
            mxSetField(settings, static_cast<mwIndex>(i), "default", s.kind == SettingKind::choice ? mxCreateString(s.choices[s.default_value])
                                                                              : mxCreateDoubleScalar(s.default_value));
            mxSetField(settings, static_cast<mwIndex>(i), "choices", cell_row(choices));
        }
        std::vector<mxArray*> presets;
        for (const ArithmeticPreset& p : row.presets) {
            // Made as 'make' would with the preset's name alone, so the listing shows exactly the
            // struct a script gets.
            presets.push_back(struct_of(arith_make(p.name, {})));
        }
        mxSetField(out, static_cast<mwIndex>(k), "kind", mxCreateString(row.name));
        mxSetField(out, static_cast<mwIndex>(k), "settings", settings);
        mxSetField(out, static_cast<mwIndex>(k), "presets", cell_row(presets));
    }
    return out;
}

// arith_op_run reads mxGetPr as one double per element. Another numeric class has another element
// type, and a sparse array stores only its nonzeros.
bool real_double(const mxArray* x) { return mxIsDouble(x) && !mxIsComplex(x) && !mxIsSparse(x); }

bool same_dims(const mxArray* x, const mxArray* y)
{
    const mwSize n = mxGetNumberOfDimensions(x);
    if (n != mxGetNumberOfDimensions(y)) return false;
    for (mwSize i = 0; i < n; ++i) {
        if (mxGetDimensions(x)[i] != mxGetDimensions(y)[i]) return false;
    }
    return true;
}

void run_op(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    // prhs[0] exists, since dispatch refuses a call without arguments; nothing past it may be read
    // before nrhs is checked.
    const HeldArithmetic held = arithmetic_of(prhs[0]);
    if (nrhs < 2 || !is_text(prhs[1])) {
        throw std::invalid_argument("argument 2 (op) must be a text, one of " + arith_name_list(arith_ops()));
    }
    const ArithOpRow& op = arith_op_named(text_of(prhs[1]));
    // For add the count must be 4 and for sqrt 3, which makes prhs[2], and prhs[3] for two
    // operands, valid below.
    if (nrhs != 2 + op.operand_count) {
        throw std::invalid_argument("operation '" + std::string(op.name) + "' takes " +
                                    std::to_string(2 + op.operand_count) + " arguments (" +
                                    (op.operand_count == 1 ? "a, op, x" : "a, op, x, y") + "), got " +
                                    std::to_string(nrhs));
    }
    if (nlhs > 2) throw std::invalid_argument("at most 2 outputs (z, status), got " + std::to_string(nlhs));
    for (int i = 2; i < nrhs; ++i) {
        if (!real_double(prhs[i])) {
            throw std::invalid_argument("argument " + std::to_string(i + 1) + (i == 2 ? " (x)" : " (y)") +
                                        " must be a real double array");
        }
    }
    const mxArray* x = prhs[2];
    const mxArray* y = op.operand_count == 2 ? prhs[3] : nullptr;
    const ArithShape shape = y == nullptr ? ArithShape{mxGetNumberOfElements(x), 1, 0, 0}
                                          : arith_shape(mxGetNumberOfElements(x), mxGetNumberOfElements(y), same_dims(x, y));
    const mxArray* like = shape.shape_from == 0 ? x : y;
    // plhs[0] is filled even when nlhs is 0: MATLAB then still shows it as ans.
    plhs[0] = mxCreateNumericArray(mxGetNumberOfDimensions(like), mxGetDimensions(like), mxDOUBLE_CLASS, mxREAL);
    // Stays null when no second output is asked for, and arith_op_run then writes no status.
    double* s = nullptr;
    if (nlhs == 2) {
        plhs[1] = mxCreateNumericArray(mxGetNumberOfDimensions(like), mxGetDimensions(like), mxDOUBLE_CLASS, mxREAL);
        s = mxGetPr(plhs[1]);
    }
    arith_op_run(held, op.op, shape.count, mxGetPr(x), shape.x_step, y == nullptr ? nullptr : mxGetPr(y), shape.y_step,
                 mxGetPr(plhs[0]), s);
}

// The forms: ('settings'), ('make', kind or struct, name, value, ...), ('label', a), (a, op, x, y).
void dispatch(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    const std::string usage =
        "expected estim_arith_op(a, op, x, y), ('settings'), ('make', kind, name, value, ...) or ('label', a)";
    if (nrhs < 1) throw std::invalid_argument("no arguments; " + usage);
    // The first argument's type picks the form: a text names a command, and all else is taken as
    // an arithmetic.
    if (!is_text(prhs[0])) {
        run_op(nlhs, plhs, nrhs, prhs);
        return;
    }
    const std::string form = text_of(prhs[0]);
    // Each command tests its own argument count, so a known command with a wrong count falls to
    // the usage message at the end.
    if (form == "settings" && nrhs == 1) {
        plhs[0] = settings_table();
    } else if (form == "label" && nrhs == 2) {
        plhs[0] = mxCreateString(arith_label(arithmetic_of(prhs[1])).c_str());
    } else if (form == "make" && nrhs >= 2) {
        if (!is_text(prhs[1])) {
            if (nrhs > 2) throw std::invalid_argument("argument 2 (a): a struct takes no settings after it");
            // The struct is read and built anew, which checks its values and renews its label and
            // options.
            plhs[0] = struct_of(arithmetic_of(prhs[1]));
            return;
        }
        // 'make' and the kind are 2 arguments and each pair adds 2, so an odd nrhs, 3 for a name
        // alone, lacks a value. The loop relies on this when it reads prhs[i + 1].
        if (nrhs % 2 != 0) throw ArithSettingError("settings come as name, value pairs; got a name without a value");
        std::vector<std::pair<std::string, ArithGiven>> given;
        for (int i = 2; i < nrhs; i += 2) {
            if (!is_text(prhs[i])) {
                throw ArithSettingError("argument " + std::to_string(i + 1) + " must be the name of a setting");
            }
            given.emplace_back(text_of(prhs[i]), given_of(prhs[i + 1]));
        }
        plhs[0] = struct_of(arith_make(text_of(prhs[1]), given));
    } else {
        throw std::invalid_argument("argument 1: '" + form.substr(0, 32) + "' with " + std::to_string(nrhs) +
                                    " arguments; " + usage);
    }
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    // The text is copied into a plain array so that mexErrMsgIdAndTxt, which does not return, is
    // called after the exception and its strings are gone.
    char message[MESSAGE_SIZE] = {};
    const char* id = nullptr;
    // The two derived types are caught before std::exception, which would otherwise take them and
    // give every error the argument identifier.
    try {
        dispatch(nlhs, plhs, nrhs, prhs);
        return;
    } catch (const ArithSettingError& e) {
        id = "estim_arith_op:setting";
        std::snprintf(message, sizeof message, "%s", e.what());
    } catch (const ArithNotArithmetic& e) {
        id = "estim_arith_op:arithmetic";
        std::snprintf(message, sizeof message, "%s", e.what());
    } catch (const std::exception& e) {
        id = "estim_arith_op:argument";
        std::snprintf(message, sizeof message, "%s", e.what());
    }
    // Passed through %s, as a percent sign in the text would otherwise be read as a format.
    mexErrMsgIdAndTxt(id, "%s", message);
}
