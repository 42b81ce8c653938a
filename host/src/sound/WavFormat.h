#pragma once
// RIFF/WAVE files holding 16-bit PCM, the form in which the awakening clip is kept.
#include <QByteArray>
#include <cstdint>

namespace ruvo::sound {

constexpr int kWavHeaderBytes = 44;

// A canonical 44-byte header followed by `pcm` (little-endian 16-bit samples).
QByteArray wavFile(const QByteArray &pcm, std::uint32_t sampleRate, std::uint16_t channels);

// The sample bytes of a file made by wavFile.
QByteArray wavSamples(const QByteArray &wav);

} // namespace ruvo::sound
