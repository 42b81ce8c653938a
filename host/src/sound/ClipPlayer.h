#pragma once
// Plays one in-memory clip through the default audio output, one sound at a time.
// Every failure is silent: a machine without an audio device simply stays quiet.
#include <QBuffer>
#include <QByteArray>
#include <QObject>
#include <functional>

class QAudioSink;

namespace ruvo::sound {

class ClipPlayer : public QObject {
    Q_OBJECT
public:
    // `wav` gives the RIFF/WAVE file to play (16-bit PCM); it is asked for on the first play.
    explicit ClipPlayer(std::function<QByteArray()> wav, QObject *parent = nullptr);
    ~ClipPlayer() override;

    // Stops what is playing, then starts the clip from its beginning without waiting.
    void play();
    void stop();
    bool isPlaying() const;

private:
    std::function<QByteArray()> m_wav;
    QByteArray m_samples;
    QBuffer m_buffer;
    QAudioSink *m_sink = nullptr;
};

} // namespace ruvo::sound
