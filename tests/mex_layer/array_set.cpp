// The in-process harness and its file format.
#include "array_set.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

namespace {

// Writes the low byte first by shifting, so the file is the same whatever the byte order of the
// machine: 0x01020304 goes out as 04 03 02 01.
void put_u32(std::string& out, std::uint32_t v)
{
    for (int b = 0; b < 4; ++b) {
        out.push_back(static_cast<char>((v >> (8 * b)) & 0xFFU));
    }
}

void put_f64(std::string& out, double x)
{
    std::uint64_t bits = 0;
    // Copies the bit pattern rather than converting the value, so -0.0, infinities and NaN
    // payloads survive a round trip through a file.
    std::memcpy(&bits, &x, sizeof bits);
    for (int b = 0; b < 8; ++b) {
        out.push_back(static_cast<char>((bits >> (8 * b)) & 0xFFU));
    }
}

// A cursor over a string it only refers to, so the string must outlive it. The rule at <=
// bytes.size() holds as long as take(n) has succeeded before n bytes are read.
struct Reader {
    const std::string& bytes;
    std::size_t at = 0;

    // Subtracts instead of testing at + n, which could wrap for a huge n; the difference cannot go
    // below zero while at stays within the string.
    bool take(std::size_t n) { return bytes.size() - at >= n; }
    // Does no bounds check of its own: callers ask take, or compare the remaining length, first.
    std::uint64_t little_endian(int n)
    {
        std::uint64_t v = 0;
        for (int b = 0; b < n; ++b) {
            // The step through unsigned char matters where char is signed: a byte 0x80 would
            // otherwise be sign-extended and set all the higher bits of v.
            v |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(b)])) << (8 * b);
        }
        at += static_cast<std::size_t>(n);
        return v;
    }
};

}  // namespace

ShapedArray array_shape(const ShapedArray& a)
{
    // Multiplied in 64 bits, because 65536 x 65536 would wrap to 0 in 32 bits and match an empty
    // array. A 2 x 3 array with 6 values passes unchanged; with 4 values it becomes 4 x 1.
    if (static_cast<std::uint64_t>(a.rows) * a.cols == a.values.size()) {
        return a;
    }
    return {static_cast<std::uint32_t>(a.values.size()), 1, a.values};
}

int ArraySet::add(std::vector<double> values)
{
    // The count is read before values is moved from. An empty vector becomes a 0 x 1 array.
    const auto rows = static_cast<std::uint32_t>(values.size());
    return add(rows, 1, std::move(values));
}

int ArraySet::add(std::uint32_t rows, std::uint32_t cols, std::vector<double> values)
{
    arrays.push_back({rows, cols, std::move(values)});
    return static_cast<int>(arrays.size());
}

HarnessResult harness_call(const PluginSpec& entry, const ArraySet& inputs)
{
    HarnessResult r;
    const std::size_t k_count = static_cast<std::size_t>(entry.array_count);
    // Only too few arrays are refused; surplus ones never reach the check or the step.
    if (inputs.size() < k_count) {
        r.error = "expected " + std::to_string(entry.array_count) + " input arrays, got " +
                  std::to_string(inputs.size());
        return r;
    }
    std::vector<const double*> data(k_count);
    std::vector<std::int64_t> counts(k_count);
    for (std::size_t k = 0; k < k_count; ++k) {
        data[k] = inputs.arrays[k].values.empty() ? nullptr : inputs.arrays[k].values.data();
        counts[k] = static_cast<std::int64_t>(inputs.arrays[k].values.size());
    }
    CheckMessage message{};
    // A plug-in without a check goes straight to the step. On refusal the outputs have not been
    // filled yet, so they stay empty.
    if (entry.check != nullptr && !entry.check(data.data(), counts.data(), message)) {
        r.error = message.text;
        return r;
    }
    for (const ShapedArray& a : inputs.arrays) {
        r.outputs.arrays.push_back(array_shape(a));
    }
    // The pointers are taken once outputs is complete, and the step writes through them, so the
    // value vectors must not be resized before it returns. Empty arrays are passed as null, as for
    // the check.
    std::vector<double*> out(k_count);
    for (std::size_t k = 0; k < k_count; ++k) {
        std::vector<double>& v = r.outputs.arrays[k].values;
        out[k] = v.empty() ? nullptr : v.data();
    }
    entry.step(out.data());
    r.ok = true;
    return r;
}

bool read_array_set_file(const std::string& path, ArraySet& set, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Reader r{bytes};
    // Arrays are appended as they are read, so a failure further on leaves the ones before it in
    // set. A file that cannot be opened leaves set untouched.
    set.arrays.clear();
    if (!r.take(4)) {
        error = path + ": no array count";
        return false;
    }
    const auto count = static_cast<std::uint32_t>(r.little_endian(4));
    for (std::uint32_t k = 0; k < count; ++k) {
        if (!r.take(8)) {
            error = path + ": array " + std::to_string(k + 1) + " has no dimensions";
            return false;
        }
        ShapedArray a;
        a.rows = static_cast<std::uint32_t>(r.little_endian(4));
        a.cols = static_cast<std::uint32_t>(r.little_endian(4));
        const std::uint64_t n = static_cast<std::uint64_t>(a.rows) * a.cols;
        // Dividing the remaining bytes avoids the overflow n * 8 could have, and testing before
        // resize keeps a bad header from requesting a huge allocation. For 2 x 3 with 40 bytes
        // left, 6 > 40 / 8 = 5, so the array is refused.
        if (n > (bytes.size() - r.at) / 8) {
            error = path + ": array " + std::to_string(k + 1) + " is short of its " + std::to_string(n) + " values";
            return false;
        }
        a.values.resize(static_cast<std::size_t>(n));
        for (double& x : a.values) {
            const std::uint64_t bits = r.little_endian(8);
            std::memcpy(&x, &bits, sizeof x);
        }
        set.arrays.push_back(std::move(a));
    }
    if (r.at != bytes.size()) {
        error = path + ": bytes after the last array";
        return false;
    }
    return true;
}

bool write_array_set_file(const std::string& path, const ArraySet& set, std::string& error)
{
    std::string bytes;
    put_u32(bytes, static_cast<std::uint32_t>(set.size()));
    for (const ShapedArray& given : set.arrays) {
        // Normalising first makes the header agree with the number of values that follow, which
        // the reader depends on to find the next array.
        const ShapedArray a = array_shape(given);
        put_u32(bytes, a.rows);
        put_u32(bytes, a.cols);
        for (const double x : a.values) {
            put_f64(bytes, x);
        }
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

int harness_main(const PluginSpec& entry, int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: " << (argc > 0 ? argv[0] : "tool") << " in.bin out.bin\n";
        return 2;
    }
    ArraySet inputs;
    std::string error;
    if (!read_array_set_file(argv[1], inputs, error)) {
        std::cerr << error << '\n';
        return 1;
    }
    const HarnessResult r = harness_call(entry, inputs);
    if (!r.ok) {
        std::cerr << r.error << '\n';
        return 1;
    }
    if (!write_array_set_file(argv[2], r.outputs, error)) {
        std::cerr << error << '\n';
        return 1;
    }
    return 0;
}
