// The packet walks against a plain walk that takes one packet at a time, on
// stretches of bytes of every mix: no high bytes, a few, mostly high, all
// high (long stretches whose count bytes and values alternate), empty runs,
// and stretches that end inside a packet. Both ways of walking are tried.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "byte_tally.h"
#include "packet_scan.h"

namespace {

struct PlainPacket {
    size_t at;
    size_t size;
    int32_t count;
    uint8_t value;
};

// The whole packets of data[at, end), one after another.
std::vector<PlainPacket> plain_packets(const std::vector<uint8_t>& data, size_t at, size_t end)
{
    std::vector<PlainPacket> packets;
    while (at < end) {
        if (data[at] < 0xC0) {
            packets.push_back({at, 1, 1, data[at]});
            ++at;
        } else {
            if (end - at < 2)
                break;
            packets.push_back({at, 2, data[at] & 0x3F, data[at + 1]});
            at += 2;
        }
    }
    return packets;
}

struct Mix {
    const char* name;
    double high;   // share of bytes 0xC0 and above
    double empty;  // share of those that are 0xC0
};

const Mix MIXES[] = {{"no_high_bytes", 0.0, 0.0},  {"photo_like", 0.1, 0.0}, {"half_high", 0.5, 0.1},
                     {"mostly_high", 0.9, 0.05},   {"all_high", 1.0, 0.0},   {"runs_of_one", 1.0, 0.0},
                     {"many_empty_runs", 0.6, 0.7}};

std::vector<uint8_t> random_bytes(const Mix& mix, size_t size, std::mt19937& random)
{
    std::uniform_real_distribution<double> share(0.0, 1.0);
    std::vector<uint8_t> bytes(size);
    const bool ones = std::string(mix.name) == "runs_of_one";
    for (auto& byte : bytes) {
        if (share(random) < mix.high)
            byte = share(random) < mix.empty ? 0xC0 : ones ? 0xC1 : static_cast<uint8_t>(0xC0 | (random() & 0x3F));
        else
            byte = static_cast<uint8_t>(random() % 0xC0);
    }
    if (ones)  // count bytes of one and high values, alternating
        for (size_t i = 1; i < bytes.size(); i += 2)
            bytes[i] = static_cast<uint8_t>(0xC0 | (random() & 0x3F));
    return bytes;
}

std::vector<PacketWalk> walks()
{
    std::vector<PacketWalk> available{PacketWalk::WORDS};
    if (packet_walk_available(PacketWalk::BLOCKS))
        available.push_back(PacketWalk::BLOCKS);
    return available;
}

std::string walk_name(PacketWalk walk) { return walk == PacketWalk::WORDS ? "words" : "blocks"; }

// Where the plain walk stops for skip_packets: at the target, before a run
// that would carry past it, or before a packet the stretch lacks.
void plain_skip(const std::vector<PlainPacket>& packets, size_t at, int32_t& decoded, int32_t target, size_t& stop)
{
    stop = at;
    for (const PlainPacket& packet : packets) {
        if (decoded >= target || decoded + packet.count > target)
            return;
        decoded += packet.count;
        stop = packet.at + packet.size;
    }
}

class PacketWalks : public testing::TestWithParam<size_t> {};

TEST_P(PacketWalks, SkipStopsWhereThePlainWalkStops)
{
    const Mix& mix = MIXES[GetParam()];
    std::mt19937 random(17 + static_cast<unsigned>(GetParam()));
    for (int trial = 0; trial < 1500; ++trial) {
        const auto data = random_bytes(mix, 1 + random() % 400, random);
        const size_t at = random() % std::min<size_t>(data.size(), 20);
        const size_t end = at + random() % (data.size() - at + 1);
        const auto packets = plain_packets(data, at, end);
        const auto start_decoded = static_cast<int32_t>(random() % 50);
        const int32_t target = start_decoded + static_cast<int32_t>(random() % (trial % 3 == 0 ? 20000 : 600));
        int32_t want_decoded = start_decoded;
        size_t want_stop = at;
        plain_skip(packets, at, want_decoded, target, want_stop);
        for (const PacketWalk walk : walks()) {
            SCOPED_TRACE(walk_name(walk) + " trial " + std::to_string(trial));
            int32_t decoded = start_decoded;
            ASSERT_EQ(skip_packets_by(walk, data.data(), at, end, decoded, target), want_stop);
            ASSERT_EQ(decoded, want_decoded);
        }
    }
}

// What mark_packets leaves makes the packet counts: every byte passed over,
// less the count bytes it reports, less as many 0xC0 as it marked.
TEST_P(PacketWalks, MarkingLeavesTheBytesThatCountThePackets)
{
    const Mix& mix = MIXES[GetParam()];
    std::mt19937 random(29 + static_cast<unsigned>(GetParam()));
    for (int trial = 0; trial < 800; ++trial) {
        const auto original = random_bytes(mix, 1 + random() % 400, random);
        const size_t at = random() % std::min<size_t>(original.size(), 20);
        const size_t end = at + random() % (original.size() - at + 1);
        const auto packets = plain_packets(original, at, end);
        const int32_t target = static_cast<int32_t>(random() % 3000);
        int32_t want_decoded = 0;
        size_t want_stop = at;
        plain_skip(packets, at, want_decoded, target, want_stop);
        std::array<int32_t, 256> want{};
        for (const PlainPacket& packet : packets)
            if (packet.at < want_stop)
                ++want[packet.value];
        for (const PacketWalk walk : walks()) {
            SCOPED_TRACE(walk_name(walk) + " trial " + std::to_string(trial));
            auto data = original;
            CountBytes count_bytes;
            int32_t decoded = 0;
            ASSERT_EQ(mark_packets_by(walk, data.data(), at, end, decoded, target, count_bytes), want_stop);
            ASSERT_EQ(decoded, want_decoded);
            ByteTally tally;
            tally.add(data.data() + at, data.data() + want_stop);
            std::array<int32_t, 256> counts{};
            tally.add_to(counts);
            for (size_t v = 0; v < counts.size(); ++v)
                counts[v] -= static_cast<int32_t>(count_bytes.by_value[v]);
            counts[0xC0] -= static_cast<int32_t>(count_bytes.marked);
            ASSERT_EQ(counts, want);
            // Nothing outside what was passed over is touched.
            ASSERT_TRUE(std::equal(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(at), original.begin()));
            ASSERT_TRUE(std::equal(data.begin() + static_cast<std::ptrdiff_t>(want_stop), data.end(),
                                   original.begin() + static_cast<std::ptrdiff_t>(want_stop)));
        }
    }
}

TEST_P(PacketWalks, SamplingStoresTheColumnsThePlainDecodeHas)
{
    const Mix& mix = MIXES[GetParam()];
    std::mt19937 random(41 + static_cast<unsigned>(GetParam()));
    constexpr int32_t LINE = 3000;
    for (int trial = 0; trial < 1500; ++trial) {
        const auto data = random_bytes(mix, 1 + random() % 400, random);
        const size_t end = random() % (data.size() + 1);
        const auto packets = plain_packets(data, 0, end);
        std::vector<int> plain_line;  // each packet's value once per pixel, however far it goes
        for (const PlainPacket& packet : packets)
            plain_line.insert(plain_line.end(), static_cast<size_t>(packet.count), packet.value);
        const int32_t step = 1 + static_cast<int32_t>(random() % (trial % 2 ? 9 : 200));
        const int32_t first = static_cast<int32_t>(random() % 300);
        const int32_t stop = std::min(LINE, first + static_cast<int32_t>(random() % 3000) + 1);
        for (const PacketWalk walk : walks()) {
            SCOPED_TRACE(walk_name(walk) + " trial " + std::to_string(trial));
            std::vector<uint8_t> line(LINE, 0xEE);
            int32_t decoded = 0, column = first;
            const size_t stopped =
                sample_packets_by(walk, data.data(), 0, end, line.data(), decoded, column, step, stop);
            // It stopped at a packet boundary, with the pixels before it.
            int32_t pixels = 0, before_last = 0;
            size_t boundary = 0;
            for (const PlainPacket& packet : packets) {
                if (packet.at >= stopped)
                    break;
                before_last = pixels;
                pixels += packet.count;
                boundary = packet.at + packet.size;
            }
            ASSERT_EQ(stopped, boundary);
            ASSERT_EQ(decoded, pixels);
            ASSERT_EQ((column - first) % step, 0);
            if (column < stop) {
                // Only where the stretch ran out of whole packets.
                ASSERT_EQ(pixels, static_cast<int32_t>(plain_line.size()));
                ASSERT_LE(decoded, column);
            } else {
                // It ends with the packet that holds the last column.
                ASSERT_GT(decoded, column - step);
                ASSERT_LE(before_last, column - step);
            }
            for (int32_t c = first; c < column; c += step)
                ASSERT_EQ(line[static_cast<size_t>(c)], plain_line[static_cast<size_t>(c)]) << c;
        }
    }
}

TEST_P(PacketWalks, CopyDecodesWholePacketsIntoTheLine)
{
    const Mix& mix = MIXES[GetParam()];
    std::mt19937 random(53 + static_cast<unsigned>(GetParam()));
    for (int trial = 0; trial < 1500; ++trial) {
        const auto data = random_bytes(mix, 1 + random() % 300, random);
        const size_t end = random() % (data.size() + 1);
        const auto packets = plain_packets(data, 0, end);
        const int32_t line_length = 1 + static_cast<int32_t>(random() % 400);
        const int32_t stop = 1 + static_cast<int32_t>(random() % static_cast<uint32_t>(line_length));
        std::vector<uint8_t> plain_line;
        for (const PlainPacket& packet : packets)
            plain_line.insert(plain_line.end(), static_cast<size_t>(packet.count), packet.value);
        // Room past the line, to show that nothing is written there.
        std::vector<uint8_t> line(static_cast<size_t>(line_length) + 16, 0xEE);
        int32_t decoded = 0;
        const size_t stopped = copy_packets(data.data(), 0, end, line.data(), line_length, decoded, stop);
        int32_t pixels = 0;
        size_t boundary = 0;
        for (const PlainPacket& packet : packets) {
            if (packet.at >= stopped)
                break;
            pixels += packet.count;
            boundary = packet.at + packet.size;
        }
        SCOPED_TRACE("trial " + std::to_string(trial));
        ASSERT_EQ(stopped, boundary);
        ASSERT_EQ(decoded, pixels);
        if (decoded < stop) {
            ASSERT_EQ(pixels, static_cast<int32_t>(plain_line.size()));
        }
        // Only a run may carry past the line, and only as the last packet.
        if (decoded > line_length) {
            ASSERT_GT(data[stopped - 2], 0xC0);
        }
        for (int32_t c = 0; c < std::min(decoded, line_length); ++c)
            ASSERT_EQ(line[static_cast<size_t>(c)], plain_line[static_cast<size_t>(c)]) << c;
        for (size_t c = static_cast<size_t>(line_length); c < line.size(); ++c)
            ASSERT_EQ(line[c], 0xEE) << c;
    }
}

std::string mix_name(const testing::TestParamInfo<size_t>& param) { return MIXES[param.param].name; }

INSTANTIATE_TEST_SUITE_P(Mixes, PacketWalks, testing::Range<size_t>(0, std::size(MIXES)), mix_name);

// Blocks of 64 bytes meet the target, the stretch's end and the runs in
// every place: a stretch of exactly 64, 65 and 66 bytes, a count byte in a
// block's last place, a target at a block's last pixel.
TEST(PacketWalkEdges, BlockBoundariesInEveryPlace)
{
    std::mt19937 random(7);
    for (size_t size = 60; size <= 200; ++size) {
        for (size_t run_at = 0; run_at < size; run_at += 7) {
            std::vector<uint8_t> data(size);
            for (auto& byte : data)
                byte = static_cast<uint8_t>(random() % 0xC0);
            data[run_at] = static_cast<uint8_t>(0xC0 | (random() & 0x3F));
            if (run_at + 1 < size)
                data[run_at + 1] = static_cast<uint8_t>(0xC0 | (random() & 0x3F));
            const auto packets = plain_packets(data, 0, size);
            for (const int32_t target : {1, 63, 64, 65, 127, 128, 129, 200, 5000}) {
                int32_t want_decoded = 0;
                size_t want_stop = 0;
                plain_skip(packets, 0, want_decoded, target, want_stop);
                for (const PacketWalk walk : walks()) {
                    SCOPED_TRACE(walk_name(walk) + " size " + std::to_string(size) + " run at " +
                                 std::to_string(run_at) + " target " + std::to_string(target));
                    int32_t decoded = 0;
                    ASSERT_EQ(skip_packets_by(walk, data.data(), 0, size, decoded, target), want_stop);
                    ASSERT_EQ(decoded, want_decoded);
                }
            }
        }
    }
}

// The last packet of a row, found from its end: bytes typed by hand, the
// first packet at `entry` right after a byte below 0xC0.
TEST(PacketWalkEdges, LastPacketFromTheRowsEnd)
{
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;  // bytes[0] is the low byte before the entry
        bool one_pixel;
    } cases[] = {
        {"single", {0x05, 0x10, 0x11}, true},
        {"run_of_one_low_value", {0x05, 0x10, 0xC1, 0x22}, true},
        {"run_of_one_high_value", {0x05, 0x10, 0xC1, 0xF0}, true},
        {"run_of_two", {0x05, 0x10, 0xC2, 0x22}, false},
        {"run_of_two_high_value", {0x05, 0xC2, 0xD0}, false},
        {"single_after_a_run_with_high_value", {0x05, 0xC5, 0xD0, 0x11}, true},
        {"single_after_two_high_runs", {0x05, 0xC5, 0xD0, 0xC3, 0xE0, 0x11}, true},
        {"run_of_one_after_high_values", {0x05, 0xC5, 0xD0, 0xC1, 0x11}, true},
        {"run_of_three_after_high_values", {0x05, 0xC5, 0xD0, 0xC3, 0x11}, false},
        {"empty_run_last", {0x05, 0x10, 0xC0, 0x22}, false},
        {"only_a_single", {0x05, 0x10}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(last_packet_is_one_pixel(c.bytes.data(), 1, c.bytes.size()), c.one_pixel) << c.name;
    }
}

}  // namespace
