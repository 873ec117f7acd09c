// Test side of our MEX layer: the error type, array constructors of every kind the tests pass, ownership.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "mex.h"

// What mexErrMsgTxt and mexErrMsgIdAndTxt throw; what() is the text, identifier empty for the first.
struct MexError : std::runtime_error {
    explicit MexError(const std::string& text, std::string id = {})
        : std::runtime_error(text), identifier(std::move(id))
    {
    }
    std::string identifier;
};

// A real double m x n array holding `values` column-major (values.size() must be m * n).
mxArray* mex_layer_real(mwSize m, mwSize n, const std::vector<double>& values);
// A complex double array with real part `re` and imaginary part `im`.
mxArray* mex_layer_complex(mwSize m, mwSize n, const std::vector<double>& re, const std::vector<double>& im);
// An array of another class (it stands for single, int32, char ...): not double.
mxArray* mex_layer_non_double(mwSize m, mwSize n);
// A sparse double array of m x n (no stored entries).
mxArray* mex_layer_sparse(mwSize m, mwSize n);

// The imaginary data of a complex array, null otherwise.
const double* mex_layer_imag(const mxArray* a);
// The real data as a vector of mxGetM * mxGetN values.
std::vector<double> mex_layer_values(const mxArray* a);

// Arrays created and not yet destroyed: shows whether a rejected call created outputs.
std::int64_t mex_layer_live_arrays();

struct MexArrayDeleter {
    void operator()(mxArray* a) const { mxDestroyArray(a); }
};
using MexArrayPtr = std::unique_ptr<mxArray, MexArrayDeleter>;
