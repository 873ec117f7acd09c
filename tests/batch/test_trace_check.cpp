// The golden-vector check: each way of damaging it (cut, edited, swapped, repeated or removed lines, a call the plug-in
// refuses, bytes that are not text) is refused at the line that was damaged; the batch entry's
// 'check_trace' form as the host calls it.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "batch_reference.h"
#include "estim_b/estim_b_step.h"
#include "estim_c/estim_c_step.h"
#include "gateway/mex_gateway.h"
#include "gateway/trace_check.h"
#include "mex_layer.h"
#include "tests/estim_a/estim_a_fixture.h"

namespace {

TraceCheck check(const BatchSpec& entry, const std::string& text, std::string* replay = nullptr)
{
    return trace_check(entry, reinterpret_cast<const unsigned char*>(text.data()), text.size(), replay);
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

std::string text_of(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& l : lines) {
        text += l + "\n";
    }
    return text;
}

// The 0-based index of the n-th (from 0) line from line index `from` on that starts with prefix.
std::size_t nth(const std::vector<std::string>& lines, const std::string& prefix, int n, std::size_t from = 0)
{
    for (std::size_t i = from; i < lines.size(); ++i) {
        if (lines[i].rfind(prefix, 0) == 0 && n-- == 0) {
            return i;
        }
    }
    ADD_FAILURE() << "no line " << n << " starting with " << prefix;
    return 0;
}

// The line with the last hexadecimal digit of field f (0-based) flipped in its lowest bit.
std::string flip_last_digit(std::string line, int f)
{
    std::size_t end = 0;
    for (int i = 0; i <= f; ++i) {
        end = line.find(' ', end + (i > 0 ? 1 : 0));
    }
    std::size_t at = (end == std::string::npos ? line.size() : end) - 1;
    const char c = line[at];
    const int digit = (c <= '9' ? c - '0' : c - 'a' + 10) ^ 1;
    line[at] = "0123456789abcdef"[digit];
    return line;
}

// Each estimator's own test runs expect_trace_accepted on its set; here, the header names the
// plug-in, so another estimator's check refuses the file at line 1.
TEST(TraceCheck, AnotherEstimatorsCheckRefusesTheFile)
{
    const std::string text =
        traced_text(estim_a_batch, estim_a_arrays(EstimASetup{}), make_record(12, 1, 1, 0, 3), {1, 2});
    ASSERT_TRUE(check(estim_a_batch, text).ok);
    for (const BatchSpec* other : {&estim_b_batch, &estim_c_batch}) {
        const TraceCheck r = check(*other, text);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.line, 1) << r.message;
        EXPECT_NE(r.message.find("not the header of a trace of"), std::string::npos) << r.message;
    }
}

// A file of another arithmetic names it with its parameters in the header and writes its words
// with all their bits (9 + F for an ideal LNS of F fraction bits); the check replays in the
// arithmetic the header names, so a header that names another one is refused.
TEST(TraceCheck, TheHeaderNamesTheArithmeticItsWordsAreWrittenInAndReplayedIn)
{
    const ArraySet set = estim_a_arrays(EstimASetup{});
    const Record r = make_record(12, 1, 1, 0, 3);
    const std::vector<std::string> lines = lines_of(traced_text(estim_a_batch, set, r, {2}, IdealLnsArithmetic(12)));
    ASSERT_GT(lines.size(), 10U);
    EXPECT_NE(lines[0].find(": every ideal_lns (fraction_bits 12) operation of step(s) 2 "), std::string::npos)
        << lines[0];
    EXPECT_NE(text_of(lines).find("Words are 21 bits."), std::string::npos);
    int operations = 0;
    for (const std::string& line : lines) {
        if (line[0] == '0' || line[0] == '3') {  // mul, add: "k aaaaaa bbbbbb rrrrrr s", six digits per word
            EXPECT_EQ(line.size(), 2 + 3 * 7 + 1U) << line;
            ++operations;
        }
    }
    EXPECT_GT(operations, 0);
    struct HeaderEdit {
        const char* why;
        const char* from;
        const char* to;
    };
    const HeaderEdit edits[] = {
        {"another width", "(fraction_bits 12)", "(fraction_bits 11)"},
        {"a width out of range", "(fraction_bits 12)", "(fraction_bits 3)"},
        {"the plug-in's own arithmetic", "ideal_lns (fraction_bits 12)", "19-bit LNS"},
        {"an arithmetic not listed", "ideal_lns", "exact"},
    };
    for (const HeaderEdit& e : edits) {
        std::vector<std::string> edited = lines;
        edited[0].replace(edited[0].find(e.from), std::strlen(e.from), e.to);
        const TraceCheck c = check(estim_a_batch, text_of(edited));
        EXPECT_FALSE(c.ok) << e.why;
        EXPECT_GT(c.line, 0) << e.why << ": " << c.message;
    }
}

TEST(TraceCheck, EachDamageIsRefusedAtTheLineDamaged)
{
    using Lines = std::vector<std::string>;
    const std::string text =
        traced_text(estim_a_batch, estim_a_arrays(EstimASetup{}), make_record(12, 1, 1, 0, 3), {1, 2, 12});
    const Lines genuine_lines = lines_of(text);
    // An operation line that differs from the next, which is one too.
    std::size_t pair = 0;
    for (std::size_t i = 0; i + 1 < genuine_lines.size() && pair == 0; ++i) {
        const char a = genuine_lines[i][0], b = genuine_lines[i + 1][0];
        if (a >= '0' && a <= '4' && b >= '0' && b <= '4' && genuine_lines[i] != genuine_lines[i + 1]) {
            pair = i;
        }
    }
    ASSERT_GT(pair, 0U);
    const std::size_t sv = static_cast<std::size_t>(IX_STATE_VECTOR + 1);
    char sv_prefix[64];
    std::snprintf(sv_prefix, sizeof sv_prefix, "// call: StateVector (argument %zu)", sv);
    const auto expect_refused_at = [](const Lines& lines, std::size_t want, const char* why, const char* says) {
        const TraceCheck r = check(estim_a_batch, text_of(lines));
        EXPECT_FALSE(r.ok) << why;
        EXPECT_EQ(r.line, static_cast<std::int64_t>(want)) << why << ": " << r.message;
        EXPECT_NE(r.message.find(says), std::string::npos) << why << ": " << r.message;
    };
    // One line edited: the n-th (from 0) that starts with prefix, refused at that line.
    struct LineEdit {
        const char* why;
        const char* prefix;
        int n;
        std::function<void(std::string&)> edit;
        const char* says;
    };
    const LineEdit edits[] = {
        {"an output word edited", "7 ", 3, [](std::string& l) { l = flip_last_digit(l, 3); }, "differs"},
        {"an operation's status edited", "0 ", 5, [](std::string& l) { l = flip_last_digit(l, 4); }, "differs"},
        {"a conversion's double edited", "5 ", 7, [](std::string& l) { l[4] ^= 1; }, "the replay gives"},
        {"a step number edited", "8 ", 1, [](std::string& l) { l = flip_last_digit(l, 1); }, "differs"},
        {"a comment edited", "// input:", 4, [](std::string& l) { l += " "; }, "differs"},
        {"bytes that are not UTF-8 in a comment", "// output:", 2, [](std::string& l) { l.insert(3, "\xff\xc0"); },
         "\\xff\\xc0"},
    };
    for (const LineEdit& e : edits) {
        Lines lines = genuine_lines;
        const std::size_t i = nth(lines, e.prefix, e.n);
        e.edit(lines[i]);
        expect_refused_at(lines, i + 1, e.why, e.says);
    }
    // The file changed as a whole: lines moved, added or removed, the trailer, the calls.
    struct Damage {
        const char* why;
        std::function<std::size_t(Lines&)> damage;  // returns the 1-based line to report
        const char* says;
    };
    const Damage cases[] = {
        {"cut at a line boundary",
         [](Lines& l) {
             l.resize(l.size() - 30);
             return l.size() + 1;
         },
         "has no trailer"},
        {"operations swapped",
         [pair](Lines& l) {
             std::swap(l[pair], l[pair + 1]);
             return pair + 1;
         },
         "differs"},
        {"an operation repeated",
         [pair](Lines& l) {
             l.insert(l.begin() + static_cast<long>(pair), l[pair]);
             return pair + 2;
         },
         "differs"},
        {"a step header removed",
         [](Lines& l) {
             const auto i = nth(l, "8 ", 1);
             l.erase(l.begin() + static_cast<long>(i));
             return i + 1;
         },
         "differs"},
        {"lines ending in CR LF",
         [](Lines& l) {
             for (auto& line : l) {
                 line += '\r';
             }
             return std::size_t{1};
         },
         "not the header"},
        {"the run's length edited",
         [](Lines& l) {
             l[0].replace(l[0].find("12 samples"), 2, "13");
             return l.size();
         },
         "(the trailer) says"},
        {"the trailer's checksum edited",
         [](Lines& l) {
             l.back() = flip_last_digit(l.back(), 4);
             return l.size();
         },
         "CRC-32"},
        {"a second trailer",
         [](Lines& l) {
             l.push_back(l.back());
             return l.size();
         },
         "follows the trailer"},
        {"call elements swapped",
         [](Lines& l) {
             const auto i = nth(l, "// call: u_line", 1) + 1;
             std::swap(l[i], l[i + 1]);
             return i + 1;
         },
         "out of order"},
        {"a call the plug-in refuses",
         [sv_prefix](Lines& l) {
             const auto i = nth(l, sv_prefix, 1) + 1;
             l[i].replace(2, 16, "7ff8000000000000");      // a NaN
             return nth(l, "9 ", 0, nth(l, "8 ", 1)) + 1;  // the first line of step 2's call
         },
         "is not one estim_a takes"},
        {"the format before the trailer",
         [](Lines& l) {
             Lines old;
             for (const auto& line : l) {
                 const bool added = line.rfind("9 ", 0) == 0 || line.rfind("// call", 0) == 0 ||
                                    line.rfind("// end", 0) == 0 || line.rfind("a ", 0) == 0;
                 if (!added) {
                     old.push_back(line);
                 }
             }
             l = old;
             return l.size() + 1;
         },
         "written before traces had one"},
    };
    for (const Damage& d : cases) {
        Lines lines = genuine_lines;
        const std::size_t want = d.damage(lines);
        expect_refused_at(lines, want, d.why, d.says);
    }
    EXPECT_FALSE(check(estim_a_batch, "").ok);
    EXPECT_FALSE(check(estim_a_batch, text.substr(0, text.size() - 1)).ok) << "without its final newline";
}

// The fuzz target's seeds are traces that estim_trace wrote; they stay accepted as the format is.
TEST(TraceCheck, TheFuzzSeedsAreAccepted)
{
    for (const BatchSpec* entry : {&estim_a_batch, &estim_b_batch, &estim_c_batch}) {
        const std::string path = std::string(TRACE_SEED_DIR) + "/" + entry->plugin->name + ".hex";
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << path;
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const TraceCheck r = check(*entry, text);
        EXPECT_TRUE(r.ok) << path << ": " << r.message << " (tests/fuzz/write_trace_seeds.m writes them again)";
    }
}

TEST(TraceCheck, TheChecksumIsCrc32)
{
    const std::string check_string = "123456789";  // the polynomial's published check value
    EXPECT_EQ(trace_crc32(reinterpret_cast<const unsigned char*>(check_string.data()), check_string.size()),
              0xCBF43926U);
}

// The form [ok, line, message] = estim_a_run('check_trace', bytes) as the host calls it.
TEST(TraceCheck, TheEntryChecksTheBytesItIsGiven)
{
    const std::string text =
        traced_text(estim_a_batch, estim_a_arrays(EstimASetup{}), make_record(12, 1, 1, 0, 3), {2, 5});
    const auto call = [](std::vector<double> bytes, int nlhs, int nrhs, std::string& error) {
        std::vector<MexArrayPtr> in;
        in.emplace_back(mex_layer_string("check_trace"));
        in.emplace_back(mex_layer_real(1, static_cast<mwSize>(bytes.size()), bytes));
        const mxArray* prhs[2] = {in[0].get(), in[1].get()};
        std::vector<mxArray*> plhs(4, nullptr);
        std::vector<MexArrayPtr> out;
        try {
            gateway_batch_run(nlhs, plhs.data(), nrhs, prhs, estim_a_batch);
        } catch (const MexError& e) {
            error = e.identifier + ": " + e.what();
        }
        for (int m = 0; m < nlhs; ++m)
            out.emplace_back(plhs[static_cast<std::size_t>(m)]);
        return out;
    };
    std::vector<double> bytes(text.begin(), text.end());
    for (double& b : bytes)
        b = static_cast<double>(static_cast<unsigned char>(b));
    std::string error;
    std::vector<MexArrayPtr> out = call(bytes, 3, 2, error);
    ASSERT_EQ(error, "");
    EXPECT_EQ(mex_layer_values(out[0].get()), std::vector<double>{1.0});
    EXPECT_EQ(mex_layer_values(out[1].get()), std::vector<double>{0.0});
    bytes[bytes.size() - 3] = 'x';  // in the checksum
    out = call(bytes, 3, 2, error);
    EXPECT_EQ(mex_layer_values(out[0].get()), std::vector<double>{0.0});
    EXPECT_EQ(mex_layer_values(out[1].get()), std::vector<double>{static_cast<double>(lines_of(text).size())});

    const struct {
        std::vector<double> bytes;
        int nlhs, nrhs;
        const char* error;
    } refused[] = {
        {{47, 256},
         3,
         2,
         "estim_a_run:argument: argument 2 (the file's bytes) must hold whole numbers from 0 to 255; element 2 is 256"},
        {{47, 0.5},
         3,
         2,
         "estim_a_run:argument: argument 2 (the file's bytes) must hold whole numbers from 0 to 255; element 2 is 0.5"},
        {{47}, 4, 2, "estim_a_run:argument: 'check_trace' takes one argument after its name"},
        {{47}, 1, 1, "estim_a_run:argument: 'check_trace' takes one argument after its name"},
    };
    for (const auto& r : refused) {
        error.clear();
        const std::int64_t live = mex_layer_live_arrays();
        call(r.bytes, r.nlhs, r.nrhs, error);
        EXPECT_EQ(error.rfind(r.error, 0), 0U) << error;
        EXPECT_EQ(mex_layer_live_arrays(), live) << r.error;
    }
}

}  // namespace
