#pragma once
// The sound player: registered sounds, effects, background sound and volumes.
//
// Effects play once on the first free channel from 2 upwards; the background
// sound loops on the first free channel from 1 upwards, so channel 1 is the
// music channel whenever it is free. The user's two switches (effects and
// music, 0..1) persist as the properties "sndVol" and "sndVolMusic".

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/audio/audio.h"

namespace qd {

class App;

// A registered sound: the loaded sound, its optional fixed volume, and the
// channel it holds while it plays as the background sound (0 = none).
struct SoundEntry {
    engine::audio::SoundId au = 0;
    std::optional<double> vol;
    int channel = 0;

    // Loads a sound file (resource-relative); au stays 0 when it is missing.
    static std::shared_ptr<SoundEntry> load(const std::string& file, std::optional<double> vol = std::nullopt);
    // {"au": sound id or file name, "vol": number}; nullptr for anything else.
    static std::shared_ptr<SoundEntry> fromJson(const nlohmann::json& v);
    nlohmann::json toJson() const;
};

using SoundRef = std::shared_ptr<SoundEntry>;

// The app's sound table: named entries and the framework's own sounds (`sys`,
// absent or a table by name: "panelOpen", "panelClose").
struct SoundTable {
    std::map<std::string, SoundRef> entries;
    std::optional<std::map<std::string, SoundRef>> sys;
};

// One entry of a volume plan: channel i's volume, and whether it is music.
struct VolumeLevel {
    double v = 1;
    std::optional<bool> bk;
};

// Entry i of `channels` is channel i+1's level.
struct VolumeLevels {
    std::optional<double> master;
    std::vector<VolumeLevel> channels;
    // {"master": 0.8, "levels": [{"v": 0.5, "bk": true}, {"v": 0.7}]}
    static VolumeLevels fromJson(const nlohmann::json& v);
};

class AppAudio {
public:
    explicit AppAudio(App& app) : app_(&app) {}

    void setApp(App& app) { app_ = &app; }
    // Keeps the table; reads "sndVol" and "sndVolMusic" (1 when absent); applies the plan.
    void registerSounds(SoundTable table);
    // Sets both volumes; persist stores them as properties. With a plan it is
    // applied, without one channel 1 takes the music volume.
    void setSoundVolume(double effects, double music, bool persist);
    // Keeps the plan; the next registerSounds or setSoundVolume applies it.
    void setVolumeLevels(std::optional<VolumeLevels> plan);
    void adjustVolumeLevels();

    // Nothing for a missing entry (nullptr) or with effects off.
    void playSound(const SoundRef& entry);
    // The registered entry of that name, played as an effect.
    void playSound(const std::string& name) { playSound(sound(name)); }
    // Loops without end on the first free channel from 1; nothing with music off.
    void playBackgroundSound(const SoundRef& entry);
    void stopBackgroundSound();
    // Plays once on that channel at its current volume, while either switch is on.
    void playSoundChannel(const SoundRef& entry, int channel);

    double getVolume() const { return volPlay_; }
    double getVolumeBk() const { return volMusic_; }

    // Lookups in the registered table; nullptr when absent.
    SoundRef sound(const std::string& name) const;
    bool hasSys() const { return snd_ && snd_->sys.has_value(); }
    SoundRef sysSound(const std::string& name) const;
    // Plays a framework sound ("panelOpen", ...) when the table has `sys`.
    void playSys(const std::string& name);

    const std::optional<SoundTable>& snd() const { return snd_; }
    const SoundRef& bksnd() const { return bksnd_; }
    const std::optional<VolumeLevels>& volLevels() const { return volLevels_; }

private:
    App* app_;
    std::optional<SoundTable> snd_;
    double volPlay_ = 1;
    double volMusic_ = 1;
    std::optional<VolumeLevels> volLevels_;
    SoundRef bksnd_;
};

}  // namespace qd
