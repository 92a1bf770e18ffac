// The desktop mixer. The playing itself is done by the media-framework module
// (mixer_module.h), loaded with the first sound played. Without an audio
// output device, or without the module, every play is silent: a play with an
// end finishes on the next timer tick, an endless one holds its channel until
// stopped.
#include <map>

#include "engine/audio/audio.h"
#include "engine/audio/detail/mixer_module.h"
#include "engine/core/detail/modules.h"
#include "engine/core/errors.h"
#include "engine/time/timers.h"

namespace engine::audio {
namespace {

void logLine(const std::string& line) { log(line); }

mixer::Mixer* loadMixer() {
    auto entry = reinterpret_cast<mixer::EntryPoint>(modules::resolve("brevola_audio", mixer::kEntryPoint));
    return entry ? entry(mixer::Hooks{&logLine, &playFinished}) : nullptr;
}

mixer::Mixer* theMixer() {
    static mixer::Mixer* const loaded = loadMixer();
    return loaded;
}

class DesktopAudio : public AudioBackend {
public:
    explicit DesktopAudio(DesktopAudioOptions options) : options_(std::move(options)) {}
    ~DesktopAudio() override {
        if (mixer_) mixer_->stopAll();
    }

    bool load(SoundId sound, const std::string& absPath) override {
        paths_[sound] = absPath;
        return true;
    }
    void unload(SoundId sound) override { paths_.erase(sound); }

    void start(PlayId play, int channel, SoundId sound, int loops, double volume) override {
        (void)channel;
        auto it = paths_.find(sound);
        if (it == paths_.end()) return;
        if (!hasDevice()) {
            if (loops >= 0) time::after(0, [play] { playFinished(play); });
            return;
        }
        mixer_->start(play, it->second, loops, volume);
    }

    void stop(PlayId play) override {
        if (mixer_) mixer_->stop(play);
    }

    void setVolume(PlayId play, double volume) override {
        if (mixer_) mixer_->setVolume(play, volume);
    }

    void setSessionMixMode(const std::string& mode) override {
        // The desktop has no audio session: the mode is only kept by the front.
        log("audio session mix mode: " + mode + " (no audio session on the desktop)");
    }

private:
    // Asked once, at the first play; loads the module unless a test says there is no device.
    bool hasDevice() {
        if (!checked_) {
            checked_ = true;
            const bool wanted = !options_.hasOutputDevice || options_.hasOutputDevice();
            if (wanted) mixer_ = theMixer();
            device_ = mixer_ && (options_.hasOutputDevice || mixer_->hasOutputDevice());
            if (!device_) log("no audio output device: sounds play silently");
        }
        return device_;
    }

    DesktopAudioOptions options_;
    std::map<SoundId, std::string> paths_;
    mixer::Mixer* mixer_ = nullptr;
    bool checked_ = false;
    bool device_ = false;
};

}  // namespace

std::unique_ptr<AudioBackend> makeDesktopBackend(DesktopAudioOptions options) {
    return std::make_unique<DesktopAudio>(std::move(options));
}

}  // namespace engine::audio
