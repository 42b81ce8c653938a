// Times `list_custom_skins` over a store of 20 custom skins, each naming 9 pictures of
// 200 KB, and the app scheme's reading of one picture by its address. Prints figures only.
// Goal: under 20 ms for the whole answer as the bridge sends it; no picture in it.
#include "bridge/CommandTable.h"
#include "common/Json.h"
#include "skins/SkinCommands.h"
#include "skins/SkinStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Twenty skins of nine pictures each give 180 picture files of 204 800 bytes, about 36 MB written
// before any timing starts.
constexpr int kSkins = 20;
constexpr int kPictureBytes = 200 * 1024;
const QStringList kStates{"idle", "working", "lunch", "off", "overtime", "restday", "poke", "talk", "walk"};

// Any open failure or short write ends the run at once, so no figure is ever measured over a
// partial store.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

void fillStore(const QString &skinsFolder)
{
    // One buffer is reused for every picture; it is uninitialised here and is fully overwritten
    // before each write.
    QByteArray picture(kPictureBytes, Qt::Uninitialized);
    for (int s = 0; s < kSkins; ++s) {
        const QString id = QStringLiteral("bench-%1").arg(s);
        const QString folder = skinsFolder + u'/' + id;
        QDir().mkpath(folder);
        QJsonObject states;
        for (const QString &state : kStates) {
            // 204 800 bytes divide by 4 exactly, so 51 200 random words cover every byte, and each
            // of the 180 files gets fresh content.
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(picture.data()), picture.size() / 4);
            writeFile(folder + u'/' + state + QStringLiteral(".webp"), picture);
            // The manifest names each state's file relative to the skin folder, matching the file
            // just written, with the same effect for every state.
            states.insert(state, QJsonObject{{"file", state + QStringLiteral(".webp")}, {"effect", "breathe"}});
        }
        writeFile(folder + QStringLiteral("/skin.json"),
                  QJsonDocument(QJsonObject{{"id", id}, {"name", id}, {"type", "image-pose"}, {"states", states}}).toJson());
    }
}

// Milliseconds of `runs` calls: minimum, median, maximum.
void report(const char *what, int runs, const std::function<void()> &call)
{
    // The untimed call also runs the case's own checks, so a broken case stops before any figure
    // is printed.
    call(); // first run warms the page cache
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        call();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    // Sorted, the median is the element at index size/2: with 15 runs that is index 7, the eighth
    // of fifteen.
    std::sort(times.begin(), times.end());
    std::printf("%-44s min %7.1f ms   median %7.1f ms   max %7.1f ms\n", what, times.front(), times[times.size() / 2],
                times.back());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        qFatal("no temporary folder");
    const QString dataDir = dir.filePath("data");
    // The store's own folder decides where the skins go, so the fixtures land exactly where this
    // store will look for them.
    const ruvo::skins::SkinStore store(dataDir, QCoreApplication::applicationPid());
    fillStore(store.folder());
    // The variable is set only after the store is filled and before the first command call, which
    // is given no folder of its own.
    qputenv("RUVO_DATA_DIR", dataDir.toUtf8());

    std::printf("list_custom_skins: %d skins x %d pictures of %d KB\n", kSkins, int(kStates.size()), kPictureBytes / 1024);
    const int runs = 15;
    qsizetype answerBytes = 0;
    report("store listing (manifests, pictures checked)", runs, [&] {
        const auto listed = store.list();
        // Both a failed listing and a count other than 20 stop the run, so a timing never covers a
        // store that lost a skin.
        if (!listed || listed->size() != kSkins)
            qFatal("listing failed");
    });
    report("command answer (JSON value)", runs, [&] {
        const auto answer = ruvo::skins::listCustomSkins(ruvo::bridge::Call{"list_custom_skins", "pet", {}});
        if (!answer.ok || answer.value.toArray().size() != kSkins)
            qFatal("command failed");
    });
    report("command answer as bridge text", runs, [&] {
        const auto answer = ruvo::skins::listCustomSkins(ruvo::bridge::Call{"list_custom_skins", "pet", {}});
        // Timed together with the command, so this case adds the compact JSON serialisation and
        // the UTF-8 decoding to the previous one.
        const QString text = QString::fromUtf8(ruvo::json::compact(answer.value));
        answerBytes = text.size();
    });
    // Taken from the last timed run and divided by 1000: a text of 8 200 characters prints 8.2.
    std::printf("answer text: %.1f KB\n", double(answerBytes) / 1e3);
    const auto listed = store.list();
    // Uses the address of the first asset of the first listed skin, so this case reads one of the
    // pictures written above.
    const QString address = listed->first().assets.begin()->toString();
    report("one picture by address (200 KB)", runs, [&] {
        // The scheme and host prefix is cut off by its length, leaving the part of the address
        // that readCustomPicture takes.
        const auto picture = ruvo::skins::readCustomPicture(address.mid(qsizetype(std::strlen("ruvo://app/__skins/"))));
        if (!picture || picture->bytes.size() != kPictureBytes)
            qFatal("picture not served");
    });
    return 0;
}
