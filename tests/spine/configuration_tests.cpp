#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "configuration.h"
#include "text/cp866.h"

namespace {

struct Values {
    int16_t categories;
    int16_t etalons;
    bool operator==(const Values&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Values& v)
{
    return out << "{" << v.categories << ", " << v.etalons << "}";
}

// The file is written in CP866 from UTF-8 text, then read with the values
// at their start-up defaults.
Values read_from(const std::string* utf8_text)
{
    const auto path = std::filesystem::temp_directory_path() / ("tavro-cfg-" + std::to_string(getpid()) + ".cfg");
    std::filesystem::remove(path);
    if (utf8_text)
        std::ofstream(path, std::ios::binary) << utf8_to_cp866(*utf8_text);
    initial_category_count = DEFAULT_CATEGORY_COUNT;
    etalon_count = DEFAULT_ETALON_COUNT;
    read_configuration(path.string());
    std::filesystem::remove(path);
    return {initial_category_count, etalon_count};
}

const std::string CATEGORIES = "[Начальное колич. классов]";
const std::string ETALONS = "[Колич. эталонов]";

}  // namespace

TEST(Configuration, MarkersAnnounceTheirValueOnTheNextLine)
{
    const struct {
        std::string text;
        Values expected;
    } cases[] = {
        {CATEGORIES + "\r\n80\r\n" + ETALONS + "\r\n30\r\n", {80, 30}},
        {ETALONS + "\n12\n", {80, 12}},
        {"; comment\n  " + CATEGORIES + " trailing words\n 25 classes\n", {25, 30}},
        {CATEGORIES + "\nletters\n", {0, 30}},
        {CATEGORIES + "\n40\n" + ETALONS, {40, 30}},             // marker on the last line
        {CATEGORIES + "\n" + ETALONS + "\n7\n", {0, 30}},         // the second marker is the first one's value
        {CATEGORIES + "\n5\n" + CATEGORIES + "\n9\n", {9, 30}},  // the last occurrence wins
        {CATEGORIES + ETALONS + "\n6\n", {6, 30}},                // the first marker wins on a shared line
        {"[начальное колич. классов]\n5\n", {80, 30}},            // the comparison is case-sensitive
        {ETALONS + "\n\t-4\n", {80, -4}},                         // nothing is range-tested
    };
    for (const auto& c : cases)
        EXPECT_EQ(read_from(&c.text), c.expected) << c.text;
}

TEST(Configuration, MissingFileKeepsTheDefaults) { EXPECT_EQ(read_from(nullptr), (Values{80, 30})); }

TEST(Configuration, LongLinesAreExaminedInPiecesOf78Characters)
{
    // The marker lies wholly in the first piece, and its value is the rest of
    // the same line, which begins with blanks and 44.
    const std::string filler(10, 'x');
    const std::string line = filler + ETALONS + std::string(78 - 10 - 17, '-');
    ASSERT_EQ(utf8_to_cp866(line).size(), 78u);
    const std::string found = line + "  44 rest\n3\n";
    EXPECT_EQ(read_from(&found), (Values{80, 44}));

    // A marker that straddles the 78-character boundary is missed.
    const std::string straddling = std::string(70, 'x') + ETALONS + "\n5\n";
    EXPECT_EQ(read_from(&straddling), (Values{80, 30}));
}

TEST(Configuration, ChangedFileGivesNewValuesAtTheNextRead)
{
    const std::string first = ETALONS + "\n12\n";
    const std::string second = ETALONS + "\n20\n";
    EXPECT_EQ(read_from(&first).etalons, 12);
    EXPECT_EQ(read_from(&second).etalons, 20);
}
