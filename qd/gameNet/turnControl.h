#pragma once
// Turn control (module "qd.gameNet.turnControl"): which player holds the
// turn, the local player's hand-over, and the server's turn and game-over
// pushes. The server decides the order; the client records what each "turn"
// push says.

#include "qd/gameNet/gameList.h"

namespace qd::turnControl {

bool isCurrentPlayer(const GamePtr& game, const Value& player);
// The player record holding the turn, or nullptr (also while nobody does).
Value* getCurrentPlayer(const GamePtr& game);
// Sets the turn holder locally; nothing is sent.
void setCurrentPlayer(const GamePtr& game, const Value& player);
bool isMyTurn(const GamePtr& game);
// Hands the turn back with the key of the last "turn" push, then nobody
// holds the turn until the next push. Without a key nothing is sent or changed.
void myTurnComplete(const GamePtr& game);
// Applies a "turn" push {id, who, next, private}: the turn holder, the last
// player and the private data, then notifies "player-turn" {who, next}.
// The private data is replaced whole: a push without it leaves the game with
// none (a server may give the turn key to the holder alone). Returns whether
// the push was taken (false only for a push or game that is not a record).
bool newTurn(const GamePtr& game, const Value& data);
// Notifies "gameover" with an empty record.
void gameIsOver(const GamePtr& game, const Value& data);

}  // namespace qd::turnControl

namespace qd::game {
// Sends "gamespace" {operation "turn", id, playerTurn: the turn key} and sets
// `status`.`curplayerid` to 0; without a turn key nothing happens.
bool myTurnComplete(const GamePtr& game);
// Sends "gamespace" {operation "startgame", id}.
void startGame(const GamePtr& game);
// Sends "gamespace" {operation "removeplayers", id}; the server's
// "removeplayers" push empties the list.
void removeAllPlayers(const GamePtr& game);
}  // namespace qd::game
