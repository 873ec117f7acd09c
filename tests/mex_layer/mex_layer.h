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
// A real double array of the given dimensions (a 1-D list gets a trailing 1); empty values: zeros.
mxArray* mex_layer_real_dims(const std::vector<mwSize>& dims, const std::vector<double>& values);
// A complex double array with real part `re` and imaginary part `im`.
mxArray* mex_layer_complex(mwSize m, mwSize n, const std::vector<double>& re, const std::vector<double>& im);
// An array of another class (it stands for single, int32 ...): not double.
mxArray* mex_layer_non_double(mwSize m, mwSize n);
// A char row array holding text.
mxArray* mex_layer_string(const std::string& text);
// A logical scalar, true or false.
mxArray* mex_layer_logical(bool value);
// A sparse double array of m x n (no stored entries).
mxArray* mex_layer_sparse(mwSize m, mwSize n);

// Arrays too long to hold in memory: an m x n real double array whose data lies in a reserved
// mapping, so that pages exist only where they are touched. With MappedAccess::read_write every
// element reads 0.0 until written. With MappedAccess::none no element can be read or written
// until mex_layer_open_elements opens the pages holding it: any other access faults. Before and
// after the data lie guard regions that never open, each as long as the data and at least 2^31
// elements, so that a position gone wrong in 32 bits faults in them. Such arrays exist only
// where the layer has mappings (mex_layer_has_mappings(); Linux); elsewhere this returns null.
enum class MappedAccess { none, read_write };
bool mex_layer_has_mappings();
mxArray* mex_layer_mapped(mwSize m, mwSize n, MappedAccess access);
// Makes the pages holding elements first .. first + count - 1 of a mapped array readable and
// writable (the page size: mex_layer_page_elements() doubles). Throws for any other array.
void mex_layer_open_elements(mxArray* a, std::int64_t first, std::int64_t count);
std::int64_t mex_layer_page_elements();

// A struct's field (null when it has none) and a cell's element, by element index; the
// elements of a logical array; the text of a char array. Each throws for another class.
const mxArray* mex_layer_field(const mxArray* a, std::size_t i, const std::string& field);
const mxArray* mex_layer_cell(const mxArray* a, std::size_t i);
std::vector<bool> mex_layer_logicals(const mxArray* a);
std::string mex_layer_text(const mxArray* a);

// The imaginary data of a complex array, null otherwise.
const double* mex_layer_imag(const mxArray* a);
// The real data as a vector of mxGetM * mxGetN values (not for a mapped array: it throws).
std::vector<double> mex_layer_values(const mxArray* a);

// Arrays created and not yet destroyed: shows whether a rejected call created outputs.
std::int64_t mex_layer_live_arrays();

struct MexArrayDeleter {
    void operator()(mxArray* a) const { mxDestroyArray(a); }
};
using MexArrayPtr = std::unique_ptr<mxArray, MexArrayDeleter>;
