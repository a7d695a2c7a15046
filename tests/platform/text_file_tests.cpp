/*
 * Pins the line-end rules of TextFile against raw bytes. Reading turns CR LF into a line feed and
 * cuts the text at each line feed or at the limit; writing turns each line feed into CR LF. The
 * other side of each test uses a binary stream, so no translation there can hide a mistake.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "test_support.h"
#include "text_file.h"

namespace {

std::vector<std::string> pieces_of(const std::string& bytes, size_t limit)
{
    const auto path = scratch_folder("text-read") / "f.txt";
    std::ofstream(path, std::ios::binary) << bytes;
    TextFile file = TextFile::open(path.string(), "r");
    std::vector<std::string> pieces;
    std::string piece;
    while (file.read_piece(piece, limit))
        pieces.push_back(piece);
    return pieces;
}

}  // namespace

TEST(TextFile, ReadsPiecesUpToALineFeedOrTheLimit)
{
    using Pieces = std::vector<std::string>;
    EXPECT_EQ(pieces_of("ab\r\ncd\nef", 78), (Pieces{"ab\n", "cd\n", "ef"}));
    EXPECT_EQ(pieces_of("abcdefg\n", 3), (Pieces{"abc", "def", "g\n"}));
    // The three letters fill the limit before the line end is reached, so the line feed comes as a
    // piece of its own.
    EXPECT_EQ(pieces_of("abc\r\n", 3), (Pieces{"abc", "\n"}));
    EXPECT_EQ(pieces_of("a\rb\r", 78), (Pieces{"a\rb\r"}));  // a lone CR is a character
    EXPECT_EQ(pieces_of("", 78), Pieces{});
}

TEST(TextFile, WritesLineFeedsAsCrLf)
{
    const auto path = scratch_folder("text-write") / "f.txt";
    {
        // The inner block destroys the TextFile before the bytes are read back, so nothing is
        // still waiting in its buffer.
        TextFile file = TextFile::open(path.string(), "w");
        file.printf("%d\n", 80);
        file.write(" x\n\n");
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str(), "80\r\n x\r\n\r\n");
}
