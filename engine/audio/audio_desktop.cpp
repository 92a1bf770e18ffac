// The desktop mixer over QtMultimedia: QSoundEffect plays wav files,
// QMediaPlayer with a QAudioOutput plays mp3. Each play gets its own player
// object, which is deleted (later, outside its own signals) when the play ends.
// Without an audio output device every play is silent: a play with an end
// finishes on the next timer tick, an endless one holds its channel until stopped.

#include <QAudioDevice>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QSoundEffect>
#include <QUrl>

#include <map>

#include "engine/audio/audio.h"
#include "engine/core/errors.h"
#include "engine/time/timers.h"

namespace engine::audio {
namespace {

struct Voice {
    QSoundEffect* effect = nullptr;
    QMediaPlayer* player = nullptr;
    QAudioOutput* output = nullptr;
    bool started = false;

    void release() {
        if (effect) {
            QObject::disconnect(effect, nullptr, nullptr, nullptr);
            effect->stop();
            effect->deleteLater();
        }
        if (player) {
            QObject::disconnect(player, nullptr, nullptr, nullptr);
            player->stop();
            player->deleteLater();
        }
        if (output) output->deleteLater();
        effect = nullptr;
        player = nullptr;
        output = nullptr;
    }
};

class DesktopAudio : public AudioBackend {
public:
    explicit DesktopAudio(DesktopAudioOptions options) : options_(std::move(options)) {}
    ~DesktopAudio() override {
        for (auto& [id, voice] : voices_) voice.release();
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
        const QString path = QString::fromStdString(it->second);
        Voice& voice = voices_[play];
        if (path.endsWith(".wav", Qt::CaseInsensitive)) {
            auto* fx = new QSoundEffect();
            voice.effect = fx;
            fx->setSource(QUrl::fromLocalFile(path));
            fx->setLoopCount(loops < 0 ? QSoundEffect::Infinite : loops + 1);
            fx->setVolume(static_cast<float>(volume));
            QObject::connect(fx, &QSoundEffect::playingChanged, fx, [this, play, fx] {
                auto v = voices_.find(play);
                if (v == voices_.end()) return;
                if (fx->isPlaying()) {
                    v->second.started = true;
                } else if (v->second.started) {
                    end(play);
                }
            });
            QObject::connect(fx, &QSoundEffect::statusChanged, fx, [this, play, fx, path] {
                if (fx->status() == QSoundEffect::Error) {
                    log("sound could not be played: " + path.toStdString());
                    end(play);
                }
            });
            fx->play();
        } else {
            auto* player = new QMediaPlayer();
            auto* out = new QAudioOutput();
            voice.player = player;
            voice.output = out;
            player->setAudioOutput(out);
            out->setVolume(static_cast<float>(volume));
            player->setLoops(loops < 0 ? QMediaPlayer::Infinite : loops + 1);
            QObject::connect(player, &QMediaPlayer::mediaStatusChanged, player,
                             [this, play](QMediaPlayer::MediaStatus status) {
                                 if (status == QMediaPlayer::EndOfMedia) end(play);
                             });
            QObject::connect(player, &QMediaPlayer::errorOccurred, player,
                             [this, play, path](QMediaPlayer::Error, const QString& message) {
                                 log("sound could not be played: " + path.toStdString() + ": " +
                                     message.toStdString());
                                 end(play);
                             });
            player->setSource(QUrl::fromLocalFile(path));
            player->play();
        }
    }

    void stop(PlayId play) override {
        auto it = voices_.find(play);
        if (it == voices_.end()) return;
        it->second.release();
        voices_.erase(it);
    }

    void setVolume(PlayId play, double volume) override {
        auto it = voices_.find(play);
        if (it == voices_.end()) return;
        if (it->second.effect) it->second.effect->setVolume(static_cast<float>(volume));
        if (it->second.output) it->second.output->setVolume(static_cast<float>(volume));
    }

    void setSessionMixMode(const std::string& mode) override {
        // The desktop has no audio session: the mode is only kept by the front.
        log("audio session mix mode: " + mode + " (no audio session on the desktop)");
    }

private:
    bool hasDevice() {
        if (!checked_) {
            checked_ = true;
            if (options_.hasOutputDevice) {
                device_ = options_.hasOutputDevice();
            } else {
                device_ = QCoreApplication::instance() && !QMediaDevices::audioOutputs().isEmpty();
            }
            if (!device_) log("no audio output device: sounds play silently");
        }
        return device_;
    }

    void end(PlayId play) {
        stop(play);
        playFinished(play);
    }

    DesktopAudioOptions options_;
    std::map<SoundId, std::string> paths_;
    std::map<PlayId, Voice> voices_;
    bool checked_ = false;
    bool device_ = false;
};

}  // namespace

std::unique_ptr<AudioBackend> makeDesktopBackend(DesktopAudioOptions options) {
    return std::make_unique<DesktopAudio>(std::move(options));
}

}  // namespace engine::audio
