/*
 * Keeps the table of loaded sounds and numbered channels in one static state object and passes the
 * actual loading, starting and stopping to a replaceable backend. A sound must be loaded before it
 * can be played; each play then gets its own id, which ties the channel entry to the backend's
 * play. A play leaves its channel through stop or through playFinished, which the backend calls,
 * and both empty the entry before the listener runs. The second half is a fake backend that
 * records plays in memory, followed by the functions that swap backends.
 */
#include "engine/audio/audio.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>

#include "engine/core/errors.h"
#include "engine/storage/files.h"

namespace engine::audio {
namespace {

struct Channel {
    PlayId play = 0;  // 0: free
    SoundId sound = 0;
    CompletionListener onComplete;
    // Belongs to the channel, not the play: release leaves it alone, so the next play here starts
    // at the same volume.
    double volume = 1;
};

struct State {
    std::unique_ptr<AudioBackend> backend;
    bool test = true;
    std::map<SoundId, std::string> sounds;
    std::array<Channel, kChannels + 1> channels;  // [0] unused
    double master = 1;
    std::string mixMode;
    SoundId nextSound = 1;
    PlayId nextPlay = 1;
};

State& state() {
    static State s;
    return s;
}

AudioBackend& backend() {
    auto& s = state();
    // Created on first use, so calls made before any installBackend get the fake, test being true
    // by default.
    if (!s.backend) s.backend = s.test ? std::make_unique<FakeAudio>() : makeDesktopBackend();
    return *s.backend;
}

bool validChannel(int channel) { return channel >= 1 && channel <= kChannels; }
double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

std::string lowerExtension(const std::string& path) {
    auto dot = path.find_last_of('.');
    auto slash = path.find_last_of('/');
    // A dot before the last slash belongs to a directory name: "/a.b/song" gives "", while
    // "/a/Song.MP3" gives "mp3".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot + 1);
    // The cast to unsigned char is needed because tolower is undefined for negative char values.
    for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// Frees a channel and returns what its listener needs.
CompletionEvent release(int channel, bool completed, CompletionListener& listener) {
    auto& ch = state().channels[channel];
    CompletionEvent ev{channel, ch.sound, completed};
    // The listener is moved out to the caller, so it outlives the entry and can run after the
    // channel is free again.
    listener = std::move(ch.onComplete);
    ch.onComplete = nullptr;
    ch.play = 0;
    ch.sound = 0;
    return ev;
}

void notify(const CompletionEvent& ev, const CompletionListener& listener) {
    if (listener) guard("sound completion listener", [&] { listener(ev); });
}

void clearFront() {
    auto& s = state();
    for (auto& ch : s.channels) {
        // Tests s.backend directly instead of calling backend(), which would create one only to
        // clear it.
        if (ch.play && s.backend) s.backend->stop(ch.play);
        // Drops the listener uncalled and puts the volume back to 1. The id counters are not
        // reset, so a late report for an old play cannot match a new one.
        ch = Channel{};
    }
    if (s.backend) {
        for (auto& [id, path] : s.sounds) s.backend->unload(id);
    }
    s.sounds.clear();
    s.master = 1;
    s.mixMode.clear();
}

}  // namespace

SoundId loadSound(const std::string& path) {
    if (path.empty()) return 0;
    std::string abs = path;
    if (path.front() != '/') {
        auto resolved = storage::pathFor(path, storage::Folder::Resource);
        if (!resolved) {
            log("sound not found: " + path);
            return 0;
        }
        abs = *resolved;
    }
    if (!storage::isFile(abs)) {
        log("sound not found: " + path);
        return 0;
    }
    auto ext = lowerExtension(abs);
    if (ext != "wav" && ext != "mp3") {
        log("sound format not supported (wav or mp3): " + path);
        return 0;
    }
    auto& s = state();
    SoundId id = s.nextSound++;
    // The id is already used up here, so a failed load leaves a gap in the numbering; the sound is
    // entered in the table only after the backend accepts it.
    if (!backend().load(id, abs)) {
        log("sound could not be loaded: " + path);
        return 0;
    }
    s.sounds[id] = abs;
    return id;
}

void unloadSound(SoundId sound) {
    auto& s = state();
    if (!s.sounds.count(sound)) return;
    for (int c = 1; c <= kChannels; ++c) {
        if (s.channels[c].sound == sound) stop(c);
    }
    backend().unload(sound);
    s.sounds.erase(sound);
}

std::string soundPath(SoundId sound) {
    auto& s = state();
    auto it = s.sounds.find(sound);
    return it == s.sounds.end() ? std::string() : it->second;
}

int findFreeChannel(int from) {
    auto& s = state();
    // A start below 1 is raised to 1, since entry 0 is no channel; a start above kChannels skips
    // the loop and gives 0.
    for (int c = std::max(from, 1); c <= kChannels; ++c) {
        if (!s.channels[c].play) return c;
    }
    return 0;
}

int play(SoundId sound, PlayOptions options) {
    auto& s = state();
    if (!s.sounds.count(sound)) return 0;
    int channel = findFreeChannel(options.channel);
    if (!channel) {
        log("no free sound channel from " + std::to_string(options.channel));
        return 0;
    }
    auto& ch = s.channels[channel];
    ch.play = s.nextPlay++;
    ch.sound = sound;
    ch.onComplete = std::move(options.onComplete);
    // Every negative count becomes -1, the one value the backend gets for endless.
    int loops = options.loops < 0 ? -1 : options.loops;
    backend().start(ch.play, channel, sound, loops, ch.volume * s.master);
    return channel;
}

void playFinished(PlayId play) {
    auto& s = state();
    for (int c = 1; c <= kChannels; ++c) {
        if (s.channels[c].play == play) {
            CompletionListener listener;
            auto ev = release(c, true, listener);
            notify(ev, listener);
            return;
        }
    }
}

bool isChannelActive(int channel) { return validChannel(channel) && state().channels[channel].play != 0; }

SoundId channelSound(int channel) { return validChannel(channel) ? state().channels[channel].sound : 0; }

void stop(int channel) {
    if (!isChannelActive(channel)) return;
    PlayId play = state().channels[channel].play;
    CompletionListener listener;
    // The channel is released before the backend stops, so a playFinished for this id arriving
    // during the stop finds no match and the listener runs once. The listener comes last and may
    // start a new sound on this channel.
    auto ev = release(channel, false, listener);
    backend().stop(play);
    notify(ev, listener);
}

void stopAll() {
    for (int c = 1; c <= kChannels; ++c) stop(c);
}

void setVolume(int channel, double v) {
    if (!validChannel(channel)) return;
    auto& s = state();
    auto& ch = s.channels[channel];
    ch.volume = clamp01(v);
    // The volume is stored even on a free channel and then applies to its next play.
    if (ch.play) backend().setVolume(ch.play, ch.volume * s.master);
}

double volume(int channel) { return validChannel(channel) ? state().channels[channel].volume : 0.0; }

void setMasterVolume(double v) {
    auto& s = state();
    s.master = clamp01(v);
    for (int c = 1; c <= kChannels; ++c) {
        // Computed from the stored channel volume, so changes do not compound: a channel at 0.5
        // goes to 0.25 with master 0.5 and back to 0.5 with master 1.
        if (s.channels[c].play) backend().setVolume(s.channels[c].play, s.channels[c].volume * s.master);
    }
}

double masterVolume() { return state().master; }

void setSessionMixMode(const std::string& mode) {
    state().mixMode = mode;
    backend().setSessionMixMode(mode);
}

std::string sessionMixMode() { return state().mixMode; }

// --- Fake -------------------------------------------------------------------------

bool FakeAudio::load(SoundId sound, const std::string& absPath) {
    sounds_.emplace_back(sound, absPath);
    return true;
}

void FakeAudio::unload(SoundId sound) {
    std::erase_if(sounds_, [&](auto& p) { return p.first == sound; });
}

void FakeAudio::start(PlayId play, int channel, SoundId sound, int loops, double volume) {
    std::string file;
    for (auto& [id, path] : sounds_) {
        if (id == sound) file = path;
    }
    // The path is copied into the record, so it stays readable after the sound is unloaded.
    // Stopped plays remain in the list, only marked inactive.
    plays_.push_back({play, file, channel, loops, volume, true});
}

void FakeAudio::stop(PlayId play) {
    for (auto& p : plays_) {
        if (p.id == play) p.active = false;
    }
}

void FakeAudio::setVolume(PlayId play, double volume) {
    for (auto& p : plays_) {
        if (p.id == play) p.volume = volume;
    }
}

const FakeAudio::Play* FakeAudio::playing(int channel) const {
    for (auto& p : plays_) {
        // The pointer refers into plays_, so a later start may invalidate it.
        if (p.active && p.channel == channel) return &p;
    }
    return nullptr;
}

bool FakeAudio::finish(int channel) {
    for (auto& p : plays_) {
        if (p.active && p.channel == channel) {
            p.active = false;
            // Runs the completion listener, which may start another play and reallocate plays_; p
            // and the loop must not be used afterwards, hence the immediate return.
            playFinished(p.id);
            return true;
        }
    }
    return false;
}

// --- Installation ---------------------------------------------------------------

void installBackend(bool test) {
    auto& s = state();
    // Must come before the replacement, while the old backend can still be told to stop its plays
    // and unload its sounds.
    clearFront();
    s.test = test;
    s.backend = test ? std::unique_ptr<AudioBackend>(std::make_unique<FakeAudio>()) : makeDesktopBackend();
}

void resetBackend() { installBackend(state().test); }

void setBackend(std::unique_ptr<AudioBackend> b) {
    clearFront();
    // The test flag stays as it was, so a later resetBackend installs the kind that flag names,
    // not another copy of this backend.
    state().backend = std::move(b);
}

FakeAudio* fake() { return dynamic_cast<FakeAudio*>(&backend()); }

}  // namespace engine::audio
