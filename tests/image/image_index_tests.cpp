#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "histogram.h"
#include "image_file.h"
#include "encoded_reader.h"
#include "image_fixtures.h"
#include "sample_images.h"
#include "view_state.h"

namespace {

void open_test_image(const std::string& path)
{
    view_state = ViewState{};
    histogram = {};
    image_file.image_stream = open_image(path);
    ASSERT_TRUE(image_file.image_stream) << path;
}

std::vector<int32_t> first_offsets(const PlainRows& plain)
{
    return {plain.offsets.begin(), plain.offsets.begin() + plain.height};
}

// The same hand-made rows the renderer's test draws: a run carrying past row
// 0's end, empty runs in rows 1 and 2, the data ending inside a run in row 3.
const std::vector<uint8_t> HAND_DATA = {0xC6, 0x07, 0x01, 0xC0, 0x09, 0x02, 0xC2, 0x03,
                                        0xC0, 0x05, 0xC0, 0x05, 0xC4, 0x0B, 0x08, 0xC5};

TEST(ImageIndex, RecordsRowStartsAndPacketCountsOfHandMadeRows)
{
    open_test_image(write_test_file("index-hand.pcx", raw_pcx(3, 6, 4, HAND_DATA)));
    EXPECT_EQ(image_file.image_width, 3);
    EXPECT_EQ(image_file.image_height, 6);
    EXPECT_EQ(image_file.bytes_per_line, 4);
    EXPECT_EQ(image_file.data_end, 144);
    // Row 1 starts after the whole run of six; rows 4 and 5, which the data
    // never reaches, start at its end.
    EXPECT_EQ(image_file.row_offsets, (std::vector<int32_t>{128, 130, 136, 142, 144, 144}));
    std::array<int32_t, 256> counts{};
    counts[7] = 1;
    counts[1] = 1;
    counts[9] = 1;  // an empty run counts once
    counts[2] = 1;
    counts[3] = 1;
    counts[5] = 2;
    counts[11] = 1;
    counts[8] = 1;  // the run without its value byte does not count
    EXPECT_EQ(histogram.counts, counts);
    EXPECT_EQ(std::ftell(image_file.image_stream.get()), 128);
}

TEST(ImageIndex, MatchesAPlainDecodeOfGeneratedFiles)
{
    PcxWriteOptions crossing;
    crossing.runs_cross_rows = true;
    PcxWriteOptions odd_crossing = crossing;
    odd_crossing.bytes_per_line = 301;
    const auto flat = encode_pcx(make_flat_image(334, 170, 15), crossing);
    const struct {
        const char* name;
        std::vector<uint8_t> file;
    } files[] = {
        {"photo", encode_pcx(make_photo_image(150, 120, 16))},
        {"runs_cross_rows", flat},
        {"empty_runs", with_empty_runs(flat, 4, 0x21)},
        {"odd_width_crossing", with_empty_runs(encode_pcx(make_flat_image(301, 141, 17), odd_crossing), 3, 0x11)},
        {"truncated_in_a_run", cut_inside_a_run(encode_pcx(make_photo_image(300, 200, 18)), 0.6)},
        {"truncated_between_packets",
         std::vector<uint8_t>(flat.begin(), flat.begin() + static_cast<std::ptrdiff_t>(flat.size() / 2))},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const PlainRows plain = plain_rows(f.file);
        open_test_image(write_test_file(std::string("index-") + f.name + ".pcx", f.file));
        EXPECT_EQ(image_file.row_offsets, first_offsets(plain));
        EXPECT_EQ(histogram.counts, plain.packets);
        EXPECT_EQ(image_file.data_end, static_cast<int32_t>(f.file.size()));
    }
}

// Files of many read blocks, so that blocks end in every place of a packet
// and of a row and the byte counts go through many handovers: noise with
// runs of one, long high stretches, runs across rows, empty runs, rows of
// high bytes only, and cuts of them.
TEST(ImageIndex, MatchesAPlainDecodeOfFilesOfManyBlocks)
{
    PcxWriteOptions crossing;
    crossing.runs_cross_rows = true;
    const auto mixed = encode_pcx(mixed_image(1999, 160, 3));
    const auto mixed_crossing = encode_pcx(mixed_image(1001, 300, 4), crossing);
    const struct {
        const char* name;
        std::vector<uint8_t> file;
    } files[] = {
        {"mixed", mixed},
        {"mixed_crossing", mixed_crossing},
        {"mixed_empty_runs", with_empty_runs(mixed, 3, 0xC7)},
        {"photo", encode_pcx(make_photo_image(1200, 500, 6))},
        {"all_high", encode_pcx(all_high_image(3001, 40))},
        {"flat_crossing", encode_pcx(make_flat_image(6000, 1200, 7), crossing)},
        {"mixed_cut_in_a_run", cut_inside_a_run(mixed_crossing, 0.7)},
        {"all_high_cut_between_packets",
         [] {
             auto file = encode_pcx(all_high_image(3001, 40));
             file.resize(file.size() / 2 & ~size_t{1});
             return file;
         }()},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        ASSERT_GT(f.file.size(), 3 * READ_BUFFER_SIZE);
        const PlainRows plain = plain_rows(f.file);
        open_test_image(write_test_file(std::string("index-") + f.name + ".pcx", f.file));
        EXPECT_EQ(image_file.row_offsets, first_offsets(plain));
        EXPECT_EQ(histogram.counts, plain.packets);
    }
}

// Every length the file can be cut to, from the header alone to the whole.
TEST(ImageIndex, EveryCutOfAFileIndexesOnlyTheBytesItHolds)
{
    PcxWriteOptions crossing;
    crossing.runs_cross_rows = true;
    const auto whole = with_empty_runs(encode_pcx(make_map_image(9, 7, 5), crossing), 5, 0x30);
    for (size_t size = 128; size <= whole.size(); ++size) {
        SCOPED_TRACE("cut to " + std::to_string(size) + " bytes");
        const std::vector<uint8_t> file(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        const PlainRows plain = plain_rows(file);
        open_test_image(write_test_file("index-cut.pcx", file));
        EXPECT_EQ(image_file.row_offsets, first_offsets(plain));
        EXPECT_EQ(histogram.counts, plain.packets);
    }
}

// Moving to an offset, inside the block in the buffer, at its end or
// anywhere else, reads the same bytes as a seek there.
TEST(EncodedReader, MoveToReadsWhatASeekReads)
{
    std::vector<uint8_t> file(160);
    for (size_t i = 0; i < file.size(); ++i)
        file[i] = static_cast<uint8_t>(i * 7 + 3);
    const std::string path = write_test_file("reader.bin", file);
    std::FILE* stream = std::fopen(path.c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    const int32_t data_end = 150;  // the last ten bytes are not data
    for (const size_t size : {1, 3, 8}) {
        std::vector<uint8_t> buffer(size);
        for (int32_t start = 128; start <= data_end; ++start) {
            for (int32_t taken = 0; taken <= 12; ++taken) {
                for (int32_t target = 126; target <= data_end + 2; ++target) {
                    SCOPED_TRACE(std::to_string(size) + "-byte buffer, from " + std::to_string(start) + " after " +
                                 std::to_string(taken) + " bytes to " + std::to_string(target));
                    EncodedReader reader{stream, &buffer, data_end};
                    reader.seek(start);
                    uint8_t byte = 0;
                    for (int32_t k = 0; k < taken && reader.next(byte); ++k) {
                    }
                    reader.move_to(target);
                    ASSERT_EQ(reader.file_offset(), std::min(target, data_end));
                    for (int32_t at = target; at < data_end + 3; ++at) {
                        const bool got = reader.next(byte);
                        ASSERT_EQ(got, at < data_end) << at;
                        if (got) {
                            ASSERT_EQ(byte, file[static_cast<size_t>(at)]) << at;
                        }
                    }
                }
            }
        }
    }
    std::fclose(stream);
}

}  // namespace
