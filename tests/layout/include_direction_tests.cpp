// Which folder's headers the code of a folder may include. The colour editor
// is called by the categoriser hand-off and must never reach back into it;
// what both use lies below both, in src/shared. The bottom rooms (platform,
// image, shared) take nothing from the rooms above them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

const fs::path SOURCES = TAVRO_SOURCE_DIR;

// Every header of the project, by name, with the folder under src/ it is in.
std::map<std::string, std::string> header_folders()
{
    std::map<std::string, std::string> folders;
    for (const auto& entry : fs::recursive_directory_iterator(SOURCES))
        if (entry.path().extension() == ".h")
            folders[entry.path().filename().string()] = fs::relative(entry.path().parent_path(), SOURCES).string();
    return folders;
}

// "file: header (folder)" for each include of a folder's code that names a
// header of one of the folders it must not use.
std::string forbidden_includes(const std::string& folder, const std::set<std::string>& forbidden,
                               const std::set<std::string>& allowed = {})
{
    const auto folders = header_folders();
    const std::regex include_line(R"(^\s*#\s*include\s*"([^"]+)\")");
    std::string found;
    for (const auto& entry : fs::recursive_directory_iterator(SOURCES / folder)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path());
        std::string line;
        std::smatch match;
        while (std::getline(in, line)) {
            if (!std::regex_search(line, match, include_line))
                continue;
            const auto where = folders.find(fs::path(match[1].str()).filename().string());
            if (where != folders.end() && forbidden.count(where->second) != 0 && allowed.count(where->first) == 0)
                found += fs::relative(entry.path(), SOURCES).string() + ": " + match[1].str() + " (" + where->second +
                         ")\n";
        }
    }
    return found;
}

}  // namespace

TEST(IncludeDirection, TheEditorAndWhatItSharesWithTheHandOffNeverIncludeTheHandOff)
{
    ASSERT_TRUE(fs::is_directory(SOURCES / "editor")) << SOURCES;
    ASSERT_TRUE(fs::exists(SOURCES / "analysis" / "categoriser_handoff.h"));
    EXPECT_EQ(forbidden_includes("editor", {"analysis"}), "");
    ASSERT_TRUE(fs::is_directory(SOURCES / "shared"));
    EXPECT_EQ(forbidden_includes("shared", {"analysis", "editor"}), "");
}

// GDAL's and OGR's headers are included in src/geo only; the rest of the
// program sees the georeferencing and the GeoPackage through its headers.
TEST(IncludeDirection, OnlyTheGeoFolderIncludesGdal)
{
    const std::regex gdal_include(R"(^\s*#\s*include\s*[<"](gdal|ogr|cpl_|ogrsf_)[^>"]*[>"])");
    std::string found;
    for (const auto& entry : fs::recursive_directory_iterator(SOURCES)) {
        if (!entry.is_regular_file() || fs::relative(entry.path(), SOURCES).begin()->string() == "geo")
            continue;
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line))
            if (std::regex_search(line, gdal_include))
                found += fs::relative(entry.path(), SOURCES).string() + ": " + line + "\n";
    }
    EXPECT_EQ(found, "");
    std::ifstream writer(SOURCES / "geo" / "geopackage_output.cpp");
    std::string text((std::istreambuf_iterator<char>(writer)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(std::regex_search(text, std::regex(R"(#include <ogrsf_frmts\.h>)"))) << "the check looks for what is there";
}

TEST(IncludeDirection, TheBottomRoomsTakeNothingFromTheRoomsAboveThem)
{
    // The configuration and number readers live with start-up, but the
    // editor's files and the tools read them without the rest of it.
    const std::set<std::string> above = {"interaction", "analysis", "editor", "startup"};
    const std::set<std::string> readers = {"configuration.h", "number_parsing.h"};
    for (const char* bottom : {"platform", "image", "shared"}) {
        SCOPED_TRACE(bottom);
        ASSERT_TRUE(fs::is_directory(SOURCES / bottom));
        EXPECT_EQ(forbidden_includes(bottom, above, readers), "");
    }
}
