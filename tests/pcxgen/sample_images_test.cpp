/*
 * Checks the three picture generators in two ways: as files, by decoding them and by comparing the
 * streaming writer with the in-memory encoder, and as pictures, by counting colours and run-length
 * packets. The kind names drive the shared tests, which turn each name into a picture through one
 * helper. The colour and packet limits describe what makes each kind useful as a sample, so a
 * change to a generator may break them although its files are still valid.
 */
#include "plain_pcx_decode.h"
#include "sample_images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

static std::vector<uint8_t> read_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A name other than map or photo falls through to the flat picture without an error, so a misspelt
// entry in KINDS would test flat twice.
static IndexedImage make_kind(const std::string& kind, int width, int height, uint64_t seed)
{
    if (kind == "map") {
        return make_map_image(width, height, seed);
    }
    if (kind == "photo") {
        return make_photo_image(width, height, seed);
    }
    return make_flat_image(width, height, seed);
}

static std::vector<int> colour_counts(const IndexedImage& image)
{
    std::vector<int> counts(256, 0);
    for (const uint8_t p : image.pixels) {
        ++counts[p];
    }
    return counts;
}

// Packets in the scan-line data of a file without palette block.
struct PacketTally {
    size_t singles = 0;
    size_t runs = 0;
    size_t run_pixels = 0;
};

// Walks the packed bytes from the end of the header up to, but not including, data_end. The bytes
// 0xC3 0x05 0x01, for example, count as one run of 3 pixels and one single.
static PacketTally tally_packets(const std::vector<uint8_t>& file, size_t data_end)
{
    PacketTally tally;
    for (size_t at = 128; at < data_end; ++at) {
        if ((file[at] & 0xC0) == 0xC0) {
            ++tally.runs;
            tally.run_pixels += file[at] & 0x3F;
            // Skips the run's value byte; a value from 0xC0 up would otherwise be taken for
            // another run count.
            ++at;
        } else {
            ++tally.singles;
        }
    }
    return tally;
}

static const char* const KINDS[] = {"map", "photo", "flat"};

TEST(SampleImages, RoundTripThroughPlainDecoder)
{
    struct Size {
        int width;
        int height;
    };
    for (const char* kind : KINDS) {
        // The sizes cover a single pixel, an odd width that needs padding, and a wide picture of
        // few rows.
        for (const Size size : {Size{1, 1}, Size{97, 61}, Size{200, 150}, Size{300, 7}}) {
            const IndexedImage image = make_kind(kind, size.width, size.height, 11);
            ASSERT_EQ(image.pixels.size(), static_cast<size_t>(size.width * size.height)) << kind;
            const PlainPcx decoded = plain_decode(encode_pcx(image));
            ASSERT_TRUE(decoded.ok) << kind << " " << size.width << "x" << size.height;
            EXPECT_EQ(decoded.width, size.width);
            EXPECT_EQ(decoded.height, size.height);
            EXPECT_EQ(decoded.bytes_per_line, size.width + size.width % 2);
            // Compared inside EXPECT_TRUE so that a failure does not print whole pixel vectors.
            EXPECT_TRUE(decoded.pixels == image.pixels) << kind;
            EXPECT_EQ(decoded.palette, image.palette) << kind;
        }
    }
}

TEST(SampleImages, SameSeedSameBytesOtherSeedOtherBytes)
{
    for (const char* kind : KINDS) {
        const std::vector<uint8_t> first = encode_pcx(make_kind(kind, 120, 90, 5));
        EXPECT_TRUE(first == encode_pcx(make_kind(kind, 120, 90, 5))) << kind;
        EXPECT_FALSE(first == encode_pcx(make_kind(kind, 120, 90, 6))) << kind;
    }
}

TEST(SampleImages, StreamingWriterMatchesInMemoryImage)
{
    const std::string path = testing::TempDir() + "pcxgen_stream.pcx";
    for (const char* kind : KINDS) {
        // Tall enough that the writer flushes to the file several times along the way.
        for (const uint64_t seed : {uint64_t{1}, uint64_t{0xFFFFFFFFFFFFFFFFULL}}) {
            // The same path is written again for each kind and seed, so the writer must replace
            // the old content and not append to it.
            ASSERT_TRUE(write_generated_pcx(path, kind, 333, 700, seed)) << kind;
            EXPECT_TRUE(read_bytes(path) == encode_pcx(make_kind(kind, 333, 700, seed))) << kind << " " << seed;
        }
    }
    std::filesystem::remove(path);
}

TEST(SampleImages, StreamingWriterRefusesWhatItCannotWrite)
{
    const std::string path = testing::TempDir() + "pcxgen_refused.pcx";
    std::filesystem::remove(path);
    // An unknown kind must be refused here, unlike in the make_kind helper, which would return a
    // flat picture.
    EXPECT_FALSE(write_generated_pcx(path, "mosaic", 10, 10, 1));
    EXPECT_FALSE(write_generated_pcx(path, "map", 0, 10, 1));
    EXPECT_FALSE(write_generated_pcx(path, "map", 10, 0, 1));
    EXPECT_FALSE(write_generated_pcx(path, "flat", 65535, 1, 1)); // the scan line would need 65536 bytes
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(write_generated_pcx(testing::TempDir() + "no-such-dir/x.pcx", "flat", 10, 10, 1));
}

TEST(MapImage, HasManyRegionColoursAndRareEdgeColours)
{
    for (const uint64_t seed : {1, 2, 3, 42}) {
        const IndexedImage image = make_map_image(240, 180, seed);
        const std::vector<int> counts = colour_counts(image);
        const auto total = static_cast<int>(image.pixels.size());
        int used = 0;
        int rare = 0;     // under 0.1 % of the picture: blended edges and odd shades
        int regions = 0;  // over 0.5 %: the land-cover areas themselves
        int highest = 0;
        // The picture has 240 * 180 = 43200 pixels, so a colour is rare with 1 to 43 of them and
        // counts as a region from 217 up. The products keep the comparisons in whole numbers.
        for (int i = 0; i < 256; ++i) {
            const int n = counts[static_cast<size_t>(i)];
            used += n > 0;
            rare += n > 0 && n * 1000 < total;
            regions += n * 200 > total;
            if (n > 0) {
                highest = i;
            }
        }
        EXPECT_GE(used, 30) << "seed " << seed;
        EXPECT_LE(used, 256) << "seed " << seed;
        EXPECT_GE(rare, 10) << "seed " << seed;
        EXPECT_GE(regions, 25) << "seed " << seed;
        // No single colour may cover a fifth of the picture, which is 8640 pixels here.
        EXPECT_LT(*std::max_element(counts.begin(), counts.end()) * 5, total) << "seed " << seed;
        // Used entries have a colour; entries past the last allocated one stay black.
        for (int i = 0; i <= highest; ++i) {
            if (counts[static_cast<size_t>(i)] > 0) {
                const size_t at = static_cast<size_t>(i) * 3;
                EXPECT_GT(image.palette[at] + image.palette[at + 1] + image.palette[at + 2], 0) << i;
            }
        }
        std::set<int> allocated;
        for (int i = 0; i < 256; ++i) {
            const size_t at = static_cast<size_t>(i) * 3;
            if (image.palette[at] + image.palette[at + 1] + image.palette[at + 2] > 0) {
                allocated.insert(i);
            }
        }
        // The check below reads the last element through rbegin, which an empty set does not have.
        ASSERT_FALSE(allocated.empty());
        // The size equals the last index plus one only if the coloured entries run from 0 without
        // a gap: {0, 1, 2} gives 3 and 3, while {0, 2} gives 2 and 3.
        EXPECT_EQ(static_cast<int>(allocated.size()), *allocated.rbegin() + 1) << "entries after the used ones are 0";
    }
}

TEST(BenchmarkImages, PhotoIsMostlySingleBytesAndFlatIsLongRuns)
{
    PcxWriteOptions bare;
    // Without the palette block the packed data reaches to the end of the file, so the file size
    // can serve as data_end; palette bytes would be counted as packets.
    bare.include_palette = false;
    const IndexedImage photo_image = make_photo_image(400, 300, 9);
    const std::vector<uint8_t> photo = encode_pcx(photo_image, bare);
    const PacketTally photo_tally = tally_packets(photo, photo.size());
    EXPECT_GT(photo_tally.singles, 3 * photo_tally.runs);
    const std::set<uint8_t> photo_values(photo_image.pixels.begin(), photo_image.pixels.end());
    EXPECT_GT(photo_values.size(), 150u) << "gradients should span most of the palette";

    const std::vector<uint8_t> flat = encode_pcx(make_flat_image(400, 300, 9), bare);
    const PacketTally flat_tally = tally_packets(flat, flat.size());
    // The pixels held in runs must exceed 15 times the number of all packets, singles included, so
    // many stray single pixels would fail this as well as short runs.
    EXPECT_GT(flat_tally.run_pixels, 30 * (flat_tally.runs + flat_tally.singles) / 2);
}
