// The card deck: building, showing and the three shuffles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/codec/random.h"
#include "engine/host/test_host.h"
#include "engine/time/clock.h"
#include "qd/util/carddeck.h"

namespace {

using qd::carddeck::CardDeck;
using qd::carddeck::Deck;

// 0, 1, ..., n - 1: a card's value is its first position.
Deck numbered(int n) {
    Deck d;
    for (int i = 0; i < n; ++i) d.emplace_back(i);
    return d;
}

std::vector<int> asInts(const Deck& d) {
    std::vector<int> out;
    for (const auto& c : d) out.push_back(c.get<int>());
    return out;
}

bool isPermutationOf(const Deck& shuffled, int n) {
    auto v = asInts(shuffled);
    std::sort(v.begin(), v.end());
    return v == asInts(numbered(n));
}

TEST(CardDeck, NewDeckHasTheFiftyTwoCardsSuitBySuit) {
    Deck d = CardDeck::newDeck();
    ASSERT_EQ(d.size(), 52u);
    std::set<std::string> distinct;
    for (const auto& c : d) {
        ASSERT_TRUE(c.is_string());
        EXPECT_EQ(c.get<std::string>().size(), 2u);
        distinct.insert(c.get<std::string>());
    }
    EXPECT_EQ(distinct.size(), 52u);
    EXPECT_EQ(d[0], "2C");
    EXPECT_EQ(d[8], "TC");
    EXPECT_EQ(d[12], "AC");
    EXPECT_EQ(d[13], "2D");
    EXPECT_EQ(d[51], "AS");
}

TEST(CardDeck, NewDeckFromAComposition) {
    Deck d = CardDeck::newDeck({{"x", 2}, {7, 1}, {"never", 0}, {{{"k", 1}}, 1}});
    EXPECT_EQ(d, (Deck{"x", "x", 7, {{"k", 1}}}));
    EXPECT_TRUE(CardDeck::newDeck(std::vector<qd::carddeck::DeckEntry>{}).empty());
}

TEST(CardDeck, ShowWritesEachCardAndABlankThenTwoLineEnds) {
    std::ostringstream out;
    CardDeck::show(Deck{"2C", "AS", 3, 2.5}, out);
    EXPECT_EQ(out.str(), "2C AS 3 2.5 \n\n");
    std::ostringstream empty;
    CardDeck::show(Deck{}, empty);
    EXPECT_EQ(empty.str(), "\n\n");
}

TEST(CardDeck, RiffleInterleavesTheHalves) {
    EXPECT_EQ(asInts(CardDeck::riffle(numbered(6))), (std::vector<int>{0, 3, 1, 4, 2, 5}));
    // An odd deck: the first half is the larger; its last card ends the new deck.
    EXPECT_EQ(asInts(CardDeck::riffle(numbered(7))), (std::vector<int>{0, 4, 1, 5, 2, 6, 3}));
    EXPECT_EQ(asInts(CardDeck::riffle(numbered(1))), std::vector<int>{0});
    EXPECT_TRUE(CardDeck::riffle(Deck{}).empty());

    Deck full = CardDeck::newDeck();
    Deck r = CardDeck::riffle(full);
    ASSERT_EQ(r.size(), 52u);
    for (std::size_t i = 0; i < 26; ++i) {
        EXPECT_EQ(r[2 * i], full[i]);
        EXPECT_EQ(r[2 * i + 1], full[26 + i]);
    }
}

// Below ten cards the packet size drawn is always 1, which moves two cards
// (one when a single card is left): the result does not depend on the generator.
TEST(CardDeck, OverhandOfSmallDecks) {
    const struct {
        int n;
        std::vector<int> expected;
    } cases[] = {
        {0, {}}, {1, {0}}, {2, {0, 1}}, {3, {1, 2, 0}}, {4, {2, 3, 0, 1}}, {5, {3, 4, 1, 2, 0}},
    };
    engine::codec::Random random(7);
    for (const auto& c : cases) {
        Deck d = numbered(c.n);
        EXPECT_EQ(asInts(CardDeck::overhand(d, random)), c.expected) << c.n;
        EXPECT_TRUE(d.empty()) << c.n;
    }
}

// The new deck is the old one's packets from the bottom up: reading the runs
// of consecutive cards gives packets of 2 to n / 5 + 1 cards (a last packet
// may be smaller), and the same seed gives the same deck.
TEST(CardDeck, OverhandMovesPacketsFromTheBottom) {
    for (std::uint64_t seed : {1u, 2u, 3u, 99u}) {
        engine::codec::Random random(seed), again(seed);
        Deck d = numbered(52);
        Deck shuffled = CardDeck::overhand(d, random);
        EXPECT_TRUE(d.empty());
        ASSERT_TRUE(isPermutationOf(shuffled, 52));
        Deck d2 = numbered(52);
        EXPECT_EQ(CardDeck::overhand(d2, again), shuffled);

        auto v = asInts(shuffled);
        std::vector<std::vector<int>> packets;
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (i == 0 || v[i] != v[i - 1] + 1) packets.emplace_back();
            packets.back().push_back(v[i]);
        }
        EXPECT_EQ(packets.front().back(), 51);
        EXPECT_EQ(packets.back().front(), 0);
        for (std::size_t p = 0; p < packets.size(); ++p) {
            EXPECT_LE(packets[p].size(), 11u) << seed;
            if (p + 1 < packets.size()) {
                EXPECT_GE(packets[p].size(), 2u) << seed;
            }
            if (p > 0) {
                EXPECT_EQ(packets[p].back() + 1, packets[p - 1].front()) << seed;
            }
        }
    }
}

TEST(CardDeck, FisherShuffleInPlace) {
    engine::codec::Random random(42), again(42);
    Deck d = numbered(52);
    Deck& same = CardDeck::fisherShuffle(d, random);
    EXPECT_EQ(&same, &d);
    EXPECT_TRUE(isPermutationOf(d, 52));
    EXPECT_NE(d, numbered(52));
    Deck d2 = numbered(52);
    EXPECT_EQ(CardDeck::fisherShuffle(d2, again), d);

    Deck one{"AS"};
    EXPECT_EQ(CardDeck::fisherShuffle(one, random), Deck{"AS"});
    Deck none;
    EXPECT_TRUE(CardDeck::fisherShuffle(none, random).empty());
}

TEST(CardDeck, LoadingSeedsTheSharedGeneratorWithTheWallClockSeconds) {
    engine::host::TestHost host;
    host.setWallClock(1797940800250.0);
    CardDeck module;
    Deck shuffled = numbered(20);
    CardDeck::fisherShuffle(shuffled);
    engine::codec::Random expected(1797940800);
    Deck reference = numbered(20);
    CardDeck::fisherShuffle(reference, expected);
    EXPECT_EQ(shuffled, reference);
}

}  // namespace
