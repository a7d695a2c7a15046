// The project's own deterministic random numbers: xoshiro256** seeded through splitmix64.
// Header-only and free of other project code so that any part of the program can reuse it.
// The integer and real helpers are written out here on purpose: the standard library's
// distributions are allowed to differ between library versions, and generated images and
// test expectations must come out the same everywhere.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

// One step of splitmix64; advances `state` and returns a well-mixed value.
inline uint64_t splitmix64_next(uint64_t& state)
{
    state += 0x9E3779B97F4A7C15ULL;
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Stateless hash of one 64-bit key (the splitmix64 finaliser), for values that must not
// depend on the order in which they are asked for, such as per-pixel noise.
inline uint64_t project_hash(uint64_t key)
{
    uint64_t state = key;
    return splitmix64_next(state);
}

struct ProjectRandom {
    std::array<uint64_t, 4> state{};

    explicit ProjectRandom(uint64_t seed)
    {
        uint64_t s = seed;
        for (uint64_t& word : state) {
            word = splitmix64_next(s);
        }
    }

    uint64_t next()
    {
        const uint64_t result = std::rotl(state[1] * 5, 7) * 9;
        const uint64_t t = state[1] << 17;
        state[2] ^= state[0];
        state[3] ^= state[1];
        state[1] ^= state[2];
        state[0] ^= state[3];
        state[2] ^= t;
        state[3] = std::rotl(state[3], 45);
        return result;
    }

    // Uniform in [0, n); 0 when n is 0. Multiply-and-shift with rejection of the few
    // low products that would make some results more likely than others.
    uint32_t below(uint32_t n)
    {
        if (n == 0) {
            return 0;
        }
        uint64_t product = (next() >> 32) * n;
        auto low = static_cast<uint32_t>(product);
        if (low < n) {
            const uint32_t threshold = (0U - n) % n;
            while (low < threshold) {
                product = (next() >> 32) * n;
                low = static_cast<uint32_t>(product);
            }
        }
        return static_cast<uint32_t>(product >> 32);
    }

    // Uniform in [lo, hi], both included; lo when hi < lo.
    int between(int lo, int hi)
    {
        if (hi <= lo) {
            return lo;
        }
        const auto span = static_cast<uint32_t>(static_cast<int64_t>(hi) - lo + 1);
        return static_cast<int>(lo + static_cast<int64_t>(below(span)));
    }

    // Uniform in [0, 1) with 53 random bits.
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

    // Uniform in [lo, hi).
    double real(double lo, double hi) { return lo + (hi - lo) * unit(); }
};
