// The golden-vector text and its check: one renderer writes the file and the replay's
// expectation of it, so that the check compares the two byte for byte.
#include "gateway/trace_check.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <optional>
#include <type_traits>
#include <variant>
#include <string_view>
#include <vector>

#include "gateway/batch_observe.h"
#include "lns/lns_int.h"
#include "lns/lns_word.h"

namespace {

// The header: its first line names the plug-in, the steps and the run's length, the others the
// format. The check reads the first line back, so these pieces are its grammar as well.
constexpr std::string_view HEADER_START = "// golden vectors of ";
constexpr std::string_view HEADER_EVERY = ": every ";
constexpr std::string_view HEADER_STEPS = " operation of step(s) ";
// The plug-in's own arithmetic (the first of the list) is named so; another by its name and its
// parameters, "ideal_lns (fraction_bits 12)".
constexpr std::string_view HEADER_OWN_ARITHMETIC = "19-bit LNS";
// The leading space closes the list of step numbers. read_header has already taken that space
// after the last number, so it matches this piece from its second character on.
constexpr std::string_view HEADER_RUN = " of a run of ";
constexpr std::string_view HEADER_END = " samples";
constexpr const char* HEADER_FORMAT =
    "// kind a b result status (hexadecimal); kinds: 0 mul, 1 div, 2 sqrt, 3 add, 4 sub,\n"
    "// 5 from_double (a: the double's 64 bits), 6 input word, 7 output word (a: argument,\n"
    "// b: element), 8 step (a: its number), 9 element of the step's call (a: the double's\n"
    "// 64 bits, b: argument, result: element), 10 end (a: records, b: steps, result: operations,\n"
    "// status: CRC-32 of every byte before its line). ";
constexpr const char* HEADER_FORMAT_END = " See doc/golden_vectors.md.\n";

// The largest step number or run length a file may name: whole numbers in a double.
constexpr std::uint64_t LARGEST_COUNT = std::uint64_t{1} << 53;
// Arrays of a call at most, as the gateway takes them.
constexpr int MAX_ARRAYS = 64;
// Bytes of a file line shown in a message at most.
constexpr std::size_t QUOTED_BYTES = 96;

// Formats into a buffer of 256 bytes, so one call adds 255 characters at most: a longer result is
// cut there, and a failed format adds nothing. Text whose length has no such bound goes through
// std::string's append instead, as the header's format comment does.
void appendf(std::string& out, const char* format, ...)
{
    char line[256];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    out.append(line, n < 0 ? 0 : std::min(static_cast<std::size_t>(n), sizeof line - 1));  // lines are short
}

// Copies the representation and not the number, so -0.0 and the payload of a NaN keep their bits.
// 1.0 gives 3ff0000000000000.
unsigned long long bits_of(double x) noexcept
{
    unsigned long long b = 0;
    static_assert(sizeof b == sizeof x);
    std::memcpy(&b, &x, sizeof b);
    return b;
}

// The inverse of bits_of: read_call uses it to give the replay the very double that the file's 16
// digits spell.
double double_of(unsigned long long b) noexcept
{
    double x = 0;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

// An arithmetic whose values are doubles but whose words are narrower (a float format) codes them.
template <class A>
concept HasWordCode = requires(const A& a, ValueOf<A> v, std::uint64_t w) {
    { a.word_of(v) } -> std::same_as<std::uint64_t>;
    { a.value_of_word(w) } -> std::same_as<ValueOf<A>>;
};

// How a file writes the values of the traced arithmetic: a word as its word_bits() bits (negative
// numbers carried sign-extended, a float format's in its own coding), a double as its 64 bits; each in as many hexadecimal digits
// as its bits need, and its status kind beside it.
class TracedValues {
public:
    // Keeps a reference to ar, which must outlive this object and keep its alternative, because
    // the width and the digits are worked out once, here.
    explicit TracedValues(const AnyArithmetic& ar) : ar_(ar)
    {
        bits_ = std::visit([](const auto& a) { return a.word_bits(); }, ar);
        // Rounds up to whole hexadecimal digits: 19 bits give 22 / 4 = 5 digits, 32 bits give 8
        // and 64 bits give 16.
        digits_ = (bits_ + 3) / 4;
    }
    const AnyArithmetic& arithmetic() const noexcept { return ar_; }
    int digits() const noexcept { return digits_; }
    unsigned long long field(double carried) const noexcept
    {
        return std::visit([&](const auto& a) { return field_in(a, carried); }, ar_);
    }
    unsigned status(double carried) const noexcept
    {
        return std::visit(
            [&](const auto& a) {
                using Value = ValueOf<std::decay_t<decltype(a)>>;
                // The status comes from the bits that the line shows, turned back into a value, so
                // that a word line's last field depends on nothing but the field beside it.
                const unsigned long long f = field_in(a, carried);
                Value v{};
                if constexpr (HasWordCode<std::decay_t<decltype(a)>>) {
                    v = a.value_of_word(f);
                } else if constexpr (std::is_same_v<Value, double>) {
                    v = double_of(f);
                } else {
                    v = static_cast<Value>(f);
                }
                return static_cast<unsigned>(a.status_of(v));
            },
            ar_);
    }
    // "19-bit LNS", or the name and parameters of another arithmetic: what the header names.
    std::string label() const
    {
        // Index 0 of the variant is the plug-in's own arithmetic. arithmetic_of_label maps this
        // text back to a default AnyArithmetic, so the two must change together.
        if (ar_.index() == 0) {
            return std::string(HEADER_OWN_ARITHMETIC);
        }
        std::string out = arithmetic_name(ar_);
        const int first = ARITHMETIC_FIRST_PARAMETER[ar_.index()];
        const int count = ARITHMETIC_OWN_PARAMETERS[ar_.index()];
        // p counts through the parameters of all arithmetics, of which this one owns count from
        // first on. Each is written as its name, a space and its value, after \" (\" for the first
        // and \", \" for the others; arithmetic_of_label reads back exactly these separators.
        for (int p = first; p < first + count; ++p) {
            const ArithmeticParameter& q = ARITHMETIC_PARAMETERS[static_cast<std::size_t>(p)].parameter;
            appendf(out, "%s%s ", p == first ? " (" : ", ", q.name);
            if (q.kind == SettingKind::choice) {
                // A choice is written by name, which keeps the header readable; read_setting turns
                // the name back into its index.
                out += q.choices[static_cast<std::size_t>(parameter_value(p))];
            } else {
                appendf(out, "%d", parameter_value(p));
            }
        }
        return count > 0 ? out + ")" : out;
    }
    // The sentence of the format comment on the values.
    std::string values_sentence() const
    {
        std::string out;
        // Values held as doubles count as words when the arithmetic has a word code, because
        // field_in then writes the code and not the 64 bits.
        if (std::visit([](const auto& a) {
                using A = std::decay_t<decltype(a)>;
                return std::is_same_v<ValueOf<A>, double> && !HasWordCode<A>;
            }, ar_)) {
            appendf(out, "Values are the %d bits of doubles.", bits_);
        } else {
            appendf(out, "Words are %d bits.", bits_);
        }
        return out;
    }

private:
    template <class A>
    static unsigned long long field_in(const A& a, double carried) noexcept
    {
        // This test comes before the one for double: an arithmetic with a word code may hold its
        // values as doubles too, and would otherwise be written as 64 bits, wider than digits()
        // allows for.
        if constexpr (HasWordCode<A>) {
            return a.word_of(a.load(carried));
        } else if constexpr (std::is_same_v<ValueOf<A>, double>) {
            return bits_of(a.load(carried));
        } else {
            // The mask drops the sign extension of a negative word. With 19 bits it is 7ffff, so a
            // carried -1 is written as 7ffff and not as ffffffff. The shift is made in 64 bits so
            // that a width of 32 works as well.
            const auto mask = (std::uint64_t{1} << a.word_bits()) - 1;
            return static_cast<std::uint32_t>(a.load(carried)) & mask;
        }
    }
    int parameter_value(int p) const noexcept
    {
        // Turns the index among all parameters into one among this arithmetic's own, which is how
        // parameter_values() is indexed.
        const auto at = static_cast<std::size_t>(p - ARITHMETIC_FIRST_PARAMETER[ar_.index()]);
        return std::visit(
            [&](const auto& a) {
                // std::visit compiles this body for every alternative, so one with an empty
                // parameter list needs a branch that does not index it. label() asks for values
                // only within the arithmetic's own count.
                if constexpr (std::decay_t<decltype(a)>::parameters.size() > 0) {
                    return a.parameter_values()[at];
                } else {
                    return 0;
                }
            },
            ar_);
    }

    const AnyArithmetic& ar_;
    int bits_ = 0, digits_ = 0;
};

// A column-major table of a traced run with its row count.
struct Table {
    const double* data;
    std::int64_t rows;
    // One column lies after another, so the row count is the stride: with 3 rows, row 1 of column
    // 2 is data[1 + 2 * 3] = data[7]. A rows that differs from the stride the table was filled
    // with would mix the columns.
    double at(std::int64_t row, int column) const { return data[row + column * rows]; }
};

// The rows of one step: where each table's rows of the step begin; advanced step by step.
struct Cursor {
    // Each index is the first row not yet written in its table. append_step moves them forward
    // only, so steps must be asked for in the order in which the tables hold them.
    std::int64_t op = 0, word = 0, call = 0;
};

// Returns the index after the last row of the step, counting from first. When the row at first
// belongs to another step, or the table is at its end, the result is first itself, an empty range.
std::int64_t rows_of_step(const Table& t, std::int64_t first, double step)
{
    std::int64_t end = first;
    // The loop reads the step number from column 0 of whichever table it gets, so all three tables
    // must keep it there.
    static_assert(TRACE_OP_STEP == 0 && TRACE_WORD_STEP == 0 && TRACE_CALL_STEP == 0);
    while (end < t.rows && t.at(end, 0) == step) {
        ++end;
    }
    return end;
}

const char* argument_name(const PluginSpec& plugin, int argument)
{
    // Arguments are 1-based, as the rows give them. A number outside the plug-in's arrays gets a
    // placeholder, so that arg_names is not read out of range.
    return argument >= 1 && argument <= plugin.array_count ? plugin.arg_names[argument - 1] : "unknown";
}

// The selected rows (those listed) of a table of array elements, a comment before each run of
// consecutive elements of one argument; line(row) writes a row.
template <class Line>
void append_runs(std::string& out, const PluginSpec& plugin, const char* label, const Table& t,
                 const std::vector<std::int64_t>& rows, int argument_column, int element_column, Line line)
{
    // No increment here: the inner loop takes g to the end of the run it writes, and end is at
    // least g + 1, so every pass makes progress.
    for (std::size_t g = 0; g < rows.size();) {
        const double argument = t.at(rows[g], argument_column);
        std::size_t end = g + 1;
        // A run ends where the argument changes or an element is skipped. Elements 0, 1, 2, 5 of
        // one argument give two comments, \"0 .. 2\" and \"5 .. 5\".
        while (end < rows.size() && t.at(rows[end], argument_column) == argument &&
               t.at(rows[end], element_column) == t.at(rows[end - 1], element_column) + 1) {
            ++end;
        }
        const int a = trunc_to_int32(argument);
        appendf(out, "// %s: %s (argument %d) elements %lld .. %lld\n", label, argument_name(plugin, a), a,
                static_cast<long long>(t.at(rows[g], element_column)),
                static_cast<long long>(t.at(rows[end - 1], element_column)));
        for (; g < end; ++g) {
            line(rows[g]);
        }
    }
}

// The words of the step's rows first .. end - 1 that are inputs (io 0) or outputs (io 1).
void append_words(std::string& out, const PluginSpec& plugin, const TracedValues& values, const Table& words,
                  std::int64_t first, std::int64_t end, int io)
{
    // The rows of one direction are gathered first, since inputs and outputs share the table and
    // the run comments must look only at neighbours of the same direction.
    std::vector<std::int64_t> rows;
    for (std::int64_t i = first; i < end; ++i) {
        if (words.at(i, TRACE_WORD_IO) == io) {
            rows.push_back(i);
        }
    }
    const int kind = io == 0 ? TRACE_INPUT_WORD : TRACE_OUTPUT_WORD;
    append_runs(out, plugin, io == 0 ? "input" : "output", words, rows, TRACE_WORD_ARGUMENT, TRACE_WORD_ELEMENT,
                [&](std::int64_t i) {
                    const double w = words.at(i, TRACE_WORD_VALUE);
                    // The argument and the element are padded to 5 digits and the word to the
                    // arithmetic's width. The check compares text, so a change of padding makes
                    // existing files fail.
                    appendf(out, "%x %05x %05llx %0*llx %x\n", kind,
                            static_cast<unsigned>(trunc_to_int32(words.at(i, TRACE_WORD_ARGUMENT))),
                            static_cast<unsigned long long>(words.at(i, TRACE_WORD_ELEMENT)), values.digits(),
                            values.field(w), values.status(w));
                });
}

// Renders one step in a fixed order: the step record, its call, the input words, the operations,
// the output words. read_call depends on the call coming straight after the step record. The
// cursor must stand at the step's first rows and is left at those of the next step.
void append_step(std::string& out, const PluginSpec& plugin, const TracedValues& values, std::int64_t step,
                 const TraceTables& tables, Cursor& at)
{
    const auto s = static_cast<double>(step);
    appendf(out, "// step %lld\n%x %08llx 00000 00000 0\n", static_cast<long long>(step), TRACE_STEP,
            static_cast<unsigned long long>(step));
    const Table calls{tables.calls, tables.call_count};
    const std::int64_t call_end = rows_of_step(calls, at.call, s);
    std::vector<std::int64_t> rows;
    for (std::int64_t i = at.call; i < call_end; ++i) {
        rows.push_back(i);
    }
    // The call is written as full 64-bit doubles and not as words, because the replay starts from
    // these values and must convert them again itself.
    append_runs(out, plugin, "call", calls, rows, TRACE_CALL_ARGUMENT, TRACE_CALL_ELEMENT, [&](std::int64_t i) {
        appendf(out, "%x %016llx %05x %05llx 0\n", TRACE_CALL, bits_of(calls.at(i, TRACE_CALL_VALUE)),
                static_cast<unsigned>(trunc_to_int32(calls.at(i, TRACE_CALL_ARGUMENT))),
                static_cast<unsigned long long>(calls.at(i, TRACE_CALL_ELEMENT)));
    });
    at.call = call_end;

    const Table words{tables.words, tables.word_count};
    const std::int64_t word_end = rows_of_step(words, at.word, s);
    append_words(out, plugin, values, words, at.word, word_end, 0);

    const Table ops{tables.operations, tables.op_count};
    const std::int64_t op_end = rows_of_step(ops, at.op, s);
    for (std::int64_t i = at.op; i < op_end; ++i) {
        const int kind = trunc_to_int32(ops.at(i, TRACE_OP_KIND));
        // Room for the widest operand, 16 digits and the terminator.
        char a[24];
        // The operand of from_double is a double not yet converted, so all its bits are written;
        // every other operand is already a value of the arithmetic and takes that width.
        if (kind == static_cast<int>(OpKind::from_double)) {
            std::snprintf(a, sizeof a, "%016llx", bits_of(ops.at(i, TRACE_OP_A)));
        } else {
            std::snprintf(a, sizeof a, "%0*llx", values.digits(), values.field(ops.at(i, TRACE_OP_A)));
        }
        // The status printed here is the one recorded with the operation, while a word line works
        // its status out from the word.
        appendf(out, "%x %s %0*llx %0*llx %x\n", kind, a, values.digits(), values.field(ops.at(i, TRACE_OP_B)),
                values.digits(), values.field(ops.at(i, TRACE_OP_RESULT)),
                static_cast<unsigned>(trunc_to_int32(ops.at(i, TRACE_OP_STATUS))));
    }
    at.op = op_end;

    // The second pass over the same range of word rows, now for the outputs. The cursor may move
    // past the range only after it; moved earlier, it would lose the outputs.
    append_words(out, plugin, values, words, at.word, word_end, 1);
    at.word = word_end;
}

void append_header(std::string& out, const char* name, const TracedValues& values,
                   const std::vector<std::uint64_t>& steps, std::uint64_t samples)
{
    // read_header reads the first line in this same order: the plug-in's name, the label, the
    // steps, then the run's length. For steps 1 and 5 it ends in \"step(s) 1 5 of a run of 100
    // samples\".
    out.append(HEADER_START).append(name).append(HEADER_EVERY).append(values.label()).append(HEADER_STEPS);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        appendf(out, i == 0 ? "%llu" : " %llu", static_cast<unsigned long long>(steps[i]));
    }
    out.append(HEADER_RUN);
    appendf(out, "%llu", static_cast<unsigned long long>(samples));
    // The format comment is longer than the buffer of appendf and is therefore appended directly.
    out.append(HEADER_END).append("\n").append(HEADER_FORMAT).append(values.values_sentence()).append(HEADER_FORMAT_END);
}

// Lines of a text (each ending in a newline) that are records: not comments.
struct RecordCounts {
    long long records = 0, steps = 0, operations = 0;
};

// Counts from the rendered text and not from the tables, so the trailer's numbers describe the
// lines that are really there. A last line without a newline would count too.
RecordCounts count_records(std::string_view text)
{
    RecordCounts c;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        end = end == std::string_view::npos ? text.size() : end;
        const std::string_view line = text.substr(at, end - at);
        if (line.substr(0, 2) != "//") {
            ++c.records;
            // The kind is the first character of a record. The trailer's 'a' would give 49, which
            // is neither a step nor an operation, and an empty line gives -1: both add to the
            // records alone.
            const int kind = line.empty() ? -1 : line[0] - '0';
            c.steps += kind == TRACE_STEP ? 1 : 0;
            c.operations += kind >= 0 && kind < OP_KIND_COUNT ? 1 : 0;
        }
        at = end + 1;
    }
    return c;
}

// Must be called last, on the whole text from the header on. The counts are taken before the
// trailer is added, so the trailer does not count itself.
RecordCounts append_trailer(std::string& out)
{
    const RecordCounts c = count_records(out);
    appendf(out, "// end: %lld records, %lld steps, %lld operations; then the CRC-32 of every byte above\n", c.records,
            c.steps, c.operations);
    // Taken after the \"// end\" comment has been appended and before the trailer line, so the
    // checksum covers that comment but not the line that holds it.
    const std::uint32_t crc = trace_crc32(reinterpret_cast<const unsigned char*>(out.data()), out.size());
    appendf(out, "%x %08llx %08llx %08llx %08x\n", TRACE_END, c.records, c.steps, c.operations, crc);
    return c;
}

// The lines of a file: where each starts and how long it is, without its newline.
class FileLines {
public:
    // Keeps the pointer without copying the bytes, which must therefore outlive this object and
    // every view that line() returns.
    FileLines(const unsigned char* bytes, std::size_t size) : bytes_(bytes)
    {
        // A newline ends a line and does not open another: \"ab\\n\\ncd\" gives the three lines
        // \"ab\", \"\" and \"cd\", and \"ab\\n\" gives one. Bytes after the last newline still
        // form a line.
        for (std::size_t at = 0; at < size;) {
            const void* nl = std::memchr(bytes + at, '\n', size - at);
            const std::size_t end =
                nl == nullptr ? size : static_cast<std::size_t>(static_cast<const unsigned char*>(nl) - bytes);
            starts_.push_back(at);
            lengths_.push_back(end - at);
            at = end + 1;
        }
    }
    std::int64_t count() const { return static_cast<std::int64_t>(starts_.size()); }
    std::string_view line(std::int64_t i) const  // 0-based
    {
        return {reinterpret_cast<const char*>(bytes_) + starts_[static_cast<std::size_t>(i)],
                lengths_[static_cast<std::size_t>(i)]};
    }

private:
    const unsigned char* bytes_;
    std::vector<std::size_t> starts_, lengths_;
};

// A line as a message shows it: bytes outside printable ASCII as \xNN, long lines cut.
std::string quoted(std::string_view line)
{
    std::string q = "\"";
    for (std::size_t i = 0; i < line.size() && i < QUOTED_BYTES; ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        // The quote and the backslash are escaped as well, so that the end of the quotation and a
        // real \\xNN can't be confused with bytes of the line. A tab is shown as \\x09.
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            q += static_cast<char>(c);
        } else {
            appendf(q, "\\x%02x", c);
        }
    }
    // The dots say that the line is longer than what is shown. The limit counts bytes of the line,
    // so the escaped text may be up to four times as long.
    return q + (line.size() > QUOTED_BYTES ? "...\"" : "\"");
}

TraceCheck refused(std::int64_t line, std::string message)
{
    // line is 1-based for the reader; 0 stands for a refusal that concerns no line.
    return {false, line, std::move(message)};
}

// Compares the lines of expected from byte `from` on with the file's from line index `line` on
// (both in step so far); false with the refusal at the first that differs.
bool same_lines(const FileLines& file, std::string_view expected, std::size_t from, std::int64_t& line,
                TraceCheck& result)
{
    // expected must end in a newline, as each append function leaves it, since every line is taken
    // up to the next one. line is moved past the lines that agree, so the next call goes on from
    // there; at a refusal it stays on the line that differs.
    while (from < expected.size()) {
        const std::size_t end = expected.find('\n', from);
        const std::string_view want = expected.substr(from, end - from);
        // Tested before the line is read, because file.line does no range check. The refusal names
        // the line that should have come next.
        if (line >= file.count()) {
            result = refused(line + 1, "the file ends after line " + std::to_string(line) + ", the replay gives " +
                                           quoted(want) + " next");
            return false;
        }
        if (file.line(line) != want) {
            // Only the trailer's record starts so: 10 in hexadecimal is a.
            const bool trailer = want.substr(0, 2) == "a ";
            result = refused(line + 1, "line " + std::to_string(line + 1) +
                                           (trailer ? " (the trailer) says " : " differs: ") + quoted(file.line(line)) +
                                           ", the replay gives " + quoted(want) +
                                           (trailer ? ": the counts or the CRC-32 of the bytes above differ, so a "
                                                      "line above was edited, added or removed"
                                                    : ""));
            return false;
        }
        ++line;
        from = end + 1;
    }
    return true;
}

// A decimal number of at most 16 digits at text[at]; advances at.
bool read_decimal(std::string_view text, std::size_t& at, std::uint64_t& value)
{
    const std::size_t first = at;
    value = 0;
    // Sixteen digits stay below 10^16 and so can't overflow 64 bits. A seventeenth is left unread,
    // and the caller then fails to find the text it expects there.
    while (at < text.size() && at - first < 16 && text[at] >= '0' && text[at] <= '9') {
        value = value * 10 + static_cast<std::uint64_t>(text[at++] - '0');
    }
    return at > first;
}

// A hexadecimal number of at most 16 digits at text[at]; advances at.
bool read_hex(std::string_view text, std::size_t& at, std::uint64_t& value)
{
    const std::size_t first = at;
    value = 0;
    // Sixteen digits fill the 64 bits exactly. Capital letters end the number, because the
    // renderer writes small ones. Short or padded numbers are accepted here and left to the
    // comparison with the rendered line.
    for (; at < text.size() && at - first < 16; ++at) {
        const char c = text[at];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) {
            break;
        }
        value = value * 16 + static_cast<std::uint64_t>(digit);
    }
    return at > first;
}

// Moves at only when the whole piece is there. at must not lie beyond the end of text, which holds
// because the readers advance over characters they have matched.
bool read_text(std::string_view text, std::size_t& at, std::string_view piece)
{
    if (text.substr(at, piece.size()) != piece) {
        return false;
    }
    at += piece.size();
    return true;
}

// A parameter's value as a label writes it: a choice by name, else in decimal.
bool read_setting(std::string_view label, std::size_t& at, const ArithmeticParameter& parameter, std::uint64_t& v)
{
    if (parameter.kind != SettingKind::choice) {
        return read_decimal(label, at, v);
    }
    for (std::size_t c = 0; c < parameter.choices.size(); ++c) {
        const std::string_view choice = parameter.choices[c];
        const std::string_view rest = label.substr(at);
        // The whole name: up to the separator that follows a parameter.
        if (rest.starts_with(choice) && (rest.size() == choice.size() || rest[choice.size()] == ',' ||
                                         rest[choice.size()] == ')')) {
            at += choice.size();
            // The value of a choice is its index in the list, the form in which make_arithmetic
            // takes it from the parameter values.
            v = c;
            return true;
        }
    }
    return false;
}

// The arithmetic that a header's label names (TracedValues::label), or none. The header is
// compared afterwards with the one this arithmetic writes, so a label is read loosely here.
std::optional<AnyArithmetic> arithmetic_of_label(std::string_view label)
{
    if (label == HEADER_OWN_ARITHMETIC) {
        return AnyArithmetic{};
    }
    // Index 0 has been dealt with above. Every name is tried from the start of the label, and one
    // that is only the beginning of the right name fails at the text after it, so the order of the
    // names does not matter.
    for (int i = 1; i < ARITHMETIC_COUNT; ++i) {
        std::size_t at = 0;
        if (!read_text(label, at, ARITHMETIC_NAMES[static_cast<std::size_t>(i)])) {
            continue;
        }
        // Starts from the defaults, so that the parameters of the other arithmetics, which the
        // label does not mention, have a value as well.
        ArithmeticParameterValues values = arithmetic_parameter_defaults();
        const int first = ARITHMETIC_FIRST_PARAMETER[static_cast<std::size_t>(i)];
        const int count = ARITHMETIC_OWN_PARAMETERS[static_cast<std::size_t>(i)];
        bool fits = true;
        for (int p = first; fits && p < first + count; ++p) {
            const ArithmeticParameter& parameter = ARITHMETIC_PARAMETERS[static_cast<std::size_t>(p)].parameter;
            std::uint64_t v = 0;
            // The && chain fixes the order of reading, each part going on where the one before
            // stopped. The range is checked on the 64-bit value; a value outside it is still
            // narrowed below, but fits is then false and values is discarded.
            fits = read_text(label, at, p == first ? " (" : ", ") && read_text(label, at, parameter.name) &&
                   read_text(label, at, " ") && read_setting(label, at, parameter, v) &&
                   v >= static_cast<std::uint64_t>(parameter.min) && v <= static_cast<std::uint64_t>(parameter.max);
            values[static_cast<std::size_t>(p)] = static_cast<int>(v);
        }
        // The label must be used up. \"ideal_lns (fraction_bits 12)\" is read to 9, 11, 24, 25, 27
        // and, with the bracket, 28, its length; a further character would make the match fail.
        if (fits && (count == 0 || read_text(label, at, ")")) && at == label.size()) {
            return make_arithmetic(i, values);
        }
    }
    return std::nullopt;
}

// The arithmetic, the steps and the run's length that the first line names, or false.
bool read_header(std::string_view line, const char* name, std::optional<AnyArithmetic>& arithmetic,
                 std::vector<std::uint64_t>& steps, std::uint64_t& samples)
{
    std::size_t at = 0;
    if (!read_text(line, at, HEADER_START) || !read_text(line, at, name) || !read_text(line, at, HEADER_EVERY)) {
        return false;
    }
    // The label is of unknown form, so its end is found by searching for the piece that follows
    // it.
    const std::size_t label_end = line.find(HEADER_STEPS, at);
    if (label_end == std::string_view::npos) {
        return false;
    }
    arithmetic = arithmetic_of_label(line.substr(at, label_end - at));
    at = label_end + HEADER_STEPS.size();
    if (!arithmetic) {
        return false;
    }
    std::uint64_t step = 0;
    // Steps are appended as they are read, so after a false return the list may hold some of them.
    // Their order and range are left to trace_check.
    while (read_decimal(line, at, step)) {
        steps.push_back(step);
        if (!read_text(line, at, " ")) {
            return false;
        }
        // The space after the number has been taken already, so what follows is either another
        // number or the text that closes the list.
        if (line.substr(at, HEADER_RUN.size() - 1) == HEADER_RUN.substr(1)) {
            break;
        }
    }
    // The line must end right after \" samples\". For \"1 5 of a run of 100 samples\" the result
    // is the steps 1 and 5 and a length of 100.
    return !steps.empty() && read_text(line, at, HEADER_RUN.substr(1)) && read_decimal(line, at, samples) &&
           read_text(line, at, HEADER_END) && at == line.size();
}

// The call of a step as the file gives it: every element of the K arrays, argument by argument.
struct Call {
    std::vector<double> values[MAX_ARRAYS];
    // counts[k] is the size of values[k], kept apart because the plug-in's check and the trace
    // buffer take the counts as a plain array.
    std::int64_t counts[MAX_ARRAYS] = {};
    std::int64_t first_line = 0;  // 0-based, the first element's line
};

// Reads the call of step `step` from line index `line` on: past its comment and start lines, the
// elements of kind TRACE_CALL in order. False with the refusal at the first line that is not one.
bool read_call(const FileLines& file, std::int64_t line, const PluginSpec& plugin, std::int64_t step, Call& call,
               TraceCheck& result)
{
    const std::string step_text = std::to_string(step);
    // The step number in the record is not examined here. line is this function's own copy, so
    // same_lines later compares these very lines, a wrong number included.
    while (line < file.count() && (file.line(line).substr(0, 2) == "//" || file.line(line).substr(0, 2) == "8 ")) {
        ++line;
    }
    call.first_line = line;
    int argument = 1;
    for (; line < file.count(); ++line) {
        const std::string_view text = file.line(line);
        if (text.substr(0, 2) == "//") {
            continue;
        }
        // The first record of another kind ends the call. So does the end of the file, which is no
        // error here: the comparison that follows reports the missing lines.
        if (text.substr(0, 2) != "9 ") {
            break;
        }
        std::size_t at = 2;
        std::uint64_t bits = 0, a = 0, element = 0, zero = 0;
        // The last field need only be a number at this point; that it is 0 is settled by the
        // comparison with the rendered line.
        if (!read_hex(text, at, bits) || !read_text(text, at, " ") || !read_hex(text, at, a) ||
            !read_text(text, at, " ") || !read_hex(text, at, element) || !read_text(text, at, " ") ||
            !read_hex(text, at, zero) || at != text.size()) {
            result = refused(line + 1, "line " + std::to_string(line + 1) + " is not an element of the call of step " +
                                           step_text + ": " + quoted(text) +
                                           " (expected 9, a double's 16 digits, the argument, the element, 0)");
            return false;
        }
        // counts holds how many elements the argument has so far, which is also the 0-based number
        // of the next one.
        const bool next_here = a == static_cast<std::uint64_t>(argument) &&
                               element == static_cast<std::uint64_t>(call.counts[argument - 1]);
        // Arguments may be skipped, since an empty array has no lines: after the elements of
        // argument 1, element 0 of argument 3 is accepted and argument 2 keeps a count of 0. The
        // upper bound keeps the index below within the arrays.
        const bool starts_later = a > static_cast<std::uint64_t>(argument) &&
                                  a <= static_cast<std::uint64_t>(plugin.array_count) && element == 0;
        if (!next_here && !starts_later) {
            result = refused(line + 1, "line " + std::to_string(line + 1) + " " + quoted(text) +
                                           " is out of order in the call of step " + step_text + ": expected element " +
                                           std::to_string(call.counts[argument - 1]) + " of argument " +
                                           std::to_string(argument) + " or element 0 of a later one, up to " +
                                           std::to_string(plugin.array_count));
            return false;
        }
        argument = static_cast<int>(a);
        call.values[argument - 1].push_back(double_of(bits));
        ++call.counts[argument - 1];
    }
    return true;
}

// Two passes on copies of the call, as the batch entry makes them: one that counts the rows, one
// that fills tables of that size.
void replay_step(const BatchSpec& entry, const AnyArithmetic& arithmetic, const Call& call, std::int64_t step,
                 TraceStore& store)
{
    const int K = entry.plugin->array_count;
    std::vector<double> work[MAX_ARRAYS];
    double* data[MAX_ARRAYS] = {};
    // Outlives the loop because the first pass leaves its row counts here for the second to size
    // the tables with. Both passes must therefore run the same step on the same input.
    TraceBuffer sizes;
    for (int pass = 0; pass < 2; ++pass) {
        for (int k = 0; k < K; ++k) {
            // Copied anew for each pass, as the step works in the arrays it is given: without this
            // the second pass would start from the results of the first. The pointers are taken
            // after the copy, which may move the storage.
            work[k] = call.values[k];
            data[k] = work[k].data();
        }
        TraceBuffer trace;
        if (pass == 1) {
            // The tables are sized before their addresses are handed out, since sizing may
            // reallocate them.
            store.size_for(sizes);
            store.give_to(trace);
        }
        TraceBuffer& into = pass == 0 ? sizes : trace;
        // The buffer only borrows the arrays and the counts, which live until the end of this
        // function and of the caller's call respectively.
        into.data = data;
        into.array_count = K;
        into.counts = call.counts;
        batch_trace_step(*entry.steps, arithmetic, data, step, into);
    }
}

}  // namespace

// Replaces earlier contents with zeros. A table that counted no rows becomes empty.
void TraceStore::size_for(const TraceBuffer& counted)
{
    operations.assign(static_cast<std::size_t>(counted.op_count * TRACE_OP_COLUMNS), 0.0);
    words.assign(static_cast<std::size_t>(counted.word_count * TRACE_WORD_COLUMNS), 0.0);
    calls.assign(static_cast<std::size_t>(counted.call_count * TRACE_CALL_COLUMNS), 0.0);
}

// Lends the tables to the tracer; the store keeps ownership and must not be resized or destroyed
// while trace is in use. The room is counted in rows, so 12 numbers in 4 columns would be 3 rows.
void TraceStore::give_to(TraceBuffer& trace)
{
    trace.operations = operations.data();
    trace.op_room = static_cast<std::int64_t>(operations.size() / TRACE_OP_COLUMNS);
    trace.words = words.data();
    trace.word_room = static_cast<std::int64_t>(words.size() / TRACE_WORD_COLUMNS);
    trace.calls = calls.data();
    trace.call_room = static_cast<std::int64_t>(calls.size() / TRACE_CALL_COLUMNS);
}

// The row counts come from the sizes, so they are right only when the tables were filled
// completely. The pointers are good until the store is next sized or destroyed.
TraceTables TraceStore::tables() const
{
    return {operations.data(), static_cast<std::int64_t>(operations.size() / TRACE_OP_COLUMNS),
            words.data(),      static_cast<std::int64_t>(words.size() / TRACE_WORD_COLUMNS),
            calls.data(),      static_cast<std::int64_t>(calls.size() / TRACE_CALL_COLUMNS)};
}

// The common reflected CRC-32, bit by bit and without a table. It gives cbf43926 for the nine
// characters \"123456789\" and 0 for no bytes.
std::uint32_t trace_crc32(const unsigned char* bytes, std::size_t size) noexcept
{
    std::uint32_t crc = 0xFFFFFFFFU;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) {
            // 0U - (crc & 1U) is all ones when the low bit is set and 0 otherwise, so the
            // polynomial is applied exactly when a 1 is shifted out, without a branch.
            crc = (crc >> 1) ^ (0xEDB88320U & (0U - (crc & 1U)));
        }
    }
    return crc ^ 0xFFFFFFFFU;
}

// The steps must be whole, not negative and in the order of the tables' rows, because one cursor
// runs through the tables for all of them. A step that has no rows at the cursor still gets its
// step record, with nothing under it.
std::string trace_text(const PluginSpec& plugin, const double* steps, std::int64_t step_count, std::int64_t samples,
                       const TraceTables& tables, const AnyArithmetic& arithmetic)
{
    const TracedValues values(arithmetic);
    std::string out;
    std::vector<std::uint64_t> numbers;
    for (std::int64_t i = 0; i < step_count; ++i) {
        numbers.push_back(static_cast<std::uint64_t>(steps[i]));
    }
    append_header(out, plugin.name, values, numbers, static_cast<std::uint64_t>(samples));
    Cursor at;
    for (const std::uint64_t s : numbers) {
        append_step(out, plugin, values, static_cast<std::int64_t>(s), tables, at);
    }
    append_trailer(out);
    return out;
}

// Renders what the file ought to contain and compares as it goes, so that the first differing line
// is the one refused. The header is rebuilt from its own first line, each step is replayed from
// the call the file gives, and the trailer is computed from the text rendered so far.
TraceCheck trace_check(const BatchSpec& entry, const unsigned char* bytes, std::size_t size, std::string* replay)
{
    const PluginSpec& plugin = *entry.plugin;
    // Everything below indexes arrays of MAX_ARRAYS by the plug-in's count, so this comes first.
    if (plugin.array_count < 0 || plugin.array_count > MAX_ARRAYS) {
        return refused(0, std::string(plugin.name) + " declares more arrays than a trace is checked with");
    }
    const FileLines file(bytes, size);
    std::string own;
    // With replay given, the text is built in the caller's string, which after a later refusal
    // holds everything rendered up to that point.
    std::string& expected = replay != nullptr ? *replay : own;
    expected.clear();
    const std::int64_t last = file.count() - 1;
    // The test for size 0 must stay first: an empty file has no last byte, and last is then -1.
    // Looking at the end before anything else lets a cut file be reported as such and not as a
    // difference somewhere inside.
    if (size == 0 || bytes[size - 1] != '\n' || file.line(last).substr(0, 2) != "a ") {
        return refused(file.count() + (size > 0 && bytes[size - 1] == '\n' ? 1 : 0),
                       "the file has no trailer: the record of its counts and checksum that ends every trace is "
                       "missing after line " +
                           std::to_string(file.count()) +
                           " (cut short, or written before traces had one: write it again with this estim_trace)");
    }
    std::vector<std::uint64_t> steps;
    std::uint64_t samples = 0;
    std::optional<AnyArithmetic> arithmetic;
    bool steps_in_order =
        read_header(file.line(0), plugin.name, arithmetic, steps, samples) && samples <= LARGEST_COUNT;
    for (std::size_t i = 0; steps_in_order && i < steps.size(); ++i) {
        // Steps must rise strictly, so a repeated one is refused. The bound by samples also keeps
        // each step at or below 2^53, where a double still holds it exactly and it fits a signed
        // 64-bit number.
        steps_in_order = steps[i] >= 1 && steps[i] <= samples && (i == 0 || steps[i] > steps[i - 1]);
    }
    if (!steps_in_order) {
        return refused(1, "line 1 is not the header of a trace of " + std::string(plugin.name) +
                              " naming increasing steps from 1 to the run's samples: " + quoted(file.line(0)));
    }
    TraceCheck result;
    std::int64_t line = 0;
    // Refers to the value inside arithmetic, which must not be assigned again from here on. It is
    // set, since read_header returns true only with one.
    const TracedValues values(*arithmetic);
    // Writing the header again makes up for the loose reading: a step given as 007 is read as 7,
    // but the line rendered from it differs and is refused.
    append_header(expected, plugin.name, values, steps, samples);
    if (!same_lines(file, expected, 0, line, result)) {
        return result;
    }
    Cursor unused;
    for (const std::uint64_t s : steps) {
        const auto step = static_cast<std::int64_t>(s);
        Call call;
        // line is passed by value and stays at the step's comment, so the lines of the call are
        // read here and then compared below like all others.
        if (!read_call(file, line, plugin, step, call, result)) {
            return result;
        }
        const double* data[MAX_ARRAYS] = {};
        for (int k = 0; k < plugin.array_count; ++k) {
            data[k] = call.values[k].data();
        }
        CheckMessage message{};
        // Asked before the replay, so that the step runs only on a call that the plug-in accepts.
        if (plugin.check != nullptr && !plugin.check(data, call.counts, message)) {
            return refused(call.first_line + 1, "line " + std::to_string(call.first_line + 1) + ": the call of step " +
                                                    std::to_string(step) + " is not one " + plugin.name +
                                                    " takes: " + message.text);
        }
        TraceStore r;
        replay_step(entry, *arithmetic, call, step, r);
        // Only the text of this step is compared, but expected keeps all of it, since the
        // trailer's counts and checksum run over every line from the first.
        const std::size_t from = expected.size();
        // Each step has tables of its own, filled by its own replay, so their rows begin at 0
        // again, unlike in trace_text.
        unused = {};
        append_step(expected, plugin, values, step, r.tables(), unused);
        if (!same_lines(file, expected, from, line, result)) {
            return result;
        }
    }
    const std::size_t from = expected.size();
    const RecordCounts c = append_trailer(expected);
    if (!same_lines(file, expected, from, line, result)) {
        return result;
    }
    // The check at the start saw only that the last line is a trailer. Two traces joined together
    // pass it and are refused here, at the first line after the first trailer.
    if (line != file.count()) {
        return refused(line + 1, "line " + std::to_string(line + 1) + " follows the trailer, which ends the file");
    }
    return {true, 0,
            "all " + std::to_string(c.records) + " records agree with a replay of the " + std::to_string(c.steps) +
                " step(s) in " + plugin.name + " (" + std::to_string(c.operations) +
                " operations), and the trailer's counts and CRC-32 with the file"};
}
