// The row operations: the CPU check, the path in use, and the scalar forms.
#include "lns/lns_rows.h"

#include <atomic>

#include "lns/lns_operations.h"
#include "lns/lns_int.h"
#include "lns/lns_rows_avx2.h"

namespace {

// Runs elementwise arithmetic over whole rows of log words, choosing between vector kernels and
// scalar loops. One process-wide atomic flag, first set from the CPU check, decides the path; each
// public row operation reads it on entry and either hands its whole row to a kernel and returns,
// or falls through to its scalar loop. The exchange, rotation and residual loops are templates
// shared by plain words and words carried in doubles, with small overloads converting at each load
// and store.
bool cpu_has_avx2() noexcept
{
#if defined(LNS_ROWS_AVX2)
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}

// Read by every row operation, set by lns_set_row_path: relaxed, since either path gives the same words.
std::atomic<bool> use_avx2{cpu_has_avx2()};

bool vector_path() noexcept { return use_avx2.load(std::memory_order_relaxed); }

// The AVX2 kernel where the vector path is in use, and out of the row operation; otherwise (and
// in a build without the kernels) the operation goes on to its scalar form.
#if defined(LNS_ROWS_AVX2)
#define LNS_ROWS_ON_VECTOR_PATH(kernel_call) \
    if (vector_path()) {                     \
        kernel_call;                         \
        return;                              \
    }
#else
// The argument is discarded unexpanded, so a build without the kernels never has to know the names
// in lns_rows_avx2.
#define LNS_ROWS_ON_VECTOR_PATH(kernel_call)
#endif

// Between a word and the array element that carries it: words as they are, or in doubles.
LnsWord word_of(LnsWord c) noexcept { return c; }
// Truncation drops any fraction toward zero: 5.9 reads as 5 and -5.9 as -5.
LnsWord word_of(double c) noexcept { return trunc_to_int32(c); }
void put(LnsWord& c, LnsWord w) noexcept { c = w; }
// A double holds every 32-bit integer exactly, so a stored word reads back unchanged through
// word_of.
void put(double& c, LnsWord w) noexcept { c = w; }

template <class Carried>
void exchange_scalar(Carried* u, Carried* w, std::int64_t count, LnsWord kappa, LnsWord weighted, bool w_too) noexcept
{
    for (std::int64_t i = 0; i < count; ++i) {
        // Both old values are taken before either store; the update of w below would otherwise see
        // the new u[i].
        const LnsWord u_old = word_of(u[i]);
        const LnsWord w_old = word_of(w[i]);
        // The product is cut to a word before the addition, so an invalid or range-limited product
        // enters the sum as that word.
        put(u[i], lns_add_with_status(u_old, lns_mul_with_status(kappa, w_old).word).word);
        if (w_too) {
            put(w[i], lns_sub_with_status(w_old, lns_mul_with_status(u_old, weighted).word).word);
        }
    }
}

template <class Carried>
void rotate_scalar(Carried* column, Carried* rotated, Carried* scaled, std::int64_t count, LnsRotation q) noexcept
{
    for (std::int64_t i = 0; i < count; ++i) {
        const LnsWord r = word_of(column[i]);
        const LnsWord w = word_of(rotated[i]);
        const LnsWord f = lns_add_with_status(lns_mul_with_status(q.c, r).word, lns_mul_with_status(q.s, w).word).word;
        put(column[i], f);
        // Scales the word just stored in column[i], not the unrounded sum.
        put(scaled[i], lns_mul_with_status(f, q.scale).word);
        // Uses r from before the rotation, since column[i] already holds f here.
        put(rotated[i], lns_sub_with_status(w, lns_mul_with_status(q.pivot, r).word).word);
    }
}

// Walks the packed triangle with a running row end in place of a closed index formula. Nothing is
// written for n <= 1.
template <class Carried>
void residuals_scalar(const Carried* upper, const Carried* z, std::int64_t n, Carried* out) noexcept
{
    std::int64_t row_end = 0;  // one past row r's last element
    for (std::int64_t r = 1; r <= n - 1; ++r) {
        row_end += n - r;
        LnsWord e = word_of(z[r - 1]);
        // Runs from the last column down because each subtraction rounds: another order could give
        // different words from the vector kernel.
        for (std::int64_t c = n; c >= r + 1; --c) {
            // Counts back from the row's end. With n = 4, row 1 has row_end 3, so c = 4 reads
            // index 2 and c = 2 index 0; row 2 has row_end 5, so c = 3 reads index 3.
            e = lns_sub_with_status(e, lns_mul_with_status(word_of(upper[row_end - 1 - (n - c)]), word_of(z[c - 1])).word).word;
        }
        // Later rows read z only from index r up, so this store does not disturb them even when
        // out is z.
        put(out[r - 1], e);
    }
}

}  // namespace

bool lns_rows_avx2_available() noexcept { return cpu_has_avx2(); }

LnsRowPath lns_row_path() noexcept { return vector_path() ? LnsRowPath::avx2 : LnsRowPath::scalar; }

void lns_set_row_path(LnsRowPath path) noexcept
{
    // Availability is checked here because the row operations test only the flag before calling a
    // kernel.
    use_avx2.store(path == LnsRowPath::avx2 && lns_rows_avx2_available(), std::memory_order_relaxed);
}

void lns_rows_mul(const LnsWord* a, const LnsWord* b, LnsWord* out, std::int64_t count) noexcept
{
    // The macro's return leaves this function, so the loop below runs only on the scalar path.
    LNS_ROWS_ON_VECTOR_PATH(lns_rows_avx2::mul(a, b, out, count));
    for (std::int64_t i = 0; i < count; ++i) out[i] = lns_mul_with_status(a[i], b[i]).word;
}

void lns_rows_add(const LnsWord* a, const LnsWord* b, LnsWord* out, std::int64_t count) noexcept
{
    LNS_ROWS_ON_VECTOR_PATH(lns_rows_avx2::add(a, b, out, count));
    for (std::int64_t i = 0; i < count; ++i) out[i] = lns_add_with_status(a[i], b[i]).word;
}

void lns_rows_sub(const LnsWord* a, const LnsWord* b, LnsWord* out, std::int64_t count) noexcept
{
    LNS_ROWS_ON_VECTOR_PATH(lns_rows_avx2::sub(a, b, out, count));
    for (std::int64_t i = 0; i < count; ++i) out[i] = lns_sub_with_status(a[i], b[i]).word;
}

void lns_rows_zero_invalid(LnsWord* w, std::int64_t count) noexcept
{
    LNS_ROWS_ON_VECTOR_PATH(lns_rows_avx2::zero_invalid(w, count));
    // Invalid words are rare: looked for first, without a store.
    std::int32_t invalid = 0;
    for (std::int64_t i = 0; i < count; ++i) {
        invalid += w[i] == LNS_INVALID ? 1 : 0;
    }
    // The count guards the whole loop: a row with no invalid word gets no store, while one with
    // any has every element written back.
    for (std::int64_t i = 0; invalid != 0 && i < count; ++i) {
        w[i] = w[i] == LNS_INVALID ? LNS_ZERO : w[i];
    }
}

void lns_rows_exchange(LnsWord* u, LnsWord* w, std::int64_t count, LnsWord kappa, LnsWord weighted,
                       bool w_too) noexcept
{
    LNS_ROWS_ON_VECTOR_PATH(lns_rows_avx2::exchange(u, w, count, kappa, weighted, w_too));
    exchange_scalar(u, w, count, kappa, weighted, w_too);
}

void lns_rows_exchange(double* u, double* w, std::int64_t count, LnsWord kappa, LnsWord weighted,
                       bool w_too) noexcept
{
    LNS_ROWS_ON_VECTOR_PATH(lns_rows_avx2::exchange(u, w, count, kappa, weighted, w_too));
    exchange_scalar(u, w, count, kappa, weighted, w_too);
}

void lns_rows_rotate(LnsWord* column, LnsWord* rotated, LnsWord* scaled, std::int64_t count, LnsRotation q) noexcept
{
    LNS_ROWS_ON_VECTOR_PATH(lns_rows_avx2::rotate(column, rotated, scaled, count, q));
    rotate_scalar(column, rotated, scaled, count, q);
}

void lns_rows_rotate(double* column, double* rotated, double* scaled, std::int64_t count, LnsRotation q) noexcept
{
    LNS_ROWS_ON_VECTOR_PATH(lns_rows_avx2::rotate(column, rotated, scaled, count, q));
    rotate_scalar(column, rotated, scaled, count, q);
}

void lns_rows_residuals(const LnsWord* upper, const LnsWord* z, std::int64_t n, LnsWord* out) noexcept
{
    LNS_ROWS_ON_VECTOR_PATH(lns_rows_avx2::residuals(upper, z, n, out));
    residuals_scalar(upper, z, n, out);
}

void lns_rows_residuals(const double* upper, const double* z, std::int64_t n, double* out) noexcept
{
    LNS_ROWS_ON_VECTOR_PATH(lns_rows_avx2::residuals(upper, z, n, out));
    residuals_scalar(upper, z, n, out);
}
