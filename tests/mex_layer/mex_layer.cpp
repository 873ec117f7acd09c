// Our MEX layer: arrays on the heap, errors as C++ exceptions.
#include "mex_layer.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
// Switches on the mmap-based arrays; it governs both their construction and the unmapping in
// mxDestroyArray.
#define MEX_LAYER_MAPPINGS 1
#endif

// One struct serves every class of array, told apart by the flags. rows * cols is the element
// count throughout, and real has that many values except in containers and mapped arrays, where it
// is empty.
struct mxArray {
    std::size_t rows = 0, cols = 0;
    // For dimensions 2 x 3 x 4 this holds {2, 3, 4}, while rows is 2 and cols is 12.
    std::vector<mwSize> dims;  // rows, then cols spread over any further dimensions
    bool is_double = true;
    bool is_char = false;
    bool is_logical = false;
    // A plain bool array, since mxGetLogicals must hand out a bool pointer, which
    // std::vector<bool> cannot give.
    std::unique_ptr<bool[]> logicals;  // a logical array's elements
    bool is_struct = false;
    bool is_cell = false;
    std::vector<std::string> field_names;  // a struct's
    // Owned by this array and destroyed with it; null marks a slot never set. Field f of struct
    // element i is at i * field_names.size() + f.
    std::vector<mxArray*> children;        // a cell's elements, or a struct's fields element by element
    std::string text;  // a char array's characters, one row
    bool is_sparse = false;
    bool is_complex = false;
    std::vector<double> real, imag;
    // A mapped array: its data inside a reservation of guard, data and guard.
    double* mapped = nullptr;
    // The start of the whole mapping, which munmap needs; mapped points further in, past the first
    // guard. Null for arrays on the heap.
    void* reservation = nullptr;
    std::size_t reservation_bytes = 0;
};

namespace {

// Test bookkeeping only; the gateway itself keeps nothing.
std::atomic<std::int64_t> live_arrays{0};

// Every array starts here, and this is the one place that raises live_arrays; mxDestroyArray
// lowers it again.
mxArray* make_array(mwSize m, mwSize n)
{
    // Tested while still signed: converted to size_t, -1 would become an enormous size.
    if (m < 0 || n < 0) {
        throw std::invalid_argument("mex layer: negative dimension");
    }
    auto* a = new mxArray;
    a->rows = static_cast<std::size_t>(m);
    a->cols = static_cast<std::size_t>(n);
    a->dims = {m, n};
    a->real.assign(a->rows * a->cols, 0.0);
    ++live_arrays;
    return a;
}

// An array that holds no doubles: a struct, a cell or a logical array.
mxArray* make_container(mwSize m, mwSize n)
{
    mxArray* a = make_array(m, n);
    a->real.clear();
    a->is_double = false;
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
mwSize mxGetNumberOfDimensions(const mxArray* a) { return static_cast<mwSize>(a->dims.size()); }
const mwSize* mxGetDimensions(const mxArray* a) { return a->dims.data(); }
std::size_t mxGetNumberOfElements(const mxArray* a) { return a->rows * a->cols; }

mxArray* mxCreateNumericArray(mwSize ndim, const mwSize* dims, mxClassID class_id, mxComplexity flag)
{
    // ndim is tested before it is used to form the end of the range dims .. dims + ndim.
    if (class_id != mxDOUBLE_CLASS || flag != mxREAL || ndim < 0) {
        throw MexError("mex layer: only real double numeric arrays are made");
    }
    // The empty value list asks for zeros. With ndim 0 the padding in mex_layer_real_dims yields a
    // 1 x 1 array.
    return mex_layer_real_dims(std::vector<mwSize>(dims, dims + ndim), {});
}

mxArray* mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity flag)
{
    mxArray* a = make_array(m, n);
    if (flag == mxCOMPLEX) {
        a->is_complex = true;
        a->imag.assign(a->real.size(), 0.0);
    }
    return a;
}

mxArray* mxCreateDoubleScalar(double v) { return mex_layer_real(1, 1, {v}); }

mxArray* mxCreateString(const char* text) { return mex_layer_string(text); }

int mexCallMATLAB(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[], const char* name)
{
    // Anything but a double scalar becomes -1, which make_array then rejects as a negative
    // dimension. A fraction is cut off, so 2.7 gives 2.
    const auto dimension = [](const mxArray* a) {
        return a->is_double && a->rows * a->cols == 1 ? static_cast<mwSize>(a->real[0]) : mwSize{-1};
    };
    // The order counts: prhs[0] is looked at only after nrhs has shown that it exists.
    if (std::string(name) != "builtin" || nlhs != 1 || nrhs != 3 || !prhs[0]->is_char || prhs[0]->text != "zeros") {
        throw MexError("mex layer: only builtin(\"zeros\", m, n) can be called");
    }
    plhs[0] = mxCreateDoubleMatrix(dimension(prhs[1]), dimension(prhs[2]), mxREAL);
    return 0;
}

double* mxGetPr(const mxArray* a)
{
    // A mapped array has to be recognised first, because its real vector is empty and would give
    // null.
    if (a->mapped != nullptr) {
        return a->mapped;
    }
    return a->real.empty() ? nullptr : const_cast<double*>(a->real.data());
}

bool mxIsDouble(const mxArray* a) { return a->is_double; }
bool mxIsLogical(const mxArray* a) { return a->is_logical; }
mxLogical* mxGetLogicals(const mxArray* a) { return a->is_logical ? a->logicals.get() : nullptr; }
bool mxIsSparse(const mxArray* a) { return a->is_sparse; }
bool mxIsChar(const mxArray* a) { return a->is_char; }
bool mxIsComplex(const mxArray* a) { return a->is_complex; }

mxChar* mxGetChars(const mxArray* a) { return a->is_char ? const_cast<char*>(a->text.data()) : nullptr; }

char* mxArrayToString(const mxArray* a)
{
    if (!a->is_char) {
        return nullptr;
    }
    // Allocated with malloc because mxFree releases with free. The extra byte is for the
    // terminator, and a failed allocation returns null.
    auto* copy = static_cast<char*>(std::malloc(a->text.size() + 1));
    if (copy != nullptr) {
        std::memcpy(copy, a->text.c_str(), a->text.size() + 1);
    }
    return copy;
}

void mxFree(void* p) { std::free(p); }

void mxDestroyArray(mxArray* a)
{
    // Null is accepted, which the callers rely on: child slots that were never set, and the old
    // value of a slot being filled for the first time, are passed here unchecked.
    if (a != nullptr) {
        --live_arrays;
#if defined(MEX_LAYER_MAPPINGS)
        if (a->reservation != nullptr) {
            munmap(a->reservation, a->reservation_bytes);
        }
#endif
        // Frees nested structs and cells recursively. An array may therefore sit in one holder
        // only, and must not be destroyed separately once it has been set there.
        for (mxArray* child : a->children) {
            mxDestroyArray(child);
        }
        delete a;
    }
}

mxArray* mxCreateStructMatrix(mwSize m, mwSize n, int field_count, const char** field_names)
{
    mxArray* a = make_container(m, n);
    a->is_struct = true;
    // The names are copied into strings, so the caller's array need not outlive the call.
    a->field_names.assign(field_names, field_names + field_count);
    // One slot per element and field: a 2 x 1 struct with 3 fields has 6, all null at first.
    a->children.assign(a->rows * a->cols * a->field_names.size(), nullptr);
    return a;
}

void mxSetField(mxArray* a, mwIndex i, const char* field, mxArray* value)
{
    const auto f = std::find(a->field_names.begin(), a->field_names.end(), field);
    // When this throws, value has not been taken over and still belongs to the caller.
    if (!a->is_struct || f == a->field_names.end() || i >= a->rows * a->cols) {
        throw std::invalid_argument("mex layer: no such struct field");
    }
    // The fields of one element lie side by side. With fields a, b and c, field b of element 1 is
    // slot 1 * 3 + 1 = 4.
    mxArray*& slot = a->children[i * a->field_names.size() + static_cast<std::size_t>(f - a->field_names.begin())];
    // The previous value is destroyed before the new one is stored, so value must be a different
    // array from the one already in the slot.
    mxDestroyArray(slot);
    slot = value;
}

mxArray* mxCreateCellMatrix(mwSize m, mwSize n)
{
    mxArray* a = make_container(m, n);
    a->is_cell = true;
    a->children.assign(a->rows * a->cols, nullptr);
    return a;
}

void mxSetCell(mxArray* a, mwIndex i, mxArray* value)
{
    // Ownership passes as in mxSetField: only once this test has succeeded, and the replaced
    // element is destroyed.
    if (!a->is_cell || i >= a->children.size()) {
        throw std::invalid_argument("mex layer: no such cell");
    }
    mxDestroyArray(a->children[i]);
    a->children[i] = value;
}

bool mxIsCell(const mxArray* a) { return a->is_cell; }

mxArray* mxGetCell(const mxArray* a, mwIndex i)
{
    return a->is_cell && i < a->children.size() ? a->children[i] : nullptr;
}

mxArray* mxCreateLogicalMatrix(mwSize m, mwSize n)
{
    mxArray* a = make_container(m, n);
    a->is_logical = true;
    // make_unique value-initialises the elements, which is what makes them all false.
    a->logicals = std::make_unique<bool[]>(a->rows * a->cols);
    return a;
}

// Null is turned into an empty text because a std::string cannot be built from a null pointer.
void mexErrMsgTxt(const char* text) { throw MexError(text != nullptr ? text : ""); }

void mexErrMsgIdAndTxt(const char* identifier, const char* format, ...)
{
    char text[1024];
    std::va_list args;
    va_start(args, format);
    // Bounded by the buffer: a longer message is cut to 1023 characters and a terminator. MexError
    // makes its own copy, so the local buffer may go when the throw unwinds.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    throw MexError(text, identifier != nullptr ? identifier : "");
}

mxArray* mex_layer_real(mwSize m, mwSize n, const std::vector<double>& values)
{
    // Held by a smart pointer until release, so that a wrong value count destroys the array again
    // and mex_layer_live_arrays returns to its former number.
    MexArrayPtr a(make_array(m, n));
    expect_size(a.get(), values);
    a->real = values;
    return a.release();
}

mxArray* mex_layer_real_dims(const std::vector<mwSize>& dims, const std::vector<double>& values)
{
    std::vector<mwSize> all = dims;
    // Pads with ones up to two dimensions: {5} becomes {5, 1} and an empty list {1, 1}. Longer
    // lists are kept as they are.
    all.resize(std::max<std::size_t>(all.size(), 2), 1);
    mwSize cols = 1;
    for (std::size_t i = 1; i < all.size(); ++i) {
        // Each factor is tested because two negative ones would cancel out: -2 * -3 gives a
        // plausible 6. The first dimension is left to make_array.
        if (all[i] < 0) {
            throw std::invalid_argument("mex layer: negative dimension");
        }
        cols *= all[i];
    }
    MexArrayPtr a(make_array(all[0], cols));
    // Replaces the two dimensions make_array recorded with the full list; the product is
    // unchanged.
    a->dims = all;
    // An empty list for an array that has elements skips this block and keeps the zeros from
    // make_array. Any other list must match the element count exactly.
    if (!values.empty() || a->real.empty()) {
        expect_size(a.get(), values);
        a->real = values;
    }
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

mxArray* mex_layer_string(const std::string& text)
{
    // An empty text is 0 x 0, not 1 x 0; "abc" is 1 x 3.
    mxArray* a = make_array(text.empty() ? 0 : 1, static_cast<mwSize>(text.size()));
    a->is_double = false;
    a->is_char = true;
    a->text = text;
    return a;
}

mxArray* mex_layer_logical(bool value)
{
    mxArray* a = mxCreateLogicalMatrix(1, 1);
    a->logicals[0] = value;
    return a;
}

const mxArray* mex_layer_field(const mxArray* a, std::size_t i, const std::string& field)
{
    // A wrong class or element index throws, but an unknown field returns null, just as a field
    // that was never set does.
    if (!a->is_struct || i >= a->rows * a->cols) {
        throw std::invalid_argument("mex layer: not a struct element");
    }
    const auto f = std::find(a->field_names.begin(), a->field_names.end(), field);
    if (f == a->field_names.end()) {
        return nullptr;
    }
    return a->children[i * a->field_names.size() + static_cast<std::size_t>(f - a->field_names.begin())];
}

const mxArray* mex_layer_cell(const mxArray* a, std::size_t i)
{
    // Stricter than mxGetCell, which answers null here. A null from this function means a cell
    // that exists but was never set.
    if (!a->is_cell || i >= a->children.size()) {
        throw std::invalid_argument("mex layer: not a cell element");
    }
    return a->children[i];
}

std::vector<bool> mex_layer_logicals(const mxArray* a)
{
    if (!a->is_logical) {
        throw std::invalid_argument("mex layer: not a logical array");
    }
    return std::vector<bool>(a->logicals.get(), a->logicals.get() + a->rows * a->cols);
}

std::string mex_layer_text(const mxArray* a)
{
    if (!a->is_char) {
        throw std::invalid_argument("mex layer: not a char array");
    }
    return a->text;
}

mxArray* mex_layer_sparse(mwSize m, mwSize n)
{
    // Stored in full as m * n zeros; only the flag makes it sparse, and mxIsDouble stays true for
    // it.
    mxArray* a = make_array(m, n);
    a->is_sparse = true;
    return a;
}

const double* mex_layer_imag(const mxArray* a) { return a->is_complex ? a->imag.data() : nullptr; }

std::vector<double> mex_layer_values(const mxArray* a)
{
    // The data of a mapped array is not in real, so returning real would pass it off as an empty
    // array.
    if (a->mapped != nullptr) {
        throw std::logic_error("mex layer: a mapped array is not copied out");
    }
    return a->real;
}

#if defined(MEX_LAYER_MAPPINGS)

namespace {

std::size_t page_bytes() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }

std::size_t round_to_pages(std::size_t bytes)
{
    const std::size_t page = page_bytes();
    // Rounds up to whole pages. With 4096-byte pages, 1 and 4096 both give 4096, 4097 gives 8192
    // and 0 stays 0.
    return (bytes + page - 1) / page * page;
}

}  // namespace

bool mex_layer_has_mappings() { return true; }

std::int64_t mex_layer_page_elements() { return static_cast<std::int64_t>(page_bytes() / sizeof(double)); }

mxArray* mex_layer_mapped(mwSize m, mwSize n, MappedAccess access)
{
    // Made as 0 x 0 so that no heap memory is filled for the data; the true dimensions are entered
    // afterwards.
    MexArrayPtr a(make_array(0, 0));
    a->rows = static_cast<std::size_t>(m);
    a->cols = static_cast<std::size_t>(n);
    a->dims = {m, n};
    const std::size_t data_bytes = round_to_pages(a->rows * a->cols * sizeof(double));
    // 2^31 doubles are 16 GiB. An index of 2^31 that wraps to -2^31 in 32 bits lands that far
    // before the data, which is still inside the leading guard.
    constexpr std::size_t wrapped_32_bit_reach = (std::size_t{1} << 31) * sizeof(double);
    const std::size_t guard_bytes = round_to_pages(std::max(data_bytes, wrapped_32_bit_reach));
    const std::size_t total = 2 * guard_bytes + data_bytes;
    // Reserves address space without access or committed memory. Both guards simply keep this
    // protection; only the data between them is ever opened.
    void* base = mmap(nullptr, total, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (base == MAP_FAILED) {
        throw std::runtime_error("mex layer: cannot reserve the address space of a mapped array");
    }
    // Recorded before the mprotect below, so that if it fails the smart pointer's deleter unmaps
    // the reservation.
    a->reservation = base;
    a->reservation_bytes = total;
    // The guard is a whole number of pages, so the data starts on a page boundary, as mprotect
    // requires.
    a->mapped = reinterpret_cast<double*>(static_cast<char*>(base) + guard_bytes);
    if (access == MappedAccess::read_write && data_bytes > 0 &&
        mprotect(a->mapped, data_bytes, PROT_READ | PROT_WRITE) != 0) {
        throw std::runtime_error("mex layer: cannot open a mapped array");
    }
    return a.release();
}

void mex_layer_open_elements(mxArray* a, std::int64_t first, std::int64_t count)
{
    const auto elements = static_cast<std::int64_t>(a->rows * a->cols);
    if (a->mapped == nullptr || first < 0 || count < 0 || first + count > elements) {
        throw std::invalid_argument("mex layer: elements to open outside a mapped array");
    }
    // Needed because the rounding below would still open a page for an empty range that starts in
    // the middle of one.
    if (count == 0) {
        return;
    }
    const auto page = static_cast<std::uintptr_t>(page_bytes());
    // mprotect needs an aligned start and works on whole pages, so neighbouring elements open too.
    // With 4096-byte pages, first 600 and count 10 span bytes 4800 to 4880; begin drops to 4096,
    // and elements 512 to 1023 become accessible.
    const auto begin = reinterpret_cast<std::uintptr_t>(a->mapped + first) / page * page;
    const auto end = reinterpret_cast<std::uintptr_t>(a->mapped + first + count);
    if (mprotect(reinterpret_cast<void*>(begin), end - begin, PROT_READ | PROT_WRITE) != 0) {
        throw std::runtime_error("mex layer: cannot open elements of a mapped array");
    }
}

#else

// Without mappings, tests can ask here first: mex_layer_mapped then returns null instead of
// throwing, while opening elements throws.
bool mex_layer_has_mappings() { return false; }

std::int64_t mex_layer_page_elements() { return 0; }

mxArray* mex_layer_mapped(mwSize, mwSize, MappedAccess) { return nullptr; }

void mex_layer_open_elements(mxArray*, std::int64_t, std::int64_t)
{
    throw std::logic_error("mex layer: no mapped arrays on this platform");
}

#endif

// Children count as arrays of their own, so a cell holding two arrays adds three. Comparing the
// number before and after a call shows what it left behind.
std::int64_t mex_layer_live_arrays() { return live_arrays.load(); }
