// The tools' shared kit: the option parser (what it takes, what it refuses and in which
// words), whole numbers, file stems, the cores a tool may use, the errno words.
#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "case_name.h"
#include "tool_kit.h"

namespace {

// One command line and what the parser must make of it. On success, seen holds the flag as 0 or 1,
// the name, the number, then the operands, as in "1 d 7 a b"; on ToolCommand::wrong it holds the
// error text alone.
struct ParseCase {
    const char* name;
    std::vector<const char*> arguments;  // after the program's name
    ToolCommand command;
    std::string seen;   // "flag out operands..." or the error line
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const ParseCase& c, std::ostream* out) { *out << c.name; }

class ToolOptionLines : public testing::TestWithParam<ParseCase> {};

TEST_P(ToolOptionLines, TakeEveryShapeOfOptionAndRefuseInOneLine)
{
    const ParseCase& c = GetParam();
    bool flag = false;
    // The dash marks a name that no option set, so an untouched value shows in the compared
    // string.
    std::string out = "-";
    int number = 0;
    ToolOptions line("tool");
    line.flag("--flag", flag)
        .name("--out", out)
        .value("--number", "после --number нужно число", [&](std::string_view value, std::string& error) {
            // Only 7 is taken, so the rows can reach both ends of the callback: true stores the
            // number, false makes parse fail with the text put in error.
            if (value == "7") {
                number = 7;
                return true;
            }
            error = "--number " + std::string(value) + ": не 7";
            return false;
        })
        .alias("-f", "--flag");
    // parse gets an argv-shaped array, so the program's name has to come first or the first real
    // argument would be lost.
    std::vector<const char*> arguments{"tool"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    std::vector<std::string> operands;
    std::string error;
    const ToolCommand command = line.parse(static_cast<int>(arguments.size()), arguments.data(), operands, error);
    EXPECT_EQ(command, c.command);
    // Help and version also go through the success form, which pins what was read before them: "a
    // --version" must still give the operand a.
    std::string seen = command == ToolCommand::wrong ? error : std::string(flag ? "1" : "0") + " " + out + " " +
                                                                   std::to_string(number);
    if (command != ToolCommand::wrong)
        for (const std::string& operand : operands)
            seen += " " + operand;
    EXPECT_EQ(seen, c.seen);
}

// Order matters in several rows: --bogus after --help is never reached, a name takes the next
// argument even when it is -x, and after -- even --flag is an operand.
INSTANTIATE_TEST_SUITE_P(Table, ToolOptionLines, testing::ValuesIn(std::vector<ParseCase>{
    {"Nothing", {}, ToolCommand::run, "0 - 0"},
    {"EveryKind", {"a", "--flag", "--out", "d", "--number=7", "b"}, ToolCommand::run, "1 d 7 a b"},
    {"AliasAndJoinedName", {"-f", "--out=d"}, ToolCommand::run, "1 d 0"},
    {"DashIsAnOperand", {"-"}, ToolCommand::run, "0 - 0 -"},
    {"DoubleDashEndsTheOptions", {"--", "--flag", "-f"}, ToolCommand::run, "0 - 0 --flag -f"},
    {"ValueMayStartWithADash", {"--out", "-x"}, ToolCommand::run, "0 -x 0"},
    {"HelpEndsTheReading", {"--help", "--bogus"}, ToolCommand::help, "0 - 0"},
    {"Version", {"a", "--version"}, ToolCommand::version, "0 - 0 a"},
    {"Unknown", {"--bogus"}, ToolCommand::wrong, "неизвестный ключ --bogus (см. tool --help)"},
    {"FlagWithAValue", {"--flag=1"}, ToolCommand::wrong, "неизвестный ключ --flag=1 (см. tool --help)"},
    {"ShortUnknown", {"-q"}, ToolCommand::wrong, "неизвестный ключ -q (см. tool --help)"},
    {"NameMissing", {"--out"}, ToolCommand::wrong, "после --out нужно имя"},
    {"NameEmpty", {"--out", ""}, ToolCommand::wrong, "после --out нужно имя"},
    {"NameJoinedEmpty", {"--out="}, ToolCommand::wrong, "после --out= нужно имя"},
    {"ValueMissing", {"--number"}, ToolCommand::wrong, "после --number нужно число"},
    {"ValueRefused", {"--number", "8"}, ToolCommand::wrong, "--number 8: не 7"},
}), case_name<ParseCase>);

TEST(WholeNumber, TakesPlainDigitsWithinTheLimitsAndNothingElse)
{
    int number = -1;
    EXPECT_TRUE(whole_number("0016", 1, 1024, number));
    EXPECT_EQ(number, 16);
    // 00016 is refused though its value is in range: it has five digits and the limit 1024 has
    // four, while 0016 above fits.
    for (const char* refused : {"", "0", "1025", "+16", "16 ", "2e2", "00016", "-1"})
        EXPECT_FALSE(whole_number(refused, 1, 1024, number)) << refused;
    // The same text fails here because 256 has only three digits; the check after it shows that a
    // refusal leaves the earlier number in place.
    EXPECT_FALSE(whole_number("0016", 2, 256, number));
    EXPECT_EQ(number, 16);
}

// TAVRO_THREADS lowers the count (tavro-series' share for a sheet), never raises it past
// the affinity, and is no cap at all when it is no whole number from 1.
TEST(UsableCores, AreTheAffinitysCoresOrFewerWhereTheVariableSaysSo)
{
    ::unsetenv(THREADS_VARIABLE);
    cpu_set_t affinity;
    CPU_ZERO(&affinity);
    ASSERT_EQ(::sched_getaffinity(0, sizeof affinity, &affinity), 0);
    // The expected count comes from the affinity mask, not from the machine's total, so the test
    // also holds where the process is confined to some cores.
    const unsigned cores = static_cast<unsigned>(CPU_COUNT(&affinity));
    EXPECT_EQ(usable_cores(), cores);
    // The minimum keeps the second row true on a single core, where asking for 2 must still give
    // 1.
    const std::pair<const char*, unsigned> cases[] = {
        {"1", 1}, {"2", std::min(2u, cores)}, {"100000", cores}, {"0", cores}, {"-2", cores}, {"two", cores}, {"", cores},
    };
    for (const auto& [value, expected] : cases) {
        ::setenv(THREADS_VARIABLE, value, 1);
        EXPECT_EQ(usable_cores(), expected) << "TAVRO_THREADS=" << value;
    }
    ::unsetenv(THREADS_VARIABLE);
}

TEST(FileStem, IsTheNameWithoutFolderAndLastExtensionOrTheFallback)
{
    // Only the last extension goes; a leading dot starts a name, not an extension, and a path with
    // no file name yields the fallback.
    EXPECT_EQ(file_stem("scans/map.1.png", "x"), "map.1");
    EXPECT_EQ(file_stem(".hidden", "x"), ".hidden");
    EXPECT_EQ(file_stem("dir/", "x"), "x");
    EXPECT_EQ(file_stem("..", "x"), "x");
}

TEST(OutputProblem, SaysTheCommonReasonsInTheUsersWordsAndTheRestAsTheSystemDoes)
{
    EXPECT_EQ(output_problem(ENOSPC), "нет места на диске");
    EXPECT_EQ(output_problem(EACCES), "нет прав на запись");
    // The system's wording can vary with the C library and locale, so it is asked for here instead
    // of being spelled out.
    EXPECT_EQ(output_problem(EIO), std::string("не записывается: ") + std::strerror(EIO));
}

}  // namespace
