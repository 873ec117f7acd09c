// Our MEX layer: arrays on the heap, errors as C++ exceptions.
#include "mex_layer.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

struct mxArray {
    std::size_t rows = 0, cols = 0;
    bool is_double = true;
    bool is_sparse = false;
    bool is_complex = false;
    std::vector<double> real, imag;
};

namespace {

// Test bookkeeping only; the gateway itself keeps nothing.
std::atomic<std::int64_t> live_arrays{0};

mxArray* make_array(mwSize m, mwSize n)
{
    if (m < 0 || n < 0) {
        throw std::invalid_argument("mex layer: negative dimension");
    }
    auto* a = new mxArray;
    a->rows = static_cast<std::size_t>(m);
    a->cols = static_cast<std::size_t>(n);
    a->real.assign(a->rows * a->cols, 0.0);
    ++live_arrays;
    return a;
}

void expect_size(const mxArray* a, const std::vector<double>& v)
{
    if (v.size() != a->rows * a->cols) {
        throw std::invalid_argument("mex layer: value count does not match the dimensions");
    }
}

}  // namespace

std::size_t mxGetM(const mxArray* a) { return a->rows; }
std::size_t mxGetN(const mxArray* a) { return a->cols; }

mxArray* mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity flag)
{
    mxArray* a = make_array(m, n);
    if (flag == mxCOMPLEX) {
        a->is_complex = true;
        a->imag.assign(a->real.size(), 0.0);
    }
    return a;
}

double* mxGetPr(const mxArray* a)
{
    return a->real.empty() ? nullptr : const_cast<double*>(a->real.data());
}

bool mxIsDouble(const mxArray* a) { return a->is_double; }
bool mxIsSparse(const mxArray* a) { return a->is_sparse; }

void mxDestroyArray(mxArray* a)
{
    if (a != nullptr) {
        --live_arrays;
        delete a;
    }
}

void mexErrMsgTxt(const char* text) { throw MexError(text != nullptr ? text : ""); }

void mexErrMsgIdAndTxt(const char* identifier, const char* format, ...)
{
    char text[1024];
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    throw MexError(text, identifier != nullptr ? identifier : "");
}

mxArray* mex_layer_real(mwSize m, mwSize n, const std::vector<double>& values)
{
    MexArrayPtr a(make_array(m, n));
    expect_size(a.get(), values);
    a->real = values;
    return a.release();
}

mxArray* mex_layer_complex(mwSize m, mwSize n, const std::vector<double>& re, const std::vector<double>& im)
{
    MexArrayPtr a(make_array(m, n));
    expect_size(a.get(), re);
    expect_size(a.get(), im);
    a->is_complex = true;
    a->real = re;
    a->imag = im;
    return a.release();
}

mxArray* mex_layer_non_double(mwSize m, mwSize n)
{
    mxArray* a = make_array(m, n);
    a->is_double = false;
    return a;
}

mxArray* mex_layer_sparse(mwSize m, mwSize n)
{
    mxArray* a = make_array(m, n);
    a->is_sparse = true;
    return a;
}

const double* mex_layer_imag(const mxArray* a) { return a->is_complex ? a->imag.data() : nullptr; }

std::vector<double> mex_layer_values(const mxArray* a) { return a->real; }

std::int64_t mex_layer_live_arrays() { return live_arrays.load(); }
