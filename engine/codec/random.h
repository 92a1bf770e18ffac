#pragma once
// Random numbers. Code outside the engine draws them only from here, so a
// test can fix the sequence with seed(). The generator is our own
// (xoshiro256**, seeded through splitmix64), so a seed gives the same
// sequence on every platform and library.

#include <cstdint>

namespace engine::codec {

class Random {
public:
    explicit Random(std::uint64_t seed = 0x9E3779B97F4A7C15ull) { reseed(seed); }

    void reseed(std::uint64_t seed);
    std::uint64_t next();  // 64 random bits
    // A whole number from a to b, both included (the bounds in either order).
    std::int64_t integer(std::int64_t a, std::int64_t b);
    // A real number in [0, 1), and in [a, b).
    double real();
    double real(double a, double b);

private:
    std::uint64_t s_[4];
};

// The engine's shared generator. It starts from an unpredictable seed;
// seed(n) makes what follows repeatable.
void seed(std::uint64_t n);
std::int64_t randomInteger(std::int64_t a, std::int64_t b);
double randomReal();
double randomReal(double a, double b);
Random& sharedRandom();

}  // namespace engine::codec
