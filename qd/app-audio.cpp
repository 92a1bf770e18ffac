/*
 * Plays effects and looping background sounds on the engine's numbered channels and keeps the
 * volumes they use. registerSounds stores the table and reads the two saved volumes; playSound and
 * playBackgroundSound then pick a free channel, set its volume and start the sound, or do nothing
 * when no channel is free. A volume plan, if one is set, reaches the engine through
 * adjustVolumeLevels. The background sound is noted in bksnd_ and in its entry's `channel`, and
 * stopBackgroundSound clears both together.
 */
#include "qd/app-audio.h"
#include "qd/globalprops.h"

#include <algorithm>
#include <cstdlib>

#include "qd/app.h"
#include "qd/util/values.h"

namespace qd {

namespace {

// A stored volume: a number (or numeric text) clamped to 0..1; 1 when absent.
double storedVolume(const Value& v) {
    double out = 1;
    if (v.is_number()) {
        out = v.get<double>();
    } else if (v.is_string()) {
        const std::string& s = v.get_ref<const std::string&>();
        char* end = nullptr;
        double parsed = std::strtod(s.c_str(), &end);
        // The whole text must be a number: "0.5" gives 0.5, while "0.5x" keeps the default 1.
        // Empty text needs its own test, because strtod stops at the terminator there too and
        // would turn it into 0.
        if (!s.empty() && end && *end == '\0') out = parsed;
    }
    return std::clamp(out, 0.0, 1.0);
}

}  // namespace

// ---- records ----------------------------------------------------------------

SoundRef SoundEntry::load(const std::string& file, std::optional<double> vol) {
    auto e = std::make_shared<SoundEntry>();
    e->au = engine::audio::loadSound(file);
    e->vol = vol;
    return e;
}

SoundRef SoundEntry::fromJson(const nlohmann::json& v) {
    if (!v.is_object()) return nullptr;
    auto e = std::make_shared<SoundEntry>();
    if (auto it = v.find("au"); it != v.end()) {
        // An integer is taken as the id of a sound that is already loaded; a text is a file name
        // and is loaded here.
        if (it->is_number_unsigned() || it->is_number_integer()) e->au = it->get<engine::audio::SoundId>();
        else if (it->is_string()) e->au = engine::audio::loadSound(it->get<std::string>());
    }
    if (auto it = v.find("vol"); it != v.end() && it->is_number()) e->vol = it->get<double>();
    if (auto it = v.find("channel"); it != v.end() && it->is_number()) {
        if (auto channel = qd::values::toInteger<int>(*it)) e->channel = *channel;
    }
    return e;
}

// Writes the sound's id, not its file name. An unset `vol` and a channel of 0 are left out, and
// fromJson reads their absence back as the same values.
nlohmann::json SoundEntry::toJson() const {
    nlohmann::json j = {{"au", au}};
    if (vol) j["vol"] = *vol;
    if (channel) j["channel"] = channel;
    return j;
}

VolumeLevels VolumeLevels::fromJson(const nlohmann::json& v) {
    VolumeLevels plan;
    const nlohmann::json* list = &v;
    // Two forms are accepted: a bare array of levels, or an object with "master" and "levels". An
    // object without "levels" gives a plan with no channels.
    if (v.is_object()) {
        if (auto it = v.find("master"); it != v.end() && it->is_number()) plan.master = it->get<double>();
        auto it = v.find("levels");
        list = it != v.end() ? &*it : nullptr;
    }
    if (list && list->is_array()) {
        for (const auto& e : *list) {
            // An entry that is not an object still adds a default level, since the position
            // decides the channel: [null, {"v": 0.5}] gives channel 1 volume 1 and channel 2
            // volume 0.5.
            VolumeLevel level;
            if (e.is_object()) {
                level.v = e.value("v", 1.0);
                if (auto b = e.find("bk"); b != e.end() && b->is_boolean()) level.bk = b->get<bool>();
            }
            plan.channels.push_back(level);
        }
    }
    return plan;
}

// ---- volumes ------------------------------------------------------------------

void AppAudio::registerSounds(SoundTable table) {
    snd_ = std::move(table);
    volPlay_ = storedVolume(app_->getProp("sndVol"));
    volMusic_ = storedVolume(app_->getProp("sndVolMusic"));
    // Must follow the two reads above, because the plan's levels are silenced according to
    // volPlay_ and volMusic_.
    adjustVolumeLevels();
}

void AppAudio::setSoundVolume(double effects, double music, bool persist) {
    volPlay_ = std::clamp(effects, 0.0, 1.0);
    volMusic_ = std::clamp(music, 0.0, 1.0);
    // Both switches in one write: a write that fails half way would leave one without the other.
    if (persist) qd::setProperties({{"sndVol", volPlay_}, {"sndVolMusic", volMusic_}});
    if (volLevels_) adjustVolumeLevels();
    else engine::audio::setVolume(1, volMusic_);
}

void AppAudio::setVolumeLevels(std::optional<VolumeLevels> plan) { volLevels_ = std::move(plan); }

void AppAudio::adjustVolumeLevels() {
    if (!volLevels_) return;
    if (volLevels_->master) engine::audio::setMasterVolume(*volLevels_->master);
    int channel = 1;
    for (const auto& level : volLevels_->channels) {
        double v = level.v;
        // A music entry follows the music switch; an entry without `bk` follows
        // the effects switch; `bk` false keeps its volume whatever the switches say.
        if (level.bk == true && volMusic_ == 0) v = 0;
        // `!level.bk` asks whether the optional is empty, not whether it holds false. Writing
        // `level.bk != true` instead would also silence the entries with `bk` false.
        if (!level.bk && volPlay_ == 0) v = 0;
        engine::audio::setVolume(channel++, v);
    }
}

// ---- playing ------------------------------------------------------------------

void AppAudio::playSound(const SoundRef& entry) {
    if (!entry || volPlay_ <= 0) return;
    // An entry's own volume is used as it is; the switch only decides whether it plays.
    double v = entry->vol.value_or(volPlay_);
    // Searching from 2 leaves channel 1 to the music.
    int channel = engine::audio::findFreeChannel(2);
    if (channel == 0) return;
    // Set before play, or the sound would start at the volume the channel's last user left behind.
    engine::audio::setVolume(channel, v);
    engine::audio::play(entry->au, {.channel = channel});
}

void AppAudio::playBackgroundSound(const SoundRef& entry) {
    if (!entry || volMusic_ <= 0) return;
    double v = entry->vol.value_or(volMusic_);
    int channel = engine::audio::findFreeChannel(1);
    if (channel == 0) return;
    entry->channel = channel;
    bksnd_ = entry;
    engine::audio::setVolume(channel, v);
    engine::audio::play(entry->au, {.channel = channel, .loops = -1});
}

void AppAudio::stopBackgroundSound() {
    if (!bksnd_) return;
    if (bksnd_->channel) engine::audio::stop(bksnd_->channel);
    // The entry can live on in the sound table, so its channel is cleared before the reference is
    // dropped; otherwise it would still claim a channel that other sounds may take.
    bksnd_->channel = 0;
    bksnd_.reset();
}

void AppAudio::playSoundChannel(const SoundRef& entry, int channel) {
    if (!entry || (volPlay_ <= 0 && volMusic_ <= 0)) return;
    // The engine takes the first free channel at or above the one asked for;
    // a busy channel is stopped first so that the sound plays on it.
    if (engine::audio::isChannelActive(channel)) {
        // Stopping the background sound this way also clears bksnd_. If it stayed set, a later
        // stopBackgroundSound would cut off the sound started below.
        if (bksnd_ && bksnd_->channel == channel) stopBackgroundSound();
        else engine::audio::stop(channel);
    }
    engine::audio::play(entry->au, {.channel = channel});
}

// ---- lookups ------------------------------------------------------------------

SoundRef AppAudio::sound(const std::string& name) const {
    if (!snd_) return nullptr;
    auto it = snd_->entries.find(name);
    return it == snd_->entries.end() ? nullptr : it->second;
}

SoundRef AppAudio::sysSound(const std::string& name) const {
    // hasSys covers both optionals that the following lines dereference.
    if (!hasSys()) return nullptr;
    auto it = snd_->sys->find(name);
    return it == snd_->sys->end() ? nullptr : it->second;
}

void AppAudio::playSys(const std::string& name) {
    // Goes through playSound, so the effects switch applies and an unknown name is ignored as a
    // null entry.
    if (hasSys()) playSound(sysSound(name));
}

}  // namespace qd
