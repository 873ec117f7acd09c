// libFuzzer target: lns_op's mexFunction through our MEX layer, with any operation name, argument
// count, class, shape and value.
//
// A call must either run or raise our layer's MexError under lns_op:argument with a message that
// names what is wrong, creating no output; it is refused exactly when a reading of the call
// written here, apart from lns_op's own checks, finds it wrong, and a refused value is one that
// is not of its set. A call that runs must leave its inputs unchanged and give, element by
// element, what the word-level functions of lns/ give for the same operands: words of the word
// set and statuses 0 .. 7.
//
// Input bytes, read in order (missing bytes read as zero, so every byte string is a call):
//   name    modulo 16: 0 .. 8 an operation, 9 an unknown one, 10 '', 10 + n: the next n bytes
//   form    bits 0-1 case (as given, upper, alternate), bit 2 a NUL inserted, bit 3 not a text;
//           bits 4-5 the outputs (0 .. 3)
//   count   0 .. 4 the operation's argument count, 5 one fewer, 6 one more, 7 no argument
//   then per operand: a class byte (0 complex, 1 sparse, 2 another class, else real double),
//   a shape byte (below 64 a scalar, for b below 128 a's shape, else 2 to 4 dimensions from the
//   next bytes) and per element a value byte: 0-2 a word of 19 random bits (sign-extended when
//   bit 3 is set), 3 a log near the log range, 4 a status 0 .. 9, 5 a value from `special`,
//   6-7 the next 8 bytes as a double.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lns/lns_operations.h"
#include "lns/lns_convert.h"
#include "lns/lns_int.h"
#include "lns/lns_word.h"
#include "mex.h"
#include "mex_layer.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail = {})
{
    std::fprintf(stderr, "lns_op: %s %s\n", what, detail.c_str());
    std::abort();
}

class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
    std::uint32_t bits(int n)
    {
        std::uint32_t v = 0;
        for (int i = 0; i < n; i += 8) v |= static_cast<std::uint32_t>(next()) << i;
        return v & ((std::uint32_t{1} << n) - 1);
    }
    double raw()
    {
        std::uint64_t v = 0;
        for (int i = 0; i < 64; i += 8) v |= static_cast<std::uint64_t>(next()) << i;
        double x;
        std::memcpy(&x, &v, sizeof x);
        return x;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_, at_ = 0;
};

enum class Kind { doubles, words, logs, statuses };

struct Op {
    const char* name;
    int operands;
    Kind kinds[2];
};

// What each operation takes, as its help says.
constexpr Op ops[] = {
    {"from_double", 1, {Kind::doubles}},    {"to_double", 1, {Kind::words}},
    {"sqrt", 1, {Kind::words}},             {"unpack", 1, {Kind::words}},
    {"mul", 2, {Kind::words, Kind::words}}, {"div", 2, {Kind::words, Kind::words}},
    {"add", 2, {Kind::words, Kind::words}}, {"sub", 2, {Kind::words, Kind::words}},
    {"pack", 2, {Kind::logs, Kind::statuses}},
};
constexpr int OP_COUNT = sizeof ops / sizeof ops[0];

const double special[32] = {NAN,       INFINITY,  -INFINITY, -0.0,      0.5,        -131072,   524288,  524287,
                            2147483648.0, -2147483648.0, -2147483649.0, 1e10, 393216, 131072,  262144,  262143,
                            -262144,   -262145,   1e300,     5e-324,    1023.5,     -0.5,      131071,  -131071,
                            131073,    -131073,   0.1,       7,         8,          2,         3,       -1};

bool integral(double x) { return std::isfinite(x) && x == std::floor(x); }

// A word as the plug-ins carry it: its 19-bit code c, or c sign-extended when bit 18 is set,
// except the invalid code's sign-extended form; and the code's log field is reserved only for
// the zero and the invalid word, which have no other form.
bool is_word(double x)
{
    if (!integral(x) || x < -(1 << 19) || x >= (1 << 19)) return false;
    const auto v = static_cast<std::int64_t>(x);
    const std::int64_t code = v & 0x7FFFF;
    if (v != code && !(code >= (1 << 18) && v == code - (1 << 19))) return false;
    const bool reserved = (code & 0x3FFFF) == 0x20000;
    return !reserved || v == LNS_ZERO || v == LNS_INVALID;
}
bool is_status(double x) { return integral(x) && x >= 0 && x <= 7; }
bool has_log(double status) { return status == 0 || status == 1 || status == 4 || status == 5; }
bool is_log(double x, double status)
{
    return !is_status(status) || !has_log(status) || (integral(x) && std::fabs(x) <= LNS_LOG_MAX);
}

struct Operand {
    std::uint8_t cls = 255;  // 0 complex, 1 sparse, 2 another class, else real
    std::vector<mwSize> dims;
    std::vector<double> values;
    bool real() const { return cls > 2; }
};

double value(Bytes& in)
{
    const std::uint8_t v = in.next();
    switch (v % 8) {
    case 0:
    case 1:
    case 2: {
        const auto code = static_cast<std::int32_t>(in.bits(19));
        return (v & 8) != 0 && code >= (1 << 18) ? code - (1 << 19) : code;
    }
    case 3: return static_cast<double>(static_cast<std::int32_t>(in.bits(18)) - 131072 + (v >> 3) % 4 - 1);
    case 4: return (v >> 3) % 10;
    case 5: return special[v >> 3];
    default: return in.raw();
    }
}

Operand operand(Bytes& in, const Operand* first)
{
    Operand x;
    x.cls = in.next() % 16;
    const std::uint8_t h = in.next();
    if (h < 64) {
        x.dims = {1, 1};
    } else if (h < 128 && first != nullptr) {
        x.dims = first->dims;
    } else {
        x.dims = {static_cast<mwSize>(in.next() % 33)};
        for (int i = 1; i < 2 + h % 3; ++i) x.dims.push_back(in.next() % 4);
        while (x.dims.size() > 2 && x.dims.back() == 1) x.dims.pop_back();  // as hosts keep them
    }
    if (!x.real()) x.dims = {x.dims[0], x.dims[1]};
    std::size_t n = 1;
    for (mwSize d : x.dims) n *= static_cast<std::size_t>(d);
    for (std::size_t i = 0; i < n; ++i) x.values.push_back(value(in));
    return x;
}

mxArray* make_array(const Operand& x)
{
    const mwSize m = x.dims[0], n = x.dims[1];
    switch (x.cls) {
    case 0: return mex_layer_complex(m, n, x.values, x.values);
    case 1: return mex_layer_sparse(m, n);
    case 2: return mex_layer_non_double(m, n);
    default: return mex_layer_real_dims(x.dims, x.values);
    }
}

bool printable(const std::string& text)
{
    for (char c : text) {
        if (c < ' ' || c > '~') return false;
    }
    return !text.empty();
}

bool same_bits(const std::vector<double>& a, const double* b)
{
    return a.empty() || std::memcmp(a.data(), b, a.size() * sizeof(double)) == 0;
}

std::string number(double x)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", x);
    return text;
}

// What lns/ gives for one element; word_out: the result is a word (not a double or a log).
void expected(int op, double x, double y, double& w, double& s, bool& word_out)
{
    const LnsWord p = trunc_to_int32(x), q = trunc_to_int32(y);  // a from_double x or a log not read may be NaN
    const auto status = [](LnsStatus t) { return static_cast<double>(static_cast<int>(t)); };
    word_out = true;
    LnsResult r{};
    switch (op) {
    case 0: r = lns_word_from_double(x); break;
    case 1:
        word_out = false;
        w = lns_word_to_double(p);
        s = status(lns_decode(p).status);
        return;
    case 2:
        r = lns_sqrt_with_status(p);
        r.status = lns_decode(r.word).status;
        break;
    case 3: {
        const LnsDecoded d = lns_decode(p);
        word_out = false;
        w = d.status == LnsStatus::zero || d.status == LnsStatus::invalid ? x : d.log_q10;
        s = status(d.status);
        return;
    }
    case 4: r = lns_mul_with_status(p, q); break;
    case 5: r = lns_div_with_status(p, q); break;
    case 6: r = lns_add_with_status(p, q); break;
    case 7: r = lns_sub_with_status(p, q); break;
    default:
        w = lns_encode(p, static_cast<LnsStatus>(q));
        s = y;
        return;
    }
    w = r.word;
    s = status(r.status);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Bytes in(data, size);
    const std::uint8_t name_byte = in.next();
    const std::uint8_t form = in.next();
    const std::uint8_t count_byte = in.next();

    const int chosen = name_byte % 16 < OP_COUNT ? name_byte % 16 : -1;
    std::string name = chosen >= 0 ? ops[chosen].name : name_byte % 16 == 9 ? "frobnicate" : "";
    if (name_byte % 16 >= 11) {
        for (int i = 0; i < name_byte % 16 - 10; ++i) name.push_back(static_cast<char>(in.next()));
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        const bool upper = (form & 3) == 1 || ((form & 3) == 2 && i % 2 == 1);
        if (upper && name[i] >= 'a' && name[i] <= 'z') name[i] = static_cast<char>(name[i] - 'a' + 'A');
    }
    const bool has_nul = (form & 4) != 0;
    if (has_nul) name.insert(name.size() / 2, 1, '\0');
    const bool is_text = (form & 8) == 0;
    const int nlhs = (form >> 4) & 3;

    int matched = -1;
    for (int k = 0; k < OP_COUNT; ++k) {
        std::string lower = name;
        for (char& c : lower) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower == ops[k].name) matched = k;
    }
    const int wanted = matched >= 0 ? ops[matched].operands : chosen >= 0 ? ops[chosen].operands : 1;
    const int c = count_byte % 8;
    const int nrhs = c <= 4 ? wanted + 1 : c == 5 ? wanted : c == 6 ? wanted + 2 : 0;

    std::vector<Operand> operands;
    for (int i = 1; i < nrhs; ++i) operands.push_back(operand(in, operands.empty() ? nullptr : &operands[0]));

    // The reading of the call apart from lns_op: its form, then its values.
    bool form_ok = nrhs >= 1 && is_text && !has_nul && matched >= 0 && nrhs == ops[matched].operands + 1 && nlhs <= 2;
    for (const Operand& x : operands) form_ok = form_ok && x.real();
    std::size_t count = operands.empty() ? 0 : operands[0].values.size();
    std::size_t step[2] = {1, 0};
    if (form_ok && operands.size() == 2) {
        if (operands[0].dims == operands[1].dims) {
            step[1] = 1;
        } else if (operands[1].values.size() == 1) {
        } else if (operands[0].values.size() == 1) {
            step[0] = 0;
            step[1] = 1;
            count = operands[1].values.size();
        } else {
            form_ok = false;
        }
    }
    std::vector<std::vector<bool>> refused(operands.size());
    bool values_ok = true;
    if (form_ok) {
        for (std::size_t k = 0; k < operands.size(); ++k) {
            refused[k].assign(operands[k].values.size(), false);
            for (std::size_t i = 0; i < count; ++i) {
                const double x = operands[k].values[i * step[k]];
                const Kind kind = ops[matched].kinds[k];
                const bool ok = kind == Kind::words      ? is_word(x)
                                : kind == Kind::statuses ? is_status(x)
                                : kind == Kind::logs     ? is_log(x, operands[1].values[i * step[1]])
                                                         : true;
                if (!ok) refused[k][i * step[k]] = true;
                values_ok = values_ok && ok;
            }
            // A scalar against an empty array is still read.
            if (count == 0 && step[k] == 0 && ops[matched].kinds[k] != Kind::logs) {
                const double x = operands[k].values[0];
                const Kind kind = ops[matched].kinds[k];
                const bool ok = kind == Kind::words ? is_word(x) : kind == Kind::statuses ? is_status(x) : true;
                refused[k][0] = !ok;
                values_ok = values_ok && ok;
            }
        }
    }

    std::vector<mxArray*> args;
    if (nrhs >= 1) args.push_back(is_text ? mex_layer_string(name) : mxCreateDoubleScalar(1.0));
    for (const Operand& x : operands) args.push_back(make_array(x));
    mxArray* plhs[4] = {};
    const std::int64_t live = mex_layer_live_arrays();
    bool ran = false;
    try {
        mexFunction(nlhs, plhs, nrhs, const_cast<const mxArray**>(args.data()));
        ran = true;
    } catch (const MexError& e) {
        const std::string text = e.what();
        if (e.identifier != "lns_op:argument") fail("refused under another identifier:", e.identifier + ": " + text);
        if (!printable(text)) fail("refused with an empty or unprintable message");
        if (mex_layer_live_arrays() != live) fail("a refused call created outputs:", text);
        if (form_ok && values_ok) fail("refused a call of words in their sets:", name + ": " + text);
        const bool names_it = text.rfind("argument", 0) == 0 || text.rfind("operation '", 0) == 0 ||
                              text.rfind("no arguments", 0) == 0 || text.rfind("at most 2 outputs", 0) == 0;
        if (!names_it) fail("the message names no argument:", text);
        if (form_ok) {  // a value: the element named is one outside its set
            int k = 0;
            std::size_t element = 0;
            char letter = 0;
            if (std::sscanf(text.c_str(), "argument %d (%c), element %zu:", &k, &letter, &element) != 3 || k < 2 ||
                k > 3 || element < 1 || element > operands[k - 2].values.size() || !refused[k - 2][element - 1]) {
                fail("the element named is not one outside its set:", text);
            }
        }
    } catch (const std::exception& e) {
        fail("threw something else than the layer's error:", e.what());
    }

    if (ran) {
        if (!form_ok || !values_ok) fail("ran a call that is wrong:", name);
        for (std::size_t k = 0; k < operands.size(); ++k) {
            if (!same_bits(operands[k].values, mxGetPr(args[k + 1]))) fail("changed an input in place");
        }
        const Operand& shape = operands[step[0] == 0 && operands.size() == 2 ? 1 : 0];
        if (plhs[0] == nullptr || (nlhs == 2) != (plhs[1] != nullptr)) fail("made the wrong outputs");
        for (int o = 0; o < 2 && plhs[o] != nullptr; ++o) {
            const auto n = static_cast<std::size_t>(mxGetNumberOfDimensions(plhs[o]));
            const std::vector<mwSize> dims(mxGetDimensions(plhs[o]), mxGetDimensions(plhs[o]) + n);
            if (dims != shape.dims) fail("an output has not the shape of its operand");
        }
        const double* w = mxGetPr(plhs[0]);
        const double* s = plhs[1] != nullptr ? mxGetPr(plhs[1]) : nullptr;
        for (std::size_t i = 0; i < count; ++i) {
            const double x = operands[0].values[i * step[0]];
            const double y = operands.size() == 2 ? operands[1].values[i * step[1]] : 0.0;
            double want_w = 0, want_s = 0;
            bool word_out = false;
            expected(matched, x, y, want_w, want_s, word_out);
            const std::string at = std::string(ops[matched].name) + "(" + number(x) + ", " + number(y) + ")";
            const std::string got = at + " gives " + number(w[i]) + " status " + (s != nullptr ? number(s[i]) : "-");
            if (std::memcmp(&w[i], &want_w, sizeof want_w) != 0) {
                fail("result differs from lns/:", got + ", expected " + number(want_w));
            }
            if (word_out && !is_word(w[i])) fail("result is not a word:", got);
            if (s != nullptr && (s[i] != want_s || !is_status(s[i]))) {
                fail("status differs from lns/:", got + ", expected " + number(want_s));
            }
        }
    }
    for (mxArray* a : plhs) mxDestroyArray(a);
    for (mxArray* a : args) mxDestroyArray(a);
    return 0;
}
