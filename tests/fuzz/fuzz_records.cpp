// libFuzzer target: the many-record form of one batch entry, NAME_run(T, S, U, Y, W), through our
// MEX layer. The input decodes as a single-form call (T, the K arrays, u, y, w); from it come
// 1 .. 11 records of mixed lengths (each a prefix of the signals) whose arrays differ in a few
// elements chosen by the input, so that some records run, some are refused and the lanes meet
// records of different lengths and states.
//
// A call either raises our layer's MexError naming a record or an argument, leaving no array
// behind, or runs; and then every output of every record is bit for bit the single form's on
// that record, which must run too.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_call.h"
#include "fuzz_input.h"

#ifndef FUZZ_PLUGIN_NAME
#error "FUZZ_PLUGIN_NAME names the batch entry linked into this target"
#endif

namespace {

constexpr int OUTPUTS = 9;  // the array sets, then the eight histories
constexpr std::size_t MAX_RECORDS = 11;

[[noreturn]] void fail(const std::string& what, const std::string& detail = {})
{
    std::fprintf(stderr, "%s records: %s %s\n", FUZZ_PLUGIN_NAME, what.c_str(), detail.c_str());
    std::abort();
}

Outcome call(int nlhs, const std::vector<const mxArray*>& inputs)
{
    Outcome out = fuzz_call(nlhs, inputs);
    if (!out.foreign.empty()) {
        fail("raised something other than a MEX error:", out.foreign);
    }
    if (out.left_behind) {
        fail("left arrays behind after the error", out.error);
    }
    return out;
}

bool same_bits(const mxArray* a, const mxArray* b)
{
    if (mxGetM(a) != mxGetM(b) || mxGetN(a) != mxGetN(b)) {
        return false;
    }
    const std::vector<double> x = mex_layer_values(a), y = mex_layer_values(b);
    return x.size() == y.size() && (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof(double)) == 0);
}

// The first rows of a samples x channels signal.
std::vector<double> first_rows(const FuzzArray& s, std::uint32_t rows)
{
    std::vector<double> out;
    for (std::uint32_t c = 0; c < s.cols; ++c) {
        for (std::uint32_t t = 0; t < rows; ++t) {
            out.push_back(s.values[static_cast<std::size_t>(t) + static_cast<std::size_t>(c) * s.rows]);
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const FuzzCall base = decode_fuzz_call(data, size);
    const std::size_t k_arrays = FUZZ_ARRAY_COUNT;
    if (base.arrays.size() != k_arrays + 4) {
        return 0;  // not a single-form call: the single target covers those
    }
    for (const FuzzArray& a : base.arrays) {
        if (a.kind != FuzzArrayKind::real) return 0;
    }
    const std::size_t records = 1 + static_cast<std::size_t>(base.output_count) % MAX_RECORDS;
    // Every value of the base T's array and the signal's rows bound the records' lengths.
    const FuzzArray& t_base = base.arrays[0];
    const double t0 = t_base.values.empty() ? 0.0 : t_base.values[0];
    std::vector<MexArrayPtr> sets, signals[3];
    std::vector<double> lengths;
    for (std::size_t r = 0; r < records; ++r) {
        MexArrayPtr set(mxCreateCellMatrix(1, static_cast<mwSize>(k_arrays)));
        for (std::size_t k = 0; k < k_arrays; ++k) {
            FuzzArray a = base.arrays[k + 1];
            // Record r > 0 differs from the base in one element of one array, by the input's own values.
            if (r > 0 && !a.values.empty() && (k + 3 * r) % k_arrays == 0) {
                a.values[r % a.values.size()] += static_cast<double>(r) / 8.0;
            }
            mxSetCell(set.get(), k, mex_layer_real(static_cast<mwSize>(a.rows), static_cast<mwSize>(a.cols), a.values));
        }
        sets.push_back(std::move(set));
        // Record r takes the first T - r samples (or the base's T where that is no whole number >= r).
        const bool whole = t0 >= static_cast<double>(r) && t0 <= 4096.0 && t0 == static_cast<double>(static_cast<int>(t0));
        const double t = whole ? t0 - static_cast<double>(r % 4) : t0;
        lengths.push_back(t);
        for (int s = 0; s < 3; ++s) {
            const FuzzArray& sig = base.arrays[k_arrays + 1 + static_cast<std::size_t>(s)];
            const bool cut = whole && sig.rows == static_cast<std::uint32_t>(t0) && sig.cols >= 1;
            const std::uint32_t rows = cut ? static_cast<std::uint32_t>(t) : sig.rows;
            signals[s].emplace_back(cut ? mex_layer_real(static_cast<mwSize>(rows), static_cast<mwSize>(sig.cols),
                                                         first_rows(sig, rows))
                                        : mex_layer_real(static_cast<mwSize>(sig.rows), static_cast<mwSize>(sig.cols),
                                                         sig.values));
        }
    }
    MexArrayPtr T(mex_layer_real(1, static_cast<mwSize>(records), lengths));
    MexArrayPtr S(mxCreateCellMatrix(1, static_cast<mwSize>(records)));
    MexArrayPtr cells[3];
    for (int s = 0; s < 3; ++s) cells[s].reset(mxCreateCellMatrix(1, static_cast<mwSize>(records)));
    // The cells hold copies: the records' own arrays stay for the single calls.
    for (std::size_t r = 0; r < records; ++r) {
        MexArrayPtr copy(mxCreateCellMatrix(1, static_cast<mwSize>(k_arrays)));
        for (std::size_t k = 0; k < k_arrays; ++k) {
            const mxArray* a = mex_layer_cell(sets[r].get(), k);
            mxSetCell(copy.get(), k, mex_layer_real(static_cast<mwSize>(mxGetM(a)), static_cast<mwSize>(mxGetN(a)),
                                                    mex_layer_values(a)));
        }
        mxSetCell(S.get(), r, copy.release());
        for (int s = 0; s < 3; ++s) {
            const mxArray* x = signals[s][r].get();
            mxSetCell(cells[s].get(), r,
                      mex_layer_real(static_cast<mwSize>(mxGetM(x)), static_cast<mwSize>(mxGetN(x)), mex_layer_values(x)));
        }
    }
    const Outcome many = call(OUTPUTS, {T.get(), S.get(), cells[0].get(), cells[1].get(), cells[2].get()});
    if (!many.ok) {
        if (many.error.rfind("record ", 0) != 0 && many.error.rfind("argument ", 0) != 0) {
            fail("raised a message that names no record or argument:", many.error);
        }
        return 0;
    }
    for (std::size_t r = 0; r < records; ++r) {
        MexArrayPtr t(mxCreateDoubleScalar(lengths[r]));
        std::vector<const mxArray*> inputs{t.get()};
        for (std::size_t k = 0; k < k_arrays; ++k) inputs.push_back(mex_layer_cell(sets[r].get(), k));
        for (int s = 0; s < 3; ++s) inputs.push_back(signals[s][r].get());
        const Outcome one = call(static_cast<int>(k_arrays) + OUTPUTS - 1, inputs);
        if (!one.ok) {
            fail("ran many records, but record " + std::to_string(r + 1) + " alone is refused:", one.error);
        }
        const mxArray* set_out = mex_layer_cell(many.outputs[0].get(), r);
        for (std::size_t k = 0; k < k_arrays; ++k) {
            if (!same_bits(mex_layer_cell(set_out, k), one.outputs[k].get())) {
                fail("record " + std::to_string(r + 1) + ": array", std::to_string(k + 1) + " differs from its single run");
            }
        }
        for (int h = 1; h < OUTPUTS; ++h) {
            if (!same_bits(mex_layer_cell(many.outputs[static_cast<std::size_t>(h)].get(), r),
                           one.outputs[k_arrays + static_cast<std::size_t>(h) - 1].get())) {
                fail("record " + std::to_string(r + 1) + ": history", std::to_string(h) + " differs from its single run");
            }
        }
    }
    return 0;
}
