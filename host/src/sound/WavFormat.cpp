/*
 * Writes and strips the canonical 44-byte RIFF/WAVE header for 16-bit PCM. It fills in every field
 * from the sample count, rate and channel count, writing each in little-endian order.
 */
#include "sound/WavFormat.h"

#include <QtEndian>

namespace ruvo::sound {
namespace {

void put32(QByteArray &out, std::uint32_t v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void put16(QByteArray &out, std::uint16_t v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

} // namespace

QByteArray wavFile(const QByteArray &pcm, std::uint32_t sampleRate, std::uint16_t channels)
{
    constexpr std::uint16_t bits = 16;
    // For mono 16-bit audio, blockAlign is 2, which makes the byte rate 32000 at 16000 Hz.
    const std::uint16_t blockAlign = channels * bits / 8;
    QByteArray out;
    out.reserve(kWavHeaderBytes + pcm.size());
    out.append("RIFF", 4);
    // The RIFF size counts everything after this field: the 36 remaining header bytes plus the
    // data.
    put32(out, std::uint32_t(36 + pcm.size()));
    out.append("WAVE", 4);
    out.append("fmt ", 4);
    put32(out, 16); // size of the PCM format block
    put16(out, 1);  // PCM
    put16(out, channels);
    put32(out, sampleRate);
    put32(out, sampleRate * blockAlign);
    put16(out, blockAlign);
    put16(out, bits);
    out.append("data", 4);
    put32(out, std::uint32_t(pcm.size()));
    out.append(pcm);
    return out;
}

// This relies on the fixed 44-byte layout that wavFile writes, with the data chunk directly after
// the format block.
QByteArray wavSamples(const QByteArray &wav) { return wav.mid(kWavHeaderBytes); }

} // namespace ruvo::sound
