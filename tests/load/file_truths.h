#pragma once
// Plain readings of the files the load runs leave, written from their
// layout in the manual alone (docs/manual/files.md), to hold the program's own readers against:
// the sample's settings and etalons as kept in the repository (UTF-8), and
// the exact lines of tavronew.etl and tavro.pr1 (CP866, CR LF).
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cp866.h"

// The text's lines without their ends; `crlf` tells whether every line,
// the last included, ended in CR LF.
inline std::vector<std::string> text_lines(std::string_view text, bool& crlf)
{
    std::vector<std::string> lines;
    crlf = true;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        if (end == std::string_view::npos) {
            crlf = false;
            lines.emplace_back(text);
            break;
        }
        std::string_view line = text.substr(0, end);
        if (line.empty() || line.back() != '\r')
            crlf = false;
        else
            line.remove_suffix(1);
        lines.emplace_back(line);
        text.remove_prefix(end + 1);
    }
    return lines;
}

using Triple = std::array<float, 3>;

struct SampleTruth {
    int categories = 0;
    int etalons = 0;
    std::vector<Triple> etalon_colours;
};

// samples/tavro.cfg.txt and samples/tavro.etl.txt, from which the build
// makes the CP866 files the runs work with.
inline SampleTruth read_sample_truth(const std::string& cfg_text, const std::string& etl_text)
{
    SampleTruth truth;
    bool crlf = false;
    const auto cfg = text_lines(cfg_text, crlf);
    for (size_t i = 0; i + 1 < cfg.size(); ++i) {
        if (cfg[i].find("[Начальное колич. классов]") != std::string::npos)
            truth.categories = std::atoi(cfg[i + 1].c_str());
        if (cfg[i].find("[Колич. эталонов]") != std::string::npos)
            truth.etalons = std::atoi(cfg[i + 1].c_str());
    }
    bool colours = false;
    for (const std::string& line : text_lines(etl_text, crlf)) {
        if (line.find("[RGB-координаты]") != std::string::npos)
            colours = true;
        else if (colours && line.find("//") == std::string::npos) {
            Triple c{};
            if (std::sscanf(line.c_str(), "%f, %f, %f", &c[0], &c[1], &c[2]) == 3)
                truth.etalon_colours.push_back(c);
        }
    }
    return truth;
}

struct PlainFile {
    bool ok = false;
    std::string error;  // the line and what is wrong with it, when !ok
};

struct PlainEtalons : PlainFile {
    std::vector<Triple> colours;
};

// tavronew.etl exactly as the program writes it: the date line, the count
// marker, " N", an empty line, the colour marker, then N lines
// "%5.1f,  %5.1f,  %5.1f".
inline PlainEtalons read_plain_etalons(const std::string& text)
{
    PlainEtalons result;
    bool crlf = false;
    const auto lines = text_lines(text, crlf);
    const auto fail = [&](size_t line, const std::string& what) {
        result.error = "line " + std::to_string(line + 1) + ": " + what;
        return result;
    };
    if (!crlf)
        return fail(lines.size(), "not every line ends in CR LF");
    if (lines.size() < 5)
        return fail(lines.size(), "the header is cut short");
    if (lines[0].rfind(utf8_to_cp866("//  дата:  "), 0) != 0 ||
        lines[0].find(utf8_to_cp866(",  время:  ")) == std::string::npos)
        return fail(0, "not the date line");
    if (lines[1] != utf8_to_cp866("[Число классов]") || lines[3] != "" || lines[4] != utf8_to_cp866("[RGB-координаты]"))
        return fail(1, "the markers are not in place");
    const int count = std::atoi(lines[2].c_str());
    if (lines[2] != " " + std::to_string(count))
        return fail(2, "not a count");
    if (lines.size() != 5 + static_cast<size_t>(count))
        return fail(lines.size(), std::to_string(count) + " colours announced, " +
                                      std::to_string(lines.size() - 5) + " lines given");
    for (size_t i = 5; i < lines.size(); ++i) {
        Triple c{};
        char again[96];
        if (std::sscanf(lines[i].c_str(), "%f, %f, %f", &c[0], &c[1], &c[2]) != 3)
            return fail(i, "not three components");
        std::snprintf(again, sizeof again, "%5.1f,  %5.1f,  %5.1f", static_cast<double>(c[0]),
                      static_cast<double>(c[1]), static_cast<double>(c[2]));
        if (lines[i] != again)
            return fail(i, "not in the program's layout: '" + lines[i] + "'");
        result.colours.push_back(c);
    }
    result.ok = true;
    return result;
}

struct PlainResult : PlainFile {
    std::vector<Triple> colours;
    std::array<int, 256> category{};  // 1..N, as the file numbers them
};

// tavro.pr1: N, N lines of three reals, 256 lines each a category 1..N.
inline PlainResult read_plain_result(const std::string& text)
{
    PlainResult result;
    bool crlf = false;
    const auto lines = text_lines(text, crlf);
    const auto fail = [&](size_t line, const std::string& what) {
        result.error = "line " + std::to_string(line + 1) + ": " + what;
        return result;
    };
    if (!crlf)
        return fail(lines.size(), "not every line ends in CR LF");
    if (lines.empty())
        return fail(0, "empty");
    char* end = nullptr;
    const long count = std::strtol(lines[0].c_str(), &end, 10);
    if (*end != '\0' || count < 1 || count > 80)
        return fail(0, "not a category count 1..80");
    if (lines.size() != 1 + static_cast<size_t>(count) + 256)
        return fail(lines.size(), "not 1 + " + std::to_string(count) + " + 256 lines");
    for (size_t i = 1; i <= static_cast<size_t>(count); ++i) {
        Triple c{};
        const char* at = lines[i].c_str();
        for (float& component : c) {
            component = std::strtof(at, &end);
            if (end == at || component < 0 || component > 255)
                return fail(i, "not three components 0..255");
            at = end;
        }
        if (*at != '\0')
            return fail(i, "more than three components");
        result.colours.push_back(c);
    }
    for (size_t i = 0; i < 256; ++i) {
        const size_t line = 1 + static_cast<size_t>(count) + i;
        const long number = std::strtol(lines[line].c_str(), &end, 10);
        if (*end != '\0' || number < 1 || number > count)
            return fail(line, "not a category 1.." + std::to_string(count));
        result.category[i] = static_cast<int>(number);
    }
    result.ok = true;
    return result;
}
