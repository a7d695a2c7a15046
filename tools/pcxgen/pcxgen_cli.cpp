/*
 * Checks the command-line words from left to right and hands the parsed values to
 * write_generated_pcx. The first bad one ends the run with a reason, the usage text and
 * PCXGEN_BAD_ARGUMENTS, before any file is opened. A failed write has its own status and a message
 * without the usage text.
 */
#include "pcxgen_cli.h"

#include "sample_images.h"

#include <charconv>
#include <cstdint>

static constexpr const char* PCXGEN_USAGE =
    "usage: tavro-pcxgen map|photo|flat WIDTH HEIGHT SEED OUT.pcx\n"
    "  WIDTH and HEIGHT 1..32767 (WIDTH rounded up to even must stay within 32767), SEED 0..2^64-1\n";

template <typename Number>
static bool parse_whole(const std::string& text, Number& value)
{
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars skips no leading spaces, and the end test refuses trailing text, so "12x" fails.
    // A minus sign parses for int, which is why the sizes are also compared with 1.
    const auto [end, error] = std::from_chars(first, last, value);
    return !text.empty() && error == std::errc{} && end == last;
}

static int refuse(std::ostream& err, const std::string& reason)
{
    err << "tavro-pcxgen: " << reason << "\n" << PCXGEN_USAGE;
    return PCXGEN_BAD_ARGUMENTS;
}

int run_pcxgen(const std::vector<std::string>& args, std::ostream& err)
{
    if (args.size() != 5) {
        return refuse(err, "expected 5 arguments");
    }
    const std::string& kind = args[0];
    if (kind != "map" && kind != "photo" && kind != "flat") {
        return refuse(err, "unknown kind '" + kind + "'");
    }
    int width = 0;
    int height = 0;
    uint64_t seed = 0;
    // An odd 32767 would round up to 32768, so the widest accepted picture is 32766, while the
    // height may reach 32767.
    if (!parse_whole(args[1], width) || width < 1 || width + (width & 1) > PCXGEN_MAX_SIDE) {
        return refuse(err, "bad width '" + args[1] + "'");
    }
    if (!parse_whole(args[2], height) || height < 1 || height > PCXGEN_MAX_SIDE) {
        return refuse(err, "bad height '" + args[2] + "'");
    }
    if (!parse_whole(args[3], seed)) {
        return refuse(err, "bad seed '" + args[3] + "'");
    }
    if (args[4].empty()) {
        return refuse(err, "empty output path");
    }
    if (!write_generated_pcx(args[4], kind, width, height, seed)) {
        err << "tavro-pcxgen: cannot write " << args[4] << "\n";
        return PCXGEN_WRITE_FAILED;
    }
    return PCXGEN_OK;
}
