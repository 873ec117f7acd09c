// The conversions between doubles and LNS words rest on the C runtime's log and pow, which
// differ between platforms. This tool writes, on the reference platform, a table of the results
// over every word and every rounding boundary, and checks another platform against it:
//   lns_conversion_table write FILE            (native build)
//   lns_conversion_table check [--exact] FILE  (Windows build, under Wine or on Windows)
// Table contents:
//   lns_to_double of every word code -262144 .. 262143 (both sign forms, reserved words included);
//   lns_from_double, for every log L, of the value of word L and of the two doubles on either side
//   of the rounding boundary between L and L + 1 (including the saturation and flush boundaries),
//   each with both signs.
// Every lns_to_double result and the word of every word value must be equal to the bit. The double
// nearest a rounding boundary may land on the neighbouring word when the two runtimes' log differ
// in the last bit: such one-word steps are counted and listed, and fail the check only with
// --exact; a step of more than one word, or one away from a boundary, always fails it.
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "lns/lns_convert.h"
#include "lns/lns_word.h"

namespace {

constexpr std::int32_t WORD_CODE_MIN = -262144;
constexpr std::int32_t WORD_CODE_MAX = 262143;
constexpr std::int32_t BOUNDARY_LOG_MIN = -LNS_LOG_MAX - 1;  // the flush boundary lies above it
constexpr std::uint32_t TABLE_MAGIC = 0x4C4E5354U;          // "LNST"
constexpr int MISMATCHES_SHOWN = 20;

std::uint64_t bits_of(double x)
{
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

double double_of(std::uint64_t b)
{
    double x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

// The log a positive double rounds to, with saturation and flush read as one step beyond the range.
std::int32_t rounded_log_of(double x)
{
    const LnsResult r = lns_word_from_double(x);
    switch (r.status) {
    case LnsStatus::pos_overflow:
        return LNS_LOG_MAX + 1;
    case LnsStatus::pos_underflow:
        return -LNS_LOG_MAX - 1;
    default:
        return lns_log_field(r.word);
    }
}

// Smallest positive double whose rounded log exceeds `log_q10`: bisection on the bit patterns,
// which order positive doubles as their values.
double first_double_above(std::int32_t log_q10)
{
    const int octave = static_cast<int>(std::floor(log_q10 / 1024.0));
    std::uint64_t lo = bits_of(std::ldexp(1.0, octave - 1));  // rounded log <= log_q10
    std::uint64_t hi = bits_of(std::ldexp(1.0, octave + 2));  // rounded log > log_q10
    while (hi - lo > 1) {
        const std::uint64_t mid = lo + (hi - lo) / 2;
        if (rounded_log_of(double_of(mid)) > log_q10) {
            hi = mid;
        } else {
            lo = mid;
        }
    }
    return double_of(hi);
}

constexpr double KIND_WORD_VALUE = 0.0;
constexpr double KIND_BOUNDARY = 1.0;

// Inputs of lns_from_double with their kinds (KIND_WORD_VALUE or KIND_BOUNDARY).
void from_double_inputs(std::vector<double>& inputs, std::vector<double>& kinds)
{
    for (std::int32_t log_q10 = BOUNDARY_LOG_MIN; log_q10 <= LNS_LOG_MAX; ++log_q10) {
        if (log_q10 >= -LNS_LOG_MAX) {
            inputs.push_back(lns_word_to_double(lns_encode(log_q10, LnsStatus::pos)));
            kinds.push_back(KIND_WORD_VALUE);
        }
        const double above = first_double_above(log_q10);
        inputs.push_back(std::nextafter(above, 0.0));
        inputs.push_back(above);
        kinds.insert(kinds.end(), 2, KIND_BOUNDARY);
    }
    const std::size_t positive = inputs.size();
    for (std::size_t i = 0; i < positive; ++i) {
        inputs.push_back(-inputs[i]);
        kinds.push_back(kinds[i]);
    }
}

// Rounded log of a conversion result, saturation and flush read as one step beyond the range.
std::int32_t rounded_log_of_result(double word, double status)
{
    switch (static_cast<LnsStatus>(static_cast<int>(status))) {
    case LnsStatus::pos_overflow:
    case LnsStatus::neg_overflow:
        return LNS_LOG_MAX + 1;
    case LnsStatus::pos_underflow:
    case LnsStatus::neg_underflow:
        return -LNS_LOG_MAX - 1;
    default:
        return lns_log_field(static_cast<LnsWord>(word));
    }
}

bool is_one_word_step(double word_a, double status_a, double word_b, double status_b)
{
    const bool negative_a = static_cast<int>(status_a) % 2 == 1;
    const bool negative_b = static_cast<int>(status_b) % 2 == 1;
    const std::int32_t step = rounded_log_of_result(word_a, status_a) - rounded_log_of_result(word_b, status_b);
    return negative_a == negative_b && (step == 1 || step == -1);
}

std::vector<double> to_double_inputs()
{
    std::vector<double> words;
    for (std::int32_t w = WORD_CODE_MIN; w <= WORD_CODE_MAX; ++w) {
        words.push_back(w);
    }
    return words;
}

struct Table {
    std::vector<double> from_inputs, from_kinds, from_words, from_statuses;
    std::vector<double> to_inputs, to_values;
};

void compute_results(Table& t)
{
    const auto n_from = t.from_inputs.size();
    const auto n_to = t.to_inputs.size();
    t.from_words.assign(n_from, 0.0);
    t.from_statuses.assign(n_from, 0.0);
    t.to_values.assign(n_to, 0.0);
    lns_from_double(t.from_inputs.data(), static_cast<int>(n_from), t.from_words.data(), t.from_statuses.data());
    lns_to_double(t.to_inputs.data(), static_cast<int>(n_to), t.to_values.data());
}

bool write_block(std::FILE* f, const std::vector<double>& v)
{
    const auto n = static_cast<std::uint64_t>(v.size());
    return std::fwrite(&n, sizeof n, 1, f) == 1 && std::fwrite(v.data(), sizeof(double), v.size(), f) == v.size();
}

bool read_block(std::FILE* f, std::vector<double>& v)
{
    std::uint64_t n = 0;
    if (std::fread(&n, sizeof n, 1, f) != 1 || n > (std::uint64_t{1} << 24)) {
        return false;
    }
    v.assign(static_cast<std::size_t>(n), 0.0);
    return std::fread(v.data(), sizeof(double), v.size(), f) == v.size();
}

int write_table(const char* path)
{
    Table t;
    from_double_inputs(t.from_inputs, t.from_kinds);
    t.to_inputs = to_double_inputs();
    compute_results(t);
    std::FILE* f = std::fopen(path, "wb");
    if (f == nullptr) {
        std::fprintf(stderr, "cannot write %s\n", path);
        return 2;
    }
    bool ok = std::fwrite(&TABLE_MAGIC, sizeof TABLE_MAGIC, 1, f) == 1;
    for (const auto* block : {&t.from_inputs, &t.from_kinds, &t.from_words, &t.from_statuses, &t.to_inputs, &t.to_values}) {
        ok = ok && write_block(f, *block);
    }
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) {
        std::fprintf(stderr, "write error on %s\n", path);
        return 2;
    }
    std::printf("%zu lns_from_double and %zu lns_to_double results written to %s\n", t.from_inputs.size(),
                t.to_inputs.size(), path);
    return 0;
}

bool read_table(const char* path, Table& t)
{
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return false;
    }
    std::uint32_t magic = 0;
    bool ok = std::fread(&magic, sizeof magic, 1, f) == 1 && magic == TABLE_MAGIC;
    for (auto* block : {&t.from_inputs, &t.from_kinds, &t.from_words, &t.from_statuses, &t.to_inputs, &t.to_values}) {
        ok = ok && read_block(f, *block);
    }
    std::fclose(f);
    ok = ok && t.from_kinds.size() == t.from_inputs.size() && t.from_words.size() == t.from_inputs.size() && t.from_statuses.size() == t.from_inputs.size() &&
         t.to_values.size() == t.to_inputs.size();
    if (!ok) {
        std::fprintf(stderr, "%s is not a conversion table\n", path);
    }
    return ok;
}

int check_table(const char* path, bool exact)
{
    Table expected;
    if (!read_table(path, expected)) {
        return 2;
    }
    Table actual;
    actual.from_inputs = expected.from_inputs;
    actual.to_inputs = expected.to_inputs;
    compute_results(actual);

    long long from_mismatches = 0;
    long long boundary_steps = 0;
    for (std::size_t i = 0; i < actual.from_inputs.size(); ++i) {
        const double word = actual.from_words[i], status = actual.from_statuses[i];
        const double ref_word = expected.from_words[i], ref_status = expected.from_statuses[i];
        if (bits_of(word) == bits_of(ref_word) && bits_of(status) == bits_of(ref_status)) {
            continue;
        }
        const bool boundary_step =
            expected.from_kinds[i] == KIND_BOUNDARY && is_one_word_step(word, status, ref_word, ref_status);
        const long long shown = boundary_step ? ++boundary_steps : ++from_mismatches;
        if (shown <= MISMATCHES_SHOWN) {
            std::printf("%s lns_from_double(%.17g [0x%016" PRIx64 "]): word %.0f status %.0f, reference word %.0f status %.0f\n",
                        boundary_step ? "boundary step:" : "MISMATCH:", actual.from_inputs[i],
                        bits_of(actual.from_inputs[i]), word, status, ref_word, ref_status);
        }
    }
    long long to_mismatches = 0;
    for (std::size_t i = 0; i < actual.to_inputs.size(); ++i) {
        if (bits_of(actual.to_values[i]) == bits_of(expected.to_values[i])) {
            continue;
        }
        if (++to_mismatches <= MISMATCHES_SHOWN) {
            std::printf("MISMATCH: lns_to_double(%.0f): %.17g [0x%016" PRIx64 "], reference %.17g [0x%016" PRIx64 "]\n",
                        actual.to_inputs[i], actual.to_values[i], bits_of(actual.to_values[i]), expected.to_values[i],
                        bits_of(expected.to_values[i]));
        }
    }
    std::printf("lns_to_double: %lld of %zu words differ; lns_from_double: %lld of %zu inputs differ, "
                "%lld one-word steps at rounding boundaries\n",
                to_mismatches, actual.to_inputs.size(), from_mismatches, actual.from_inputs.size(), boundary_steps);
    const bool ok = to_mismatches == 0 && from_mismatches == 0 && (!exact || boundary_steps == 0);
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "write") == 0) {
        return write_table(argv[2]);
    }
    if (argc == 3 && std::strcmp(argv[1], "check") == 0) {
        return check_table(argv[2], false);
    }
    if (argc == 4 && std::strcmp(argv[1], "check") == 0 && std::strcmp(argv[2], "--exact") == 0) {
        return check_table(argv[3], true);
    }
    std::fprintf(stderr, "usage: %s write FILE | check [--exact] FILE\n", argc > 0 ? argv[0] : "lns_conversion_table");
    return 2;
}
