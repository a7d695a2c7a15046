/*
 * Calls the command's entry function directly with argument lists and checks its return code, its
 * error text and the file it leaves. One test decodes a written picture, one goes through
 * arguments that must bring up the usage text, and one lets the writing itself fail.
 */
#include "pcxgen_cli.h"
#include "plain_pcx_decode.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

TEST(PcxgenCommand, WritesTheRequestedPicture)
{
    const std::string path = testing::TempDir() + "pcxgen_cli.pcx";
    std::ostringstream err;
    // The seed is 2^64 - 1, the largest that fits in 64 bits; the bad-argument list holds the next
    // number up, which must be refused and not wrap to 0.
    ASSERT_EQ(run_pcxgen({"map", "33", "20", "18446744073709551615", path}, err), PCXGEN_OK) << err.str();
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const PlainPcx decoded = plain_decode(file);
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.width, 33);
    EXPECT_EQ(decoded.height, 20);
    // The odd width of 33 is rounded up to an even scan line.
    EXPECT_EQ(decoded.bytes_per_line, 34);
    std::filesystem::remove(path);
}

TEST(PcxgenCommand, AnswersBadArgumentsWithUsage)
{
    const std::string out = testing::TempDir() + "pcxgen_cli_bad.pcx";
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"map", "10", "10", "1"},
        {"map", "10", "10", "1", out, "extra"},
        {"Map", "10", "10", "1", out},
        {"noise", "10", "10", "1", out},
        {"flat", "0", "10", "1", out},
        {"flat", "-5", "10", "1", out},
        {"flat", "32767", "10", "1", out}, // its even-rounded scan line would be 32768
        {"flat", "40000", "10", "1", out},
        {"flat", "10", "0", "1", out},
        {"flat", "10", "32768", "1", out},
        {"flat", "10x", "10", "1", out},
        {"flat", "", "10", "1", out},
        {"flat", "10", " 10", "1", out},
        {"flat", "10", "10", "-1", out},
        {"flat", "10", "10", "18446744073709551616", out},
        {"flat", "10", "10", "seed", out},
        {"flat", "10", "10", "1", ""},
    };
    // The cases share this path, so it is cleared once here and a single check after the loop
    // covers them all.
    std::filesystem::remove(out);
    for (const auto& args : cases) {
        std::ostringstream err;
        std::string joined;
        for (const std::string& a : args) {
            joined += "'" + a + "' ";
        }
        EXPECT_EQ(run_pcxgen(args, err), PCXGEN_BAD_ARGUMENTS) << joined;
        EXPECT_NE(err.str().find("usage: tavro-pcxgen"), std::string::npos) << joined;
    }
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST(PcxgenCommand, ReportsUnwritableOutput)
{
    std::ostringstream err;
    const std::string path = testing::TempDir() + "no-such-dir/out.pcx";
    // 32766 is the widest picture accepted, as 32767 would round up to 32768. The arguments are
    // therefore good and the failure comes from the missing folder.
    EXPECT_EQ(run_pcxgen({"flat", "32766", "2", "1", path}, err), PCXGEN_WRITE_FAILED);
    EXPECT_NE(err.str().find("cannot write"), std::string::npos);
}
