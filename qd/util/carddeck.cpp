#include "qd/util/carddeck.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <utility>

#include "engine/time/clock.h"
#include "qd/util/values.h"

namespace qd::carddeck {

CardDeck::CardDeck() { engine::codec::seed(static_cast<std::uint64_t>(std::floor(engine::time::wallSeconds()))); }

Deck CardDeck::newDeck() {
    static constexpr const char* kSuits = "CDHS";
    static constexpr const char* kRanks = "23456789TJQKA";
    Deck deck;
    deck.reserve(52);
    for (const char* s = kSuits; *s; ++s) {
        for (const char* r = kRanks; *r; ++r) deck.emplace_back(std::string{*r, *s});
    }
    return deck;
}

Deck CardDeck::newDeck(const std::vector<DeckEntry>& composition) {
    Deck deck;
    for (const auto& entry : composition) {
        for (int i = 0; i < entry.count; ++i) deck.push_back(entry.value);
    }
    return deck;
}

void CardDeck::show(const Deck& deck, std::ostream& out) {
    for (const auto& card : deck) out << values::toText(card) << ' ';
    out << "\n\n";
}

void CardDeck::show(const Deck& deck) { show(deck, std::cout); }

Deck CardDeck::riffle(const Deck& deck) {
    const std::size_t n = deck.size();
    const std::size_t half = (n + 1) / 2;
    Deck out;
    out.reserve(n);
    for (std::size_t i = 0; half + i < n; ++i) {
        out.push_back(deck[i]);
        out.push_back(deck[half + i]);
    }
    if (n % 2 == 1) out.push_back(deck[half - 1]);  // kept rather than lost
    return out;
}

Deck CardDeck::overhand(Deck& deck, engine::codec::Random& random) {
    // A deck of fewer than five cards has no fifth to draw from: packets of 1.
    const auto bound = static_cast<std::int64_t>(std::max<std::size_t>(1, deck.size() / 5));
    Deck out;
    out.reserve(deck.size());
    while (!deck.empty()) {
        const auto m = static_cast<std::int64_t>(deck.size());
        // Uniform in 1..bound and drawn again above m is uniform in 1..min(bound, m).
        const std::int64_t k = random.integer(1, std::min(bound, m));
        // The cards at positions m - k to m: k + 1 cards, or all of them when k is m.
        const auto take = static_cast<std::size_t>(k == m ? m : k + 1);
        const auto from = deck.end() - static_cast<std::ptrdiff_t>(take);
        out.insert(out.end(), std::make_move_iterator(from), std::make_move_iterator(deck.end()));
        deck.erase(from, deck.end());
    }
    return out;
}

Deck& CardDeck::fisherShuffle(Deck& deck, engine::codec::Random& random) {
    for (auto i = static_cast<std::int64_t>(deck.size()); i >= 1; --i) {
        const std::int64_t j = random.integer(1, i);
        if (j != i) std::swap(deck[static_cast<std::size_t>(i - 1)], deck[static_cast<std::size_t>(j - 1)]);
    }
    return deck;
}

}  // namespace qd::carddeck
