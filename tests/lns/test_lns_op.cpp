// The lns_op plug-in logic: argument checks with their messages, broadcasting, each operation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "lns/lns_word.h"
#include "lns_op/lns_op.h"

namespace {

// Drives the plug-in logic as a MEX call would, with plain vectors in place of MATLAB arrays.
// call_op takes a call through three steps in order: lns_op_check looks at the name, counts, types
// and shapes and fills the LnsOpCall, lns_op_check_values looks at the elements, and lns_op_run
// computes. A refusal at either check ends the call with its message. An Arg's data must hold as
// many elements as the product of its dims, because that product is the count passed on and
// nothing here compares the two.
struct Arg {
    std::vector<std::size_t> dims;
    std::vector<double> data;
    bool real_double = true;
};

Arg scalar(double x) { return {{1, 1}, {x}}; }
Arg row(std::vector<double> x) { return {{1, x.size()}, x}; }

struct Outcome {
    bool ok;
    std::string message;
    std::vector<double> w, s;
    LnsOpCall call;
};

// One call as the MEX entry makes it; nlhs 2 asks for the status too. nul_position: where the
// name's array holds a NUL (1-based), 0 for none.
Outcome call_op(const char* op, std::vector<Arg> args, int nlhs = 2, std::size_t nul_position = 0)
{
    LnsOpOperand operands[2] = {};
    // operands has room for two, but the argument count passed below is args.size() + 1, the name
    // included. A call with three operands therefore reaches the check with its true count of 4
    // and has to be refused on that count.
    for (std::size_t i = 0; i < args.size() && i < 2; ++i) {
        std::size_t n = 1;
        for (std::size_t d : args[i].dims) n *= d;
        operands[i] = {args[i].real_double, n, args[i].dims.size(), args[i].dims.data()};
    }
    Outcome out{};
    char message[LNS_OP_MESSAGE_SIZE] = "";
    out.ok = lns_op_check(nlhs, static_cast<int>(args.size()) + 1, LnsOpName{op, nul_position}, operands, out.call,
                          message);
    const double* b = args.size() > 1 ? args[1].data.data() : nullptr;
    // The && keeps the value check, and the reads of args[0], from running on a call that was
    // already refused, whose LnsOpCall cannot be relied on.
    out.ok = out.ok && lns_op_check_values(out.call, args[0].data.data(), b, message);
    out.message = message;
    if (!out.ok) return out;
    // Filled with a marker first, so that an output lns_op_run leaves alone shows up; -99 is no
    // status, though it is a legal word.
    out.w.assign(out.call.count, -99.0);
    out.s.assign(out.call.count, -99.0);
    lns_op_run(out.call, args[0].data.data(), b, out.w.data(), nlhs == 2 ? out.s.data() : nullptr);
    return out;
}

struct OpCase {
    const char* op;
    std::vector<double> a, b;  // b empty: a one-operand operation
    std::vector<double> w, s;
};

// The last add pair has logs -3402 and -2378, about 0.1 and 0.2, and its sum 260365 has log -1779,
// about 0.3. In pack, a is the log and b the status: (5, 1) gives 5 - 262144 = -262139, while
// statuses 2, 3, 6 and 7 fix the word alone, so NaN passes beside 7. unpack returns the log in w,
// but hands the zero and invalid words through. In from_double, 2^128 would need log 131072, one
// above the largest, and saturates.
const OpCase op_cases[] = {
    {"from_double", {1.0, -1.0, 3.0, 0.0, std::ldexp(1.0, 128), std::ldexp(-1.0, -129), NAN}, {},
     {0, -262144, 1623, 131072, 131071, 131072, -262144}, {0, 1, 0, 2, 4, 7, 1}},
    {"to_double", {131072, 393216, 0, -262144, 1024, -1024, -0.0, 523264}, {}, {0, 0, 1, -1, 2, -0.5, 1, -0.5},
     {2, 3, 0, 1, 0, 1, 0, 1}},
    {"sqrt", {3, 262141, 261120, -5, 131072, 393216}, {}, {1, 262142, 261632, 393216, 131072, 393216}, {0, 0, 0, 3, 2, 3}},
    {"unpack", {-131071, 524287, 131072, 261120, 393216}, {}, {-131071, -1, 131072, -1024, 393216}, {1, 1, 2, 0, 3}},
    {"pack", {131071, -5, 5, -1, 7, -131071, 131072, 393216, NAN}, {5, 1, 1, 0, 6, 0, 2, 3, 7},
     {-131073, -5, -262139, 262143, 131072, 131073, 131072, 393216, 131072}, {5, 1, 1, 0, 6, 0, 2, 3, 7}},
    {"mul", {1024, -262144, 131071, 131073, 131072}, {1024, 0, 1, 262143, 393216}, {2048, -262144, 131071, 131072, 393216},
     {0, 1, 4, 6, 3}},
    {"div", {131072, 5, 131072, 5}, {131072, 131072, 5, 7}, {393216, 393216, 131072, 262142}, {3, 3, 2, 0}},
    {"add", {0, 1024, 1623, 131071, 258742}, {0, 0, -260521, 131071, 259766}, {1024, 1623, 131072, 131071, 260365},
     {0, 0, 2, 4, 0}},
    {"sub", {1024, 0, 0, 131073, 6803}, {0, 1024, 262143, 131074, 0}, {0, -262144, 251362, 131072, 6788}, {0, 1, 0, 7, 0}},
};

TEST(LnsOp, EachOperationOnWorkedExamples)
{
    for (const OpCase& c : op_cases) {
        std::vector<Arg> args = {row(c.a)};
        if (!c.b.empty()) args.push_back(row(c.b));
        const Outcome r = call_op(c.op, args);
        ASSERT_TRUE(r.ok) << c.op << ": " << r.message;
        EXPECT_EQ(r.w, c.w) << c.op;
        EXPECT_EQ(r.s, c.s) << c.op;
    }
}

TEST(LnsOp, ScalarOperandIsRepeatedAndShapeFollowsTheArray)
{
    // These words are 1, -0.5, 2^-20 and -1. Added to the scalar 1 they give 2, 0.5, 1 after
    // rounding, and an exact zero with status 2.
    const Arg m = {{2, 1, 2}, {0, -1024, 241664, -262144}};
    const Outcome left = call_op("add", {scalar(0), m});
    ASSERT_TRUE(left.ok) << left.message;
    // shape_from is the zero-based index of the operand whose shape the result takes, here the
    // array and not the scalar.
    EXPECT_EQ(left.call.shape_from, 1);
    EXPECT_EQ(left.call.count, 4U);
    EXPECT_EQ(left.w, (std::vector<double>{1024, 261120, 0, 131072}));
    EXPECT_EQ(left.s, (std::vector<double>{0, 0, 0, 2}));
    const Outcome right = call_op("sub", {row({1024, 6803}), scalar(0)});
    ASSERT_TRUE(right.ok) << right.message;
    EXPECT_EQ(right.call.shape_from, 0);
    EXPECT_EQ(right.w, (std::vector<double>{0, 6788}));

    // The empty array decides the shape, so the count is 0 rather than the scalar's 1.
    const Outcome empty = call_op("mul", {Arg{{0, 3}, {}}, scalar(5)});
    ASSERT_TRUE(empty.ok) << empty.message;
    EXPECT_EQ(empty.call.count, 0U);
}

TEST(LnsOp, OneOutputLeavesTheStatusUnwritten)
{
    const Outcome r = call_op("from_double", {row({2.0, -0.5})}, 1);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.w, (std::vector<double>{1024, -1024}));
    EXPECT_EQ(r.s, (std::vector<double>{-99, -99}));
    // MATLAB passes nlhs 0 when a call's result is not assigned, so zero outputs must be accepted
    // as well as one.
    EXPECT_TRUE(call_op("add", {scalar(0), scalar(0)}, 0).ok);
}

struct ErrorCase {
    const char* op;
    std::vector<Arg> args;
    int nlhs;
    const char* expected;  // a part of the message
};

TEST(LnsOp, BadCallsAreRefusedWithMessagesNamingTheArgument)
{
    Arg text = scalar(1);
    text.real_double = false;
    // 1x3 with 3x1 is refused though both hold three elements: equal counts are not enough, the
    // dims must agree.
    const ErrorCase cases[] = {
        {"frobnicate", {scalar(1)}, 1, "argument 1 (op): unknown operation 'frobnicate'; expected one of from_double"},
        {nullptr, {scalar(1)}, 1, "argument 1 (op) must be a character string"},
        {"add", {scalar(1)}, 1, "operation 'add' takes 3 arguments (op, a, b), got 2"},
        {"sqrt", {scalar(1), scalar(2)}, 1, "operation 'sqrt' takes 2 arguments (op, a), got 3"},
        {"mul", {scalar(1), scalar(2), scalar(3)}, 1, "operation 'mul' takes 3 arguments (op, a, b), got 4"},
        {"to_double", {text}, 1, "argument 2 (a) must be a real double array"},
        {"div", {scalar(1), text}, 1, "argument 3 (b) must be a real double array"},
        {"add", {row({1, 2, 3}), Arg{{3, 1}, {1, 2, 3}}}, 1, "arguments 2 (a) and 3 (b) must have the same size or one must be a scalar; got 1x3 and 3x1"},
        {"add", {scalar(1), scalar(1)}, 3, "at most 2 outputs (w, s), got 3"},
    };
    for (const ErrorCase& c : cases) {
        const Outcome r = call_op(c.op, c.args, c.nlhs);
        EXPECT_FALSE(r.ok) << c.expected;
        EXPECT_NE(r.message.find(c.expected), std::string::npos) << "message: " << r.message;
    }
    // Long names, one that starts with a known one, and bytes outside ASCII are refused without
    // being echoed: the message stays short and printable.
    const std::string long_names[] = {std::string(64, 'x'), "add" + std::string(197, 'y'), std::string(100000, 'z'),
                                      "add\xc3"};
    for (const std::string& name : long_names) {
        const Outcome r = call_op(name.c_str(), {scalar(1), scalar(1)});
        EXPECT_FALSE(r.ok);
        const std::string expected = "argument 1 (op): unknown operation (a text of " + std::to_string(name.size()) +
                                     " characters, not shown); expected one of from_double";
        // Finding the text at position 0 means the message starts with it, so no echoed name can
        // come before it.
        EXPECT_EQ(r.message.find(expected), 0U) << "message: " << r.message;
    }
    LnsOpCall call{};
    char message[LNS_OP_MESSAGE_SIZE];
    // With no arguments there is neither a name nor an operand, so both pointers are null and the
    // count must be checked before either is read.
    EXPECT_FALSE(lns_op_check(1, 0, LnsOpName{nullptr, 0}, nullptr, call, message));
    EXPECT_NE(std::string(message).find("expected lns_op(op, a) or lns_op(op, a, b)"), std::string::npos) << message;
}

// Every integer near the word set against the set built from lns_encode: the carried form of each
// sign and in-range log, the zero and the invalid word, and each one's 19-bit code.
TEST(LnsOp, WordsAreExactlyTheCarriedFormsAndTheirCodes)
{
    // Reaches well past the words on both sides, which lie in -262144 .. 524287. Indices are
    // shifted by first because it is negative.
    constexpr std::int32_t first = -(1 << 19), last = 1 << 20;
    std::vector<bool> word(last - first + 1, false);
    // Marks a word and its 19-bit code: -5 also marks 524283. LNS_INVALID is carried as its code,
    // 393216, so the sign-extended form -131072 stays unmarked and must be refused.
    const auto mark = [&](LnsWord w) {
        word[w - first] = true;
        word[(w & 0x7FFFF) - first] = true;
    };
    for (std::int32_t log = -LNS_LOG_MAX; log <= LNS_LOG_MAX; ++log) {
        mark(lns_encode(log, LnsStatus::pos));
        mark(lns_encode(log, LnsStatus::neg));
    }
    mark(LNS_ZERO);
    mark(LNS_INVALID);
    // One accepted scalar call gives an LnsOpCall that the loop below reuses, so that only the
    // value check runs for each of the 1572865 integers.
    const Outcome scalar_call = call_op("unpack", {scalar(0)});
    ASSERT_TRUE(scalar_call.ok) << scalar_call.message;
    char message[LNS_OP_MESSAGE_SIZE];
    for (std::int32_t x = first; x <= last; ++x) {
        const double v = x;
        ASSERT_EQ(lns_op_check_values(scalar_call.call, &v, nullptr, message), word[x - first]) << "word " << x;
    }
}

struct RefusedCase {
    const char* op;
    std::vector<Arg> args;
    const char* expected;  // a part of the message
    const char* why;
};

TEST(LnsOp, ValuesOutsideTheirSetsAreRefusedNamingTheElement)
{
    // Elements are numbered from 1 within their own argument, so a scalar is element 1 whichever
    // pair fails. In pack of 131072 with statuses 2, 6, 5 the first two ignore the log and the
    // third refuses it, as element 1 of a. When log and status are both bad, the status is named.
    const RefusedCase cases[] = {
        {"to_double", {row({0, NAN})}, "argument 2 (a), element 2: NaN is not a word", "NaN read as 1.0 before"},
        {"to_double", {row({-INFINITY})}, "element 1: -Inf is not a word", "infinite"},
        {"to_double", {row({1e10})}, "element 1: 10000000000 is not a word", "an integer beyond the codes"},
        {"sqrt", {row({2147483648.0})}, "element 1: 2147483648 is not a word", "2^31 truncates to the NaN integer"},
        {"mul", {row({1024.5, 0}), scalar(0)}, "argument 2 (a), element 1: 1024.5 is not a word", "not an integer"},
        {"unpack", {row({0, 0, 524288})}, "element 3: 524288 is not a word", "bit 19 set"},
        {"unpack", {row({-262145})}, "element 1: -262145 is not a word", "below the sign-extended words"},
        {"add", {scalar(NAN), row({0, 0})}, "argument 2 (a), element 1: NaN is not a word", "a scalar repeated"},
        {"sub", {row({0, 0, 0}), row({0, 5, -131072})}, "argument 3 (b), element 3: -131072 is not a word",
         "the invalid word's code sign-extended is a number with the reserved log"},
        {"div", {scalar(0), Arg{{1, 1, 2}, {0, 0.1 + 0.2}}}, "argument 3 (b), element 2: 0.30000000000000004 is not a word",
         "the shortest text that reads back"},
        {"pack", {row({131077, 0}), row({0, 0})}, "argument 2 (a), element 1: 131077 is not a log for status 0",
         "a log beyond the range wrapped before"},
        {"pack", {row({0, -131072}), row({0, 1})}, "element 2: -131072 is not a log for status 1", "the reserved log"},
        {"pack", {scalar(NAN), scalar(4)}, "element 1: NaN is not a log for status 4", "a saturated word's log"},
        {"pack", {scalar(131072), row({2, 6, 5})}, "argument 2 (a), element 1: 131072 is not a log for status 5",
         "a scalar log is read under every status"},
        {"pack", {row({5, 5, 5, 5}), row({0, 0, 0, 9})}, "argument 3 (b), element 4: 9 is not a status",
         "a status was passed back as given"},
        {"pack", {scalar(5), scalar(-1)}, "-1 is not a status", "below 0"},
        {"pack", {scalar(5), scalar(0.5)}, "0.5 is not a status", "not an integer"},
        {"pack", {scalar(1e6), scalar(NAN)}, "argument 3 (b), element 1: NaN is not a status",
         "the status is reported, not the log it would have read"},
    };
    for (const RefusedCase& c : cases) {
        const Outcome r = call_op(c.op, c.args);
        EXPECT_FALSE(r.ok) << c.why;
        EXPECT_NE(r.message.find(c.expected), std::string::npos) << c.why << "; message: " << r.message;
    }
    // Whole messages are compared from here on, so that the stated ranges are pinned too and not
    // just the part naming the element.
    EXPECT_EQ(call_op("to_double", {row({NAN})}).message,
              "argument 2 (a), element 1: NaN is not a word; expected an integer 0 .. 524287 (the 19-bit code) or "
              "-262144 .. -1 other than -131072 (a negative number's code sign-extended)");
    EXPECT_EQ(call_op("pack", {scalar(-131072), scalar(0)}).message,
              "argument 2 (a), element 1: -131072 is not a log for status 0; expected an integer -131071 .. 131071 "
              "(log2 of the magnitude times 1024)");
    EXPECT_EQ(call_op("pack", {scalar(0), scalar(8)}).message,
              "argument 3 (b), element 1: 8 is not a status; expected an integer 0 .. 7");
    // The doubles of from_double are all converted; so is a scalar against an empty array.
    EXPECT_TRUE(call_op("from_double", {row({NAN, INFINITY, 0.5, 1e300})}).ok);
    // Refused although the count is 0: a scalar's value is checked even when no result element
    // would use it.
    EXPECT_FALSE(call_op("mul", {Arg{{0, 3}, {}}, scalar(NAN)}).ok);
}

TEST(LnsOp, NamesMatchWhateverTheirCaseAndANulIsRefused)
{
    for (const char* name : {"MUL", "Mul", "mUl"}) {
        const Outcome r = call_op(name, {scalar(1024), scalar(1024)});
        ASSERT_TRUE(r.ok) << name << ": " << r.message;
        EXPECT_EQ(r.w, std::vector<double>{2048}) << name;
    }
    EXPECT_TRUE(call_op("From_Double", {scalar(2)}).ok);
    // The text before the NUL is a known name, so a comparison that stops there would accept it.
    // The position is passed beside the pointer because a C string cannot show that anything
    // follows.
    const Outcome nul = call_op("add", {scalar(0), scalar(0)}, 2, 4);
    EXPECT_FALSE(nul.ok);
    EXPECT_NE(nul.message.find("argument 1 (op): the name holds a NUL character (character 4); expected one of "
                               "from_double, to_double, sqrt, unpack, mul, div, add, sub, pack"),
              std::string::npos)
        << nul.message;
}

}  // namespace
