// Golden-vector files: the text of a traced run, and the check that a file is such a text, by a
// replay of every step it holds. Host-free; the batch entry's 'trace' option writes the text and
// its 'check_trace' form runs the check (gateway/mex_gateway.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "gateway/batch.h"
#include "lns/tracing_arithmetic.h"

// Record kinds of the file after the operations 0 .. 5 (OpKind): a word the update finds, one it
// leaves, the start of a step, an element of the step's call, and the trailer that ends the file.
enum TraceRecord : int { TRACE_INPUT_WORD = 6, TRACE_OUTPUT_WORD, TRACE_STEP, TRACE_CALL, TRACE_END };

// The tables of a traced run (lns/tracing_arithmetic.h), each column-major with as many rows as
// it holds, in the order of the run (so by increasing step).
struct TraceTables {
    const double* operations;
    std::int64_t op_count;
    const double* words;
    std::int64_t word_count;
    const double* calls;
    std::int64_t call_count;
};

// The tables of a trace held in vectors: sized from the counts of a first pass that had no
// room, then given to the buffer of the pass that fills them. Throws std::bad_alloc.
struct TraceStore {
    std::vector<double> operations, words, calls;
    void size_for(const TraceBuffer& counted);
    void give_to(TraceBuffer& trace);
    TraceTables tables() const;
};

// The file of the chosen steps (increasing) of a run of `samples` samples of plugin in arithmetic:
// a header of comments (naming the arithmetic and its parameters, the width of its words), each step (its start, call, input words, operations, output words, a comment
// before each argument's run of elements), and the trailer: the counts of records, steps and
// operations and the CRC-32 of every byte before it. Throws std::bad_alloc.
std::string trace_text(const PluginSpec& plugin, const double* steps, std::int64_t step_count, std::int64_t samples,
                       const TraceTables& tables, const AnyArithmetic& arithmetic = AnyArithmetic{});

// What a check found: ok, or the first line (1-based) that is not what the replay gives and why.
struct TraceCheck {
    bool ok = false;
    std::int64_t line = 0;
    std::string message;
};

// Checks that bytes hold, byte for byte, the text that trace_text writes for the steps of a run
// of entry's plug-in that the file names, each step replayed from its call in the traced
// arithmetic: every line in order (inputs, every operation, outputs, comments) compared with the
// replay's, and the trailer's counts and checksum with the file above it, which covers the
// doubles a replay starts from. A file without the trailer is refused as such. Any bytes are
// read (a byte that is not text is shown as \xNN in the message). replay, when given, receives
// the text the replay wrote up to the point where the check stopped. Throws std::bad_alloc.
TraceCheck trace_check(const BatchSpec& entry, const unsigned char* bytes, std::size_t size,
                       std::string* replay = nullptr);

// CRC-32 (the reflected polynomial 0xEDB88320, start and final xor 0xFFFFFFFF) of size bytes.
std::uint32_t trace_crc32(const unsigned char* bytes, std::size_t size) noexcept;
