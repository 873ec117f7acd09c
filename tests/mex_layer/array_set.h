// The in-process harness: array sets with their shapes, one checked step on copies, array-set files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gateway/plugin.h"

// One array of a call: rows x cols doubles, column-major. Where values were replaced and no
// longer fill rows x cols, the array is taken as one column of values.size() (see array_shape).
struct ShapedArray {
    std::uint32_t rows = 0, cols = 0;
    std::vector<double> values;
};

// The shape written to files and passed on: rows x cols, or a column when they do not match.
ShapedArray array_shape(const ShapedArray& a);

struct ArraySet {
    std::vector<ShapedArray> arrays;

    // Appends values as a column (rows = number of values, one column) and returns its 1-based position.
    int add(std::vector<double> values);
    // Appends a rows x cols array and returns its 1-based position.
    int add(std::uint32_t rows, std::uint32_t cols, std::vector<double> values);

    std::size_t size() const { return arrays.size(); }
    std::vector<double>& operator[](std::size_t k) { return arrays[k].values; }
    const std::vector<double>& operator[](std::size_t k) const { return arrays[k].values; }
};

// ok: outputs holds one copy per input as the step left it. Otherwise error holds the text the
// gateway would raise, and outputs is empty.
struct HarnessResult {
    bool ok = false;
    ArraySet outputs;
    std::string error;
};

// What the gateway does after its count check on the outputs: fewer than K arrays rejected, the
// plug-in's check on the inputs, then the step on copies; arrays beyond K come back as copies.
HarnessResult harness_call(const PluginSpec& entry, const ArraySet& inputs);

// File format, little-endian: uint32 count; per array uint32 rows, uint32 cols, rows * cols doubles.
// read returns false (with a reason in error) for a missing, short or malformed file.
bool read_array_set_file(const std::string& path, ArraySet& set, std::string& error);
bool write_array_set_file(const std::string& path, const ArraySet& set, std::string& error);

// "tool in.bin out.bin": one harness call from a file. Returns 0 with the outputs written; 1 with
// the error text on stderr for a rejected call or a file error; 2 for a wrong command line.
int harness_main(const PluginSpec& entry, int argc, char** argv);
