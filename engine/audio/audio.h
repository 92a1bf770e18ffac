#pragma once
// Sounds and the mixer's channels.
//
// A sound is loaded once from a file (wav or mp3; a path relative to the
// resource folder, or absolute) and played on one of kChannels channels,
// numbered 1..kChannels. A play takes the first free channel at or above the
// channel it asks for, so channel 1 stays free for music while effects start
// from 2. A channel is busy from its play until the sound ends or is stopped.
//
// Each channel has a volume (0..1, 1 at start) that stays when its sound ends;
// the master volume (0..1) scales every channel. The completion listener of a
// play runs once: completed = true when the sound played out, false when it
// was stopped. Listeners run through engine::guard.
//
// The desktop plays wav files through QSoundEffect and mp3 through
// QMediaPlayer. Without an audio output device it says so once in the engine
// log and plays silently: a play with an end completes on the next timer
// tick, an endless one holds its channel until stopped.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine::audio {

constexpr int kChannels = 32;

using SoundId = std::uint64_t;  // 0: no sound

struct CompletionEvent {
    int channel = 0;
    SoundId sound = 0;
    bool completed = false;  // false: stopped before its end
};
using CompletionListener = std::function<void(const CompletionEvent&)>;

struct PlayOptions {
    int channel = 1;  // the lowest channel the play may take
    int loops = 0;    // repeats after the first play; -1: without end
    CompletionListener onComplete;
};

// Loads a sound; 0 when the file is missing or not a wav or mp3.
SoundId loadSound(const std::string& path);
void unloadSound(SoundId sound);  // stops the channels playing it
// The file a sound was loaded from (absolute), "" for an unknown id.
std::string soundPath(SoundId sound);

// Plays a sound; returns the channel it took, 0 when no channel at or above
// options.channel is free or the sound is unknown.
int play(SoundId sound, PlayOptions options = {});
// The first free channel at or above `from`, 0 when none.
int findFreeChannel(int from = 1);
bool isChannelActive(int channel);
// The sound on a channel, 0 when it is free.
SoundId channelSound(int channel);

void stop(int channel);
void stopAll();

// Channel volume (0..1, clamped); an unknown channel is ignored / reads 0.
void setVolume(int channel, double volume);
double volume(int channel);
void setMasterVolume(double volume);
double masterVolume();

// The audio session's mix mode, e.g. "ambient" (mix with other apps' sound),
// where the platform has such a session; "" until set.
void setSessionMixMode(const std::string& mode);
std::string sessionMixMode();

// --- Backends -------------------------------------------------------------------

using PlayId = std::uint64_t;

// The platform's mixer. The front (this header's functions) keeps the channel
// table; a backend only starts and stops plays. It reports a play that ran to
// its end (all loops) through audio::playFinished.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    // absPath is an existing wav or mp3 file.
    virtual bool load(SoundId sound, const std::string& absPath) = 0;
    virtual void unload(SoundId sound) = 0;
    // volume is the effective one: channel volume x master volume.
    virtual void start(PlayId play, int channel, SoundId sound, int loops, double volume) = 0;
    virtual void stop(PlayId play) = 0;
    virtual void setVolume(PlayId play, double volume) = 0;
    virtual void setSessionMixMode(const std::string& mode) = 0;
};

// Backend side: the play ran to its end. Unknown or stopped plays are ignored.
void playFinished(PlayId play);

// The test host's fake: records every play and lets a test finish it.
class FakeAudio : public AudioBackend {
public:
    struct Play {
        PlayId id = 0;
        std::string file;  // absolute path
        int channel = 0;
        int loops = 0;
        double volume = 0;  // effective volume, updated by later volume changes
        bool active = true;
    };
    bool load(SoundId sound, const std::string& absPath) override;
    void unload(SoundId sound) override;
    void start(PlayId play, int channel, SoundId sound, int loops, double volume) override;
    void stop(PlayId play) override;
    void setVolume(PlayId play, double volume) override;
    void setSessionMixMode(const std::string& mode) override { mixMode = mode; }

    // Ends the sound on a channel as if it had played out; false when the channel is free.
    bool finish(int channel);
    // Every play so far, in order.
    const std::vector<Play>& plays() const { return plays_; }
    // The active play on a channel, nullptr when none.
    const Play* playing(int channel) const;
    std::string mixMode;

private:
    std::vector<Play> plays_;
    std::vector<std::pair<SoundId, std::string>> sounds_;
};

// Options of the desktop backend (tests inject "no device").
struct DesktopAudioOptions {
    // Whether an audio output exists; empty: ask the system.
    std::function<bool()> hasOutputDevice;
};
std::unique_ptr<AudioBackend> makeDesktopBackend(DesktopAudioOptions options = {});

// Installs the desktop backend or, with test, a fresh fake; drops all sounds and
// channels as resetBackend does.
void installBackend(bool test);
// Stops everything (without calling completion listeners), forgets sounds and
// volumes, and installs a fresh backend of the same kind.
void resetBackend();
// Installs a given backend (after a reset of the front).
void setBackend(std::unique_ptr<AudioBackend> backend);
// The installed fake, or nullptr.
FakeAudio* fake();

}  // namespace engine::audio
