// The media-framework module: QSoundEffect plays wav files, QMediaPlayer with
// a QAudioOutput plays mp3. Each play gets its own player object, deleted
// (later, outside its own signals) when the play ends.
#include <QAudioDevice>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QSoundEffect>
#include <QUrl>
#include <map>

#include "engine/audio/detail/mixer_module.h"

namespace {

using engine::audio::PlayId;
using engine::audio::mixer::Hooks;

// One play's Qt objects: either effect, or player together with output; the pointers of the other
// kind stay null. There is no destructor that frees them, so release must run before a Voice is
// dropped from the map, or its objects would live on.
struct Voice {
    QSoundEffect* effect = nullptr;
    QMediaPlayer* player = nullptr;
    QAudioOutput* output = nullptr;
    // Set once the effect reports that it is playing, so that a "not playing" notice counts as the
    // end only after real playback.
    bool started = false;

    // Can run from inside a signal of the very object it drops, hence deleteLater instead of
    // delete. The pointers are cleared at the end, which makes a second call do nothing.
    void release() {
        if (effect) {
            // Disconnect comes before stop: stopping an effect changes its playing state, and a
            // handler still connected would take that for a natural end and call end again.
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

class QtMixer : public engine::audio::mixer::Mixer {
public:
    explicit QtMixer(Hooks hooks) : hooks_(hooks) {}
    ~QtMixer() override { stopAll(); }

    // Qt's device list is asked for only when an application object exists; without one the answer
    // is no device.
    bool hasOutputDevice() override { return QCoreApplication::instance() && !QMediaDevices::audioOutputs().isEmpty(); }

    void start(PlayId play, const std::string& file, int loops, double volume) override {
        const QString path = QString::fromStdString(file);
        // The entry exists before any handler is connected, so a handler that fires during the
        // rest of start finds its voice.
        Voice& voice = voices_[play];
        if (path.endsWith(".wav", Qt::CaseInsensitive)) {
            auto* fx = new QSoundEffect();
            voice.effect = fx;
            fx->setSource(QUrl::fromLocalFile(path));
            // loops counts repeats after the first pass, while Qt counts passes: 0 becomes 1, 2
            // becomes 3, and a negative value plays until stopped.
            fx->setLoopCount(loops < 0 ? QSoundEffect::Infinite : loops + 1);
            fx->setVolume(static_cast<float>(volume));
            // The handler looks the voice up by id instead of keeping a reference, since the map
            // entry may be gone by then. Passing fx as context ties the connection to the effect's
            // lifetime.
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
                    hooks_.log("sound could not be played: " + path.toStdString());
                    // A failed play is reported as finished too, so the engine is not left waiting
                    // for it.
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
                                 hooks_.log("sound could not be played: " + path.toStdString() + ": " +
                                            message.toStdString());
                                 end(play);
                             });
            // The source is set only after both handlers are connected, so a load error raised at
            // once is still logged and ends the play.
            player->setSource(QUrl::fromLocalFile(path));
            player->play();
        }
    }

    // A stop asked for from outside does not call the finished hook; that is left to end.
    void stop(PlayId play) override {
        auto it = voices_.find(play);
        if (it == voices_.end()) return;
        it->second.release();
        voices_.erase(it);
    }

    void setVolume(PlayId play, double volume) override {
        auto it = voices_.find(play);
        if (it == voices_.end()) return;
        // An effect carries its own volume, while a player's volume sits on its audio output, so
        // just one of these two lines applies to a voice.
        if (it->second.effect) it->second.effect->setVolume(static_cast<float>(volume));
        if (it->second.output) it->second.output->setVolume(static_cast<float>(volume));
    }

    void stopAll() override {
        for (auto& [id, voice] : voices_) voice.release();
        voices_.clear();
    }

private:
    // The voice is removed before the hook runs, so the engine can call back into the mixer from
    // there without meeting the ended play. References to the voice are invalid afterwards.
    void end(PlayId play) {
        stop(play);
        hooks_.finished(play);
    }

    Hooks hooks_;
    std::map<PlayId, Voice> voices_;
};

}  // namespace

// One mixer for the run; the engine asks once.
extern "C" Q_DECL_EXPORT engine::audio::mixer::Mixer* brevola_audio_mixer(Hooks hooks) {
    // Built on the first call with that call's hooks; later calls return the same object and their
    // hooks are ignored. The caller must not delete it.
    static QtMixer mixer(hooks);
    return &mixer;
}
