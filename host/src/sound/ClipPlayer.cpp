/*
 * Plays a WAV clip by reading its header format and feeding its sample bytes to a QAudioSink
 * through a QBuffer. play always tears down the previous sink first. When a sink reaches idle, it
 * queues its own stop, so the device is released after the clip ends. m_wav is called again on
 * every play.
 */
#include "sound/ClipPlayer.h"

#include "sound/WavFormat.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>
#include <QtEndian>

namespace ruvo::sound {
namespace {

// The format fields of the canonical 44-byte header.
QAudioFormat formatOf(const QByteArray &wav)
{
    QAudioFormat format;
    // A default format is not valid, so play gives up quietly when the data is shorter than a
    // header.
    if (wav.size() < kWavHeaderBytes)
        return format;
    // Offsets 22 and 24 are the channel count and sample rate fields that wavFile writes. The
    // sample format is always taken as Int16.
    format.setChannelCount(qFromLittleEndian<quint16>(wav.constData() + 22));
    format.setSampleRate(int(qFromLittleEndian<quint32>(wav.constData() + 24)));
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

} // namespace

ClipPlayer::ClipPlayer(std::function<QByteArray()> wav, QObject *parent) : QObject(parent), m_wav(std::move(wav)) {}

ClipPlayer::~ClipPlayer() { stop(); }

void ClipPlayer::play()
{
    // Stopping first keeps an older sink from reading the buffer while its data is replaced.
    stop();
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return;
    const QByteArray wav = m_wav();
    const QAudioFormat format = formatOf(wav);
    if (!format.isValid())
        return;
    m_samples = wavSamples(wav);
    m_buffer.setData(m_samples);
    if (!m_buffer.open(QIODevice::ReadOnly))
        return;
    m_sink = new QAudioSink(device, format, this);
    // Let go of the device once the clip has played out.
    connect(m_sink, &QAudioSink::stateChanged, this, [this, sink = m_sink](QAudio::State state) {
        if (state == QAudio::IdleState && sink == m_sink)
            QMetaObject::invokeMethod(this, [this, sink] { if (sink == m_sink) stop(); }, Qt::QueuedConnection);
    });
    m_sink->start(&m_buffer);
}

void ClipPlayer::stop()
{
    if (m_sink) {
        QAudioSink *sink = m_sink;
        // m_sink is cleared before stop(), so the state change that stop() emits fails the sink ==
        // m_sink test and queues nothing.
        m_sink = nullptr;
        sink->stop();
        sink->deleteLater();
    }
    m_buffer.close();
}

bool ClipPlayer::isPlaying() const { return m_sink && m_sink->state() == QAudio::ActiveState; }

} // namespace ruvo::sound
