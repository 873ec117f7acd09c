// Decoding of a fuzz input into the arrays of one MEX call.
//
// The input is an array-set file (uint32 count; per array uint32 rows, uint32 cols, rows * cols
// doubles, little-endian), read leniently so that every byte string decodes to some call:
// missing bytes read as zero, values missing at the end read as 0.0, counts and shapes are
// folded into bounds. Bytes after the last array form a trailer: its first byte chooses the
// output count, then each pair of bytes names an array (its index, modulo the count) and its
// class and how many elements (0 .. 8) it lacks, so that a mutation can make one array complex
// or shorter without shifting the bytes of the others. A valid array-set file is thus a call
// with as many outputs as inputs, all real doubles: the seeds are such files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// What the MEX layer is asked to build for one argument.
enum class FuzzArrayKind : std::uint8_t { real, complex, sparse, non_double };

struct FuzzArray {
    std::uint32_t rows = 0, cols = 0;
    std::vector<double> values;  // rows * cols, column-major
    FuzzArrayKind kind = FuzzArrayKind::real;
};

struct FuzzCall {
    std::vector<FuzzArray> arrays;
    int output_count = 0;
};

// More than any plug-in's K and beyond the gateway's fixed limit of pointers.
inline constexpr std::uint32_t FUZZ_MAX_ARRAYS = 80;
// Arrays larger than this (or with a dimension beyond int32) are folded to at most 128 x 128: the plug-ins need no bigger ones
// to show a fault, and a large zero-filled array only slows the search.
inline constexpr std::uint64_t FUZZ_MAX_ELEMENTS = 128 * 128;

FuzzCall decode_fuzz_call(const std::uint8_t* data, std::size_t size);

// The bytes that decode to `call` (the array-set file, then a trailer only where needed).
std::vector<std::uint8_t> encode_fuzz_call(const FuzzCall& call);
