/*
 * Stretches one 64-bit seed into four state words, which next() mixes and advances; bounded
 * integers and reals are computed from its output, so all kinds of draw move the same sequence.
 * The free functions at the end share one generator, built on first use.
 */
#include "engine/codec/random.h"

#include <random>
#include <utility>

namespace engine::codec {

namespace {

std::uint64_t splitmix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

void Random::reseed(std::uint64_t seed) {
    for (auto& s : s_) s = splitmix(seed);
}

std::uint64_t Random::next() {
    std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
    std::uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
}

std::int64_t Random::integer(std::int64_t a, std::int64_t b) {
    if (a > b) std::swap(a, b);
    // Subtracting as unsigned keeps the distance right where b - a would overflow: -2 and 3 give
    // 5. The full span returns early because span + 1 would wrap to 0 and the modulo would divide
    // by zero.
    std::uint64_t span = static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a);
    if (span == UINT64_MAX) return static_cast<std::int64_t>(next());
    std::uint64_t range = span + 1;
    // Reject the top part that would favour small values.
    std::uint64_t limit = UINT64_MAX - (UINT64_MAX % range + 1) % range;
    std::uint64_t r;
    do {
        r = next();
    } while (r > limit);
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + r % range);
}

// The top 53 bits fill a double's precision exactly, so the largest result is 1 - 2^-53, not 1.
double Random::real() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

double Random::real(double a, double b) { return a + (b - a) * real(); }

Random& sharedRandom() {
    static Random generator(std::random_device{}() ^ (std::uint64_t(std::random_device{}()) << 32));
    return generator;
}

void seed(std::uint64_t n) { sharedRandom().reseed(n); }
std::int64_t randomInteger(std::int64_t a, std::int64_t b) { return sharedRandom().integer(a, b); }
double randomReal() { return sharedRandom().real(); }
double randomReal(double a, double b) { return sharedRandom().real(a, b); }

}  // namespace engine::codec
