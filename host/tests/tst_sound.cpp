// The awakening clip: the exact file format, and a sound rather than noise or silence.
#include "sound/AwakeningClip.h"

#include <QtEndian>
#include <QtTest>
#include <cmath>

using namespace ruvo;

namespace {

quint32 u32(const QByteArray &b, int at) { return qFromLittleEndian<quint32>(b.constData() + at); }
quint16 u16(const QByteArray &b, int at) { return qFromLittleEndian<quint16>(b.constData() + at); }

std::vector<int> samples(const QByteArray &wav)
{
    std::vector<int> out;
    for (int at = 44; at + 1 < wav.size(); at += 2)
        out.push_back(qFromLittleEndian<qint16>(wav.constData() + at));
    return out;
}

// Sign changes per second over [from, to) seconds: rises with the pitch of a tone.
double crossingsPerSecond(const std::vector<int> &s, double from, double to)
{
    const int a = int(from * 16000), b = int(to * 16000);
    int count = 0;
    for (int i = a + 1; i < b; ++i)
        count += (s[i - 1] < 0) != (s[i] < 0);
    return count / (to - from);
}

double rms(const std::vector<int> &s, double from, double to)
{
    const int a = int(from * 16000), b = int(to * 16000);
    double sum = 0;
    for (int i = a; i < b; ++i)
        sum += double(s[i]) * s[i];
    return std::sqrt(sum / (b - a));
}

} // namespace

class TestSound : public QObject {
    Q_OBJECT
private slots:
    void clipIsMono16BitPcmAt16kHz();
    void clipIsAudibleRisingAndEndsInSilence();
};

void TestSound::clipIsMono16BitPcmAt16kHz()
{
    const QByteArray wav = sound::awakeningClip();
    QCOMPARE(wav.size(), 44 + 634864);
    QCOMPARE(wav.left(4), QByteArray("RIFF"));
    QCOMPARE(u32(wav, 4), quint32(wav.size() - 8));
    QCOMPARE(wav.mid(8, 8), QByteArray("WAVEfmt "));
    QCOMPARE(u32(wav, 16), 16u);      // PCM format block
    QCOMPARE(u16(wav, 20), quint16(1)); // PCM
    QCOMPARE(u16(wav, 22), quint16(1)); // mono
    QCOMPARE(u32(wav, 24), 16000u);
    QCOMPARE(u32(wav, 28), 32000u);   // bytes per second
    QCOMPARE(u16(wav, 32), quint16(2)); // block align
    QCOMPARE(u16(wav, 34), quint16(16));
    QCOMPARE(wav.mid(36, 4), QByteArray("data"));
    QCOMPARE(u32(wav, 40), 634864u);
    // Made once and kept: the start-up thread and the commands share it.
    QCOMPARE(sound::awakeningClip().constData(), wav.constData());
}

void TestSound::clipIsAudibleRisingAndEndsInSilence()
{
    const std::vector<int> s = samples(sound::awakeningClip());
    int peak = 0;
    for (int v : s)
        peak = std::max(peak, std::abs(v));
    QVERIFY2(peak < 32767, "clipped");
    QVERIFY2(peak > 16000, "too quiet");

    for (double second = 1; second < 18; second += 2)
        QVERIFY2(rms(s, second, second + 1) > 1000, qPrintable(QStringLiteral("silent around %1 s").arg(second)));
    QVERIFY2(crossingsPerSecond(s, 14, 16) > 2.0 * crossingsPerSecond(s, 1, 3), "the pitch does not rise");

    // Fades in and out: no click at either end.
    QVERIFY(std::abs(s.front()) < 50);
    QVERIFY(rms(s, 19.8, 19.83) < 50);
}

QTEST_GUILESS_MAIN(TestSound)
#include "tst_sound.moc"
