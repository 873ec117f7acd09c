// Our own small MEX API for in-process tests: the calls the gateway makes, and nothing of any host.
#pragma once

#include <cstddef>

// The plug-ins are built against 32-bit signed dimensions; sizes are reported as size_t.
using mwSize = int;

enum mxComplexity { mxREAL = 0, mxCOMPLEX = 1 };

// Opaque to the gateway; tests build and inspect arrays through mex_layer.h.
struct mxArray;

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

std::size_t mxGetM(const mxArray* a);
std::size_t mxGetN(const mxArray* a);  // the product of every dimension after the first

// Every array has at least two dimensions; the pointer stays valid while the array lives.
mwSize mxGetNumberOfDimensions(const mxArray* a);
const mwSize* mxGetDimensions(const mxArray* a);
std::size_t mxGetNumberOfElements(const mxArray* a);

// A new double matrix of m x n zeros, with an imaginary part of zeros when flag is mxCOMPLEX.
mxArray* mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity flag);

// A real array of zeros with ndim dimensions (only mxDOUBLE_CLASS, mxREAL are made here).
enum mxClassID { mxDOUBLE_CLASS = 6 };
mxArray* mxCreateNumericArray(mwSize ndim, const mwSize* dims, mxClassID class_id, mxComplexity flag);

// A real 1 x 1 array holding v; a char row array holding text.
mxArray* mxCreateDoubleScalar(double v);
mxArray* mxCreateString(const char* text);

// Calls a function of the host with the arguments prhs, its results in plhs; returns 0. This
// layer knows only builtin("zeros", m, n) and throws MexError for anything else.
int mexCallMATLAB(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[], const char* name);

// Structs and cells, for answers that are not arrays of numbers. An index counts elements,
// column-major; a field or cell set takes the value over (it is destroyed with its holder).
using mwIndex = std::size_t;
mxArray* mxCreateStructMatrix(mwSize m, mwSize n, int field_count, const char** field_names);
void mxSetField(mxArray* a, mwIndex i, const char* field, mxArray* value);
mxArray* mxCreateCellMatrix(mwSize m, mwSize n);
void mxSetCell(mxArray* a, mwIndex i, mxArray* value);
bool mxIsCell(const mxArray* a);
mxArray* mxGetCell(const mxArray* a, mwIndex i);  // null for a cell never set or out of range
mxArray* mxCreateLogicalMatrix(mwSize m, mwSize n);  // every element false

// The real data, column-major; null for an array without elements.
double* mxGetPr(const mxArray* a);

bool mxIsDouble(const mxArray* a);
bool mxIsSparse(const mxArray* a);
bool mxIsChar(const mxArray* a);
bool mxIsComplex(const mxArray* a);

// Logical arrays: true and false.
using mxLogical = bool;
bool mxIsLogical(const mxArray* a);
mxLogical* mxGetLogicals(const mxArray* a);  // null for any other array
void mxDestroyArray(mxArray* a);

// A char array's characters, column-major (mxGetNumberOfElements of them); null for any other array.
using mxChar = char;
mxChar* mxGetChars(const mxArray* a);

// A char array as a new C string that the caller gives to mxFree; null for any other array.
char* mxArrayToString(const mxArray* a);
void mxFree(void* p);

// Leave the call by throwing MexError (mex_layer.h) with a copy of the text; the second form
// formats it printf-style and keeps the identifier.
[[noreturn]] void mexErrMsgTxt(const char* text);
[[noreturn]] void mexErrMsgIdAndTxt(const char* identifier, const char* format, ...);
