#pragma once
// A card deck and three shuffles.
//
// A card is a text of two characters, the rank ("2" to "9", "T", "J", "Q",
// "K", "A") and the suit ("C", "D", "H", "S"). A deck built from a
// composition holds whatever values it names. Positions below are those of
// the deck from its first card (the top) to its last.
//
// Shuffles draw from the generator they are given, by default the engine's
// shared one; loading the module (CardDeck's constructor) seeds that one with
// the wall clock in seconds.

#include <iosfwd>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/codec/random.h"

namespace qd::carddeck {

using Card = nlohmann::json;
using Deck = std::vector<Card>;

// One pair of a composition: the value is put into the deck count times.
struct DeckEntry {
    Card value;
    int count = 0;
};

class CardDeck {
public:
    // Seeds the engine's shared generator with the wall clock in seconds.
    CardDeck();

    // Without a composition: the 52 cards suit by suit ("C", "D", "H", "S"),
    // each suit from "2" up to "A" ("2C" first, "AS" last). With one: each
    // pair's value count times, the pairs in order.
    static Deck newDeck();
    static Deck newDeck(const std::vector<DeckEntry>& composition);

    // Writes each card followed by a blank, then two line ends.
    static void show(const Deck& deck, std::ostream& out);
    static void show(const Deck& deck);  // to the standard output

    // A perfect interleave: the first half (the larger one for an odd count)
    // and the second half card by card, first half first. The last card of
    // an odd deck has no partner and ends the new deck.
    static Deck riffle(const Deck& deck);

    // Packets from the bottom of the deck moved in turn to the bottom of a
    // new deck, each keeping its order; the packet size is drawn up to a fifth
    // of the deck (at least 1). The given deck is empty afterwards.
    static Deck overhand(Deck& deck, engine::codec::Random& random = engine::codec::sharedRandom());

    // Fisher-Yates, in place; returns the same deck.
    static Deck& fisherShuffle(Deck& deck, engine::codec::Random& random = engine::codec::sharedRandom());
};

}  // namespace qd::carddeck
