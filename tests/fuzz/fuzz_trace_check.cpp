// libFuzzer target: the golden-vector check on any bytes, as a trace of each estimator.
//
// The check must never crash nor read outside the bytes, and must refuse with a line and a
// message whatever is not a genuine trace. A file it accepts must be one: the text that the
// replay of the file's steps writes, byte for byte, whose last line holds the number of records
// above it and the CRC-32 of every byte before that line (counted here again, apart from the
// check). The seeds, tests/fuzz/corpus/trace_check/, are traces that estim_trace wrote.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "estim_a/estim_a_step.h"
#include "estim_b/estim_b_step.h"
#include "estim_c/estim_c_step.h"
#include "gateway/trace_check.h"

namespace {

[[noreturn]] void fail(const BatchSpec& entry, const char* what, const std::string& detail = {})
{
    std::fprintf(stderr, "fuzz_trace_check (%s): %s %s\n", entry.name, what, detail.c_str());
    std::abort();
}

// The trailer of an accepted file, read apart from the check: its records field and checksum
// against the lines and bytes above it.
void expect_trailer(const BatchSpec& entry, const std::uint8_t* data, std::size_t size)
{
    std::size_t last = size - 1;  // the final newline
    while (last > 0 && data[last - 1] != '\n') {
        --last;
    }
    unsigned long long records = 0, steps = 0, operations = 0;
    unsigned crc = 0;
    const std::string trailer(reinterpret_cast<const char*>(data) + last, size - 1 - last);
    if (std::sscanf(trailer.c_str(), "a %llx %llx %llx %x", &records, &steps, &operations, &crc) != 4) {
        fail(entry, "accepted a file whose last line is no trailer:", trailer);
    }
    unsigned long long lines_above = 0;
    for (std::size_t at = 0; at < last;) {
        const void* nl = std::memchr(data + at, '\n', last - at);
        const std::size_t end = static_cast<std::size_t>(static_cast<const std::uint8_t*>(nl) - data);
        lines_above += end - at >= 2 && data[at] == '/' && data[at + 1] == '/' ? 0 : 1;
        at = end + 1;
    }
    if (records != lines_above || crc != trace_crc32(data, last)) {
        fail(entry, "accepted a file whose trailer does not hold its counts and checksum:", trailer);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    int accepted = 0;
    for (const BatchSpec* entry : {&estim_a_batch, &estim_b_batch, &estim_c_batch}) {
        std::string replay;
        const TraceCheck c = trace_check(*entry, data, size, &replay);
        if (!c.ok) {
            if (c.message.empty() || c.line < 0 || (size > 0 && c.line == 0)) {
                fail(*entry, "refused without a line and a message:", c.message);
            }
            continue;
        }
        ++accepted;
        if (replay.size() != size || std::memcmp(replay.data(), data, size) != 0) {
            fail(*entry, "accepted a file that is not what its replay writes");
        }
        expect_trailer(*entry, data, size);
    }
    if (accepted > 1) {
        std::fprintf(stderr, "fuzz_trace_check: one file accepted as the trace of %d estimators\n", accepted);
        std::abort();
    }
    return 0;
}
