#pragma once
// Files written off the event thread.
//
// A record that changes while the user works is written again after each
// change. Making its text, writing it, flushing it to disk and renaming it
// into place takes longer than an input may wait, so writeInBackground hands
// that work to the engine's writer thread. The work runs one piece at a time,
// in the order it was asked for; a write of a path that is still waiting when
// a newer write of the same path is asked for is dropped, since only the
// newest counts. The file is replaced as writeFileAtomic replaces it: a write
// that fails, or a program that dies during one, leaves the old file whole.
//
// With the test backend of storage each piece runs at once on the caller's
// thread, so that a test finds the file when the call returns;
// setWriterThread(true) runs them on the thread there too.

#include <functional>
#include <optional>
#include <string>

namespace engine::storage {

// Makes the file's bytes, on the writer's thread; nothing: no write. It may
// read only what it owns (a copy of the record), never state of the event
// thread.
using MakeBytes = std::function<std::optional<std::string>()>;

// Replaces the file at the full path `path` with the bytes `make` gives.
void writeInBackground(const std::string& path, MakeBytes make);

// Removes the file at `path` once the writes of it asked for before have run
// (one still waiting is dropped), and waits for that at most `timeoutMs`.
// False when the time ran out; the removal still comes in its turn, so no
// earlier write can bring the file back after it.
bool removeAfterWrites(const std::string& path, double timeoutMs = 2000);

// Waits until every piece asked for so far has run, at most `timeoutMs`;
// false when the time ran out. Readers of a file written this way call it
// first; storage's resetBackend calls it, so the hosts end no program while
// a write is still under way.
bool finishWrites(double timeoutMs = 5000);

// The writer's thread (true) or the caller's (false). installBackend sets it:
// the thread for the real backend, the caller's for the test backend.
void setWriterThread(bool on);

}  // namespace engine::storage
