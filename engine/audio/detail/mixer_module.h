// The media framework as a loadable module (private to the engine's desktop
// audio). QtMultimedia and the forty-odd libraries under it are loaded with
// the first sound played, not at start-up. The module and the engine meet only
// through this interface of standard types; the module links nothing of the
// engine, so what it needs of it comes in as hooks.
#pragma once

#include <string>

#include "engine/audio/audio.h"

namespace engine::audio::mixer {

struct Hooks {
    void (*log)(const std::string& line);
    void (*finished)(PlayId play);  // the play ran to its end or failed
};

class Mixer {
public:
    virtual ~Mixer() = default;
    virtual bool hasOutputDevice() = 0;
    // path: an existing wav (short effects) or mp3 file; loops < 0 repeats
    // until stopped; volume 0-1.
    // Unknown or ended plays are ignored by stop and setVolume.
    virtual void start(PlayId play, const std::string& path, int loops, double volume) = 0;
    virtual void stop(PlayId play) = 0;
    virtual void setVolume(PlayId play, double volume) = 0;
    virtual void stopAll() = 0;
};

inline constexpr const char* kEntryPoint = "brevola_audio_mixer";
using EntryPoint = Mixer* (*)(Hooks hooks);

}  // namespace engine::audio::mixer
