// A step allocates nothing: every step driver, and a batch run, on preallocated arrays with the
// global allocation functions counting. Not timed.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "batch_reference.h"
#include "tests/estim_a/estim_a_fixture.h"
#include "tests/estim_b/estim_b_fixture.h"
#include "estim_c/estim_c_step.h"

namespace {

// Both the C++ operators and, under glibc, the C functions below add to this one counter, which is
// never reset. A test therefore reads it before and after the code it measures and compares the
// two, since setup and the test framework allocate as well.
std::atomic<long> allocations{0};

// Under glibc one new counts twice, here and again in the malloc below, so only zero or a rise has
// meaning, not the exact number.
void* counted_allocation(std::size_t size)
{
    ++allocations;
    // malloc(0) may return null, which would be taken for exhausted memory here, while new must
    // give a non-null pointer even for size 0.
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

}  // namespace

// Every form of new and delete goes through these two replaceable ones, unless replaced itself.
void* operator new(std::size_t size) { return counted_allocation(size); }
void* operator new[](std::size_t size) { return counted_allocation(size); }
// Releases are not counted: free takes back what the malloc above handed out.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

#if defined(__GLIBC__)
// The C library's allocator as well, where the library lets a program replace it.
extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_calloc(std::size_t, std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);
// Forwards to __libc_malloc because a call to malloc here would recurse without end.
extern "C" void* malloc(std::size_t size)
{
    ++allocations;
    return __libc_malloc(size);
}
extern "C" void* calloc(std::size_t count, std::size_t size)
{
    ++allocations;
    return __libc_calloc(count, size);
}
extern "C" void* realloc(void* p, std::size_t size)
{
    ++allocations;
    return __libc_realloc(p, size);
}
#endif

ArraySet estim_c_allocation_set();  // step_allocation_sets.cpp

namespace {

// The pointers hold only while no array of the set is resized or destroyed.
std::vector<double*> pointers(ArraySet& set)
{
    std::vector<double*> data;
    for (std::size_t k = 0; k < set.size(); ++k) data.push_back(set[k].data());
    return data;
}

// Allocations made by `steps` steps of the driver, with new samples before each.
long allocations_of_steps(StepDriver step, ArraySet& set, int steps)
{
    // Built before the counter is read, so that this vector's own allocation is not charged to the
    // steps.
    std::vector<double*> data = pointers(set);
    const long before = allocations.load();
    for (int t = 0; t < steps; ++t) {
        // Gives -0.4, 0.1, 0.6 in turn, and the next line -0.5, -0.2, 0.1, 0.4, 0.7, so a pair of
        // samples repeats only after 15 steps.
        data[0][0] = 0.5 * (t % 3) - 0.4;
        data[1][0] = 0.3 * (t % 5) - 0.5;
        step(data.data());
    }
    return allocations.load() - before;
}

// Guards the zero counts expected below, which would also come out if the replaced functions were
// not in use.
TEST(StepAllocation, TheCountingAllocatorSeesAnAllocation)
{
    const long before = allocations.load();
    std::vector<double> v(10);
    EXPECT_GT(allocations.load(), before);
#if defined(__GLIBC__)
    const long before_malloc = allocations.load();
    // The volatile pointer keeps the compiler from dropping an otherwise unused malloc and free
    // pair.
    void* volatile p = std::malloc(16);
    EXPECT_GT(allocations.load(), before_malloc);
    std::free(p);
#endif
}

TEST(StepAllocation, NoStepDriverAllocates)
{
    EstimASetup a_setup;
    a_setup.forgetting_mode = 1;
    a_setup.w_channels = 1;
    a_setup.w_lags = 1;
    a_setup.e_lags = 1;
    ArraySet a = estim_a_arrays(a_setup);
    EXPECT_EQ(allocations_of_steps(estim_a_step, a, 50), 0) << "estim_a";

    EstimBConfig b_config;
    b_config.extract_period = 2;
    ArraySet b = estim_b_fixture(b_config);
    EXPECT_EQ(allocations_of_steps(estim_b_step, b, 50), 0) << "estim_b";

    ArraySet c = estim_c_allocation_set();
    EXPECT_EQ(allocations_of_steps(estim_c_step, c, 50), 0) << "estim_c";
}

TEST(StepAllocation, ABatchRunAllocatesNothing)
{
    ArraySet set = estim_b_fixture(EstimBConfig{});
    const Record r = make_record(100, 1, 1, 1, 7);
    std::vector<std::vector<double>> histories(BATCH_HISTORY_COUNT);
    std::vector<double*> history_data;
    for (int h = 0; h < BATCH_HISTORY_COUNT; ++h) {
        // One value per sample and column; the 100 must match the sample count given to
        // make_record.
        histories[static_cast<std::size_t>(h)].resize(static_cast<std::size_t>(100 * batch_history_width(h, 4)));
        history_data.push_back(histories[static_cast<std::size_t>(h)].data());
    }
    std::vector<double*> data = pointers(set);
    // The memo takes two doubles for each element of its capacity, here 1000.
    std::vector<double> room(2 * 1000);
    ConversionMemo memo;
    conversion_memo_start(memo, room.data(), 1000);
    const long before = allocations.load();
    batch_run(estim_b_batch, data.data(), BatchSignals{r.samples, r.u.data(), r.y.data(), r.w.data()},
              history_data.data(), &memo);
    EXPECT_EQ(allocations.load() - before, 0);
}

}  // namespace
