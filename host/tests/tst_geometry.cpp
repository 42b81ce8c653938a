// Pet geometry and the monitors' arithmetic: HUD placement, the
// click-through hit test, pulse strength, gaze direction, and the geometry commands' logic
// over a recording window port.
#include "app/ManagedState.h"
#include "app/ScreenPixels.h"
#include "bridge/CommandTable.h"
#include "geometry/OffScreen.h"
#include "geometry/PetGeometry.h"
#include "geometry/PetWindowCommands.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>
#include <algorithm>

using namespace ruvo;
using namespace ruvo::geometry;

// Lets std::optional<HudPlacement> be a QTest data column, so a row can expect no placement.
Q_DECLARE_METATYPE(std::optional<HudPlacement>)

namespace {

struct OptRect {
    bool has;
    QRect rect;
};

// Records what the commands asked of the windows.
class RecordingPort final : public PetWindowPort {
public:
    // Inputs the test sets: whether the boss hide is on, and whether the HUD exists, is visible
    // and has a native handle.
    bool boss = false;
    bool exists = true;
    bool visible = false;
    bool native = true;
    // The placement data returned for every request, with its width and height replaced by the
    // request's.
    HudPlacementInput input;
    // Names of the write calls in the order made; reads are not recorded.
    QStringList calls;
    // The last placement, logical size, physical position and focus passed to a show or move call.
    std::optional<HudPlacement> lastPlacement;
    QSizeF lastLogical;
    std::optional<QPoint> lastPhysical;
    bool lastFocus = false;

    bool bossHidden() const override { return boss; }
    void resizePet(QSizeF logical) override
    {
        calls << "resizePet";
        lastLogical = logical;
    }
    bool hudExists() const override { return exists; }
    bool hudVisible() const override { return visible; }
    bool hudHasNativeHandle() const override { return native; }
    HudPlacementInput placementInput(double width, double height) const override
    {
        HudPlacementInput in = input;
        in.width = width;
        in.height = height;
        return in;
    }
    void showHudPlaced(const HudPlacement &p, double, bool focus) override
    {
        calls << "showHudPlaced";
        lastPlacement = p;
        lastFocus = focus;
    }
    void showHudShell(QSizeF logical, std::optional<QPoint> physical, double, bool focus) override
    {
        calls << "showHudShell";
        lastLogical = logical;
        lastPhysical = physical;
        lastFocus = focus;
    }
    void moveHudPlaced(const HudPlacement &p, double) override
    {
        calls << "moveHudPlaced";
        lastPlacement = p;
    }
    void moveHudShell(QSizeF logical, QPoint physical, double) override
    {
        calls << "moveHudShell";
        lastLogical = logical;
        lastPhysical = physical;
    }
    void hideHud() override { calls << "hideHud"; }
};

// Places the pet frame at pos on one 1920 x 1080 monitor that is both the pet's monitor and the
// primary one, at scale 1.
HudPlacementInput petOnFullHd(QPoint pos, QSize size = {140, 140})
{
    HudPlacementInput in;
    in.pet = PetFrame{pos, size};
    in.scale = 1.0;
    in.petMonitor = QRect(0, 0, 1920, 1080);
    in.primaryMonitor = QRect(0, 0, 1920, 1080);
    return in;
}

bridge::Answer dispatch(bridge::CommandTable &table, const QString &name, const QByteArray &args)
{
    bridge::Answer answer;
    // Calls come from the pet-hud label. If nothing replies, the default Answer is returned.
    table.dispatch(bridge::Call{name, "pet-hud", QJsonDocument::fromJson(args).object()},
                   [&answer](bridge::Answer a) { answer = std::move(a); });
    return answer;
}

} // namespace

class TestGeometry : public QObject {
    Q_OBJECT
private slots:
    void hudPlacement_data();
    void hudPlacement();
    void roundingIsHalfAwayFromZero();
    void hitTest_data();
    void hitTest();
    void pulseIntensity_data();
    void pulseIntensity();
    void pulseInterval();
    void gaze_data();
    void gaze();
    void gazeThreshold();
    void gazeNumbersPrintShort();
    void screenPixels_data();
    void screenPixels();

    void showHudWhileBossHiddenShowsNothing();
    void showHudPlacesAboveOrBelow();
    void showHudFallbacks();
    void syncLeavesHiddenHudAlone();
    void hideAndResize();
    void commandsCheckArgumentsFirst();
    void hitRegionsAreReplacedWhole();

    void offScreen_data();
    void offScreen();
    void offScreenWaitsForTheRelease();
};

void TestGeometry::screenPixels_data()
{
    QTest::addColumn<QPoint>("origin");
    QTest::addColumn<double>("factor");
    QTest::addColumn<QPointF>("logical");
    QTest::addColumn<QPoint>("physical");
    // physical = origin + round((logical − origin) × factor): 100 × 2 = 200 and 50 × 2 = 100.
    QTest::newRow("screen at the origin") << QPoint(0, 0) << 2.0 << QPointF(100, 50) << QPoint(200, 100);
    // A second screen keeps its physical corner: only the offset inside it is scaled.
    QTest::newRow("screen to the right") << QPoint(3840, 0) << 2.0 << QPointF(4000, 10) << QPoint(4160, 20);
    // (−1000 + 1920) × 1.5 = 1380, and −1920 + 1380 = −540; (0 + 200) × 1.5 = 300, and −200 + 300
    // = 100.
    QTest::newRow("screen to the left") << QPoint(-1920, -200) << 1.5 << QPointF(-1000, 0) << QPoint(-540, 100);
    // 1.5 rounds to 2 and −1.5 to −2.
    QTest::newRow("halves away from zero") << QPoint(0, 0) << 1.5 << QPointF(1, -1) << QPoint(2, -2);
}

void TestGeometry::screenPixels()
{
    QFETCH(QPoint, origin);
    QFETCH(double, factor);
    QFETCH(QPointF, logical);
    QFETCH(QPoint, physical);
    QCOMPARE(app::scaledAbout(logical, origin, factor), physical);
    // The reverse check runs only where 1/factor is exact and the logical point is whole, so
    // rounding cannot spoil it.
    if (logical == logical.toPoint() && factor == 2.0)
        QCOMPARE(app::scaledAbout(physical, origin, 1.0 / factor), logical.toPoint()); // and back
}

void TestGeometry::hudPlacement_data()
{
    QTest::addColumn<HudPlacementInput>("input");
    QTest::addColumn<QSizeF>("request");
    QTest::addColumn<std::optional<HudPlacement>>("expected");

    // At scale 1 these rows imply a 2 px gap between pet and HUD, an 8 px edge margin and a 180 x
    // 44 minimum. Above the pet: x = 1700 + (140 − 276) / 2 = 1632 and y = 900 − 2 − 176 = 722.
    const QSizeF hud(276, 176);
    // The usual case: centred above, inside the monitor.
    QTest::newRow("above the pet") << petOnFullHd({1700, 900}) << hud
                                   << std::optional(HudPlacement{1632, 722, 276, 176, false});
    // Above would be 10 − 178 = −168, under the margin, so the HUD goes below at 10 + 140 + 2 =
    // 152.
    QTest::newRow("pet at the top edge: below") << petOnFullHd({1700, 10}) << hud
                                                << std::optional(HudPlacement{1632, 152, 276, 176, true});
    // 1700 + (140 − 180) / 2 = 1680 and 900 − 2 − 44 = 854.
    QTest::newRow("small request grows to 180 x 44") << petOnFullHd({1700, 900}) << QSizeF(100, 20)
                                                     << std::optional(HudPlacement{1680, 854, 180, 44, false});
    QTest::newRow("negative request grows too") << petOnFullHd({1700, 900}) << QSizeF(-5, -5)
                                                << std::optional(HudPlacement{1680, 854, 180, 44, false});
    // x = 0 − 68 = −68 is raised to the margin, 8; y = 500 − 178 = 322.
    QTest::newRow("clamped at the left edge") << petOnFullHd({0, 500}) << hud
                                              << std::optional(HudPlacement{8, 322, 276, 176, false});
    // 1800 − 68 = 1732 is cut to 1920 − 8 − 276 = 1636.
    QTest::newRow("clamped at the right edge") << petOnFullHd({1800, 500}) << hud
                                               << std::optional(HudPlacement{1636, 322, 276, 176, false});
    // A 1000 px tall pet at y 10 puts the HUD below at 1012, which is cut to 1080 − 8 − 176 = 896.
    QTest::newRow("below, clamped at the bottom edge") << petOnFullHd({800, 10}, {140, 1000}) << hud
                                                       << std::optional(HudPlacement{732, 896, 276, 176, true});
    // Above at 1200 − 178 = 1022 is likewise cut to 896.
    QTest::newRow("above, clamped at the bottom edge") << petOnFullHd({800, 1200}) << hud
                                                       << std::optional(HudPlacement{732, 896, 276, 176, false});
    // 186 − 178 = 8, exactly the margin, still counts as room above.
    QTest::newRow("exactly at the top margin stays above") << petOnFullHd({800, 186}) << hud
                                                           << std::optional(HudPlacement{732, 8, 276, 176, false});
    // 185 − 178 = 7 is under the margin, so the HUD goes below at 185 + 140 + 2 = 327.
    QTest::newRow("one pixel short of the margin goes below") << petOnFullHd({800, 185}) << hud
                                                              << std::optional(HudPlacement{732, 327, 276, 176, true});
    // (139 − 276) / 2 = −68.5 truncates toward zero to −68.
    QTest::newRow("odd difference truncates toward zero") << petOnFullHd({800, 500}, {139, 140}) << hud
                                                          << std::optional(HudPlacement{732, 322, 276, 176, false});

    HudPlacementInput scaled = petOnFullHd({1668, 792}, {210, 210});
    scaled.scale = 1.5; // 414 x 264, gap 3, margin 12
    // x = 1668 + (210 − 414) / 2 = 1566 is cut to 1920 − 12 − 414 = 1494; y = 792 − 3 − 264 = 525.
    QTest::newRow("scale 1.5") << scaled << hud << std::optional(HudPlacement{1494, 525, 414, 264, false});

    HudPlacementInput noScale = petOnFullHd({1700, 900});
    noScale.scale.reset();
    QTest::newRow("unknown scale counts as 1") << noScale << hud
                                               << std::optional(HudPlacement{1632, 722, 276, 176, false});

    HudPlacementInput primaryOnly = petOnFullHd({1700, 900});
    primaryOnly.petMonitor.reset();
    primaryOnly.primaryMonitor = QRect(1920, 0, 1920, 1080);
    // 1632 is left of the primary monitor's bound 1920 + 8, so x becomes 1928.
    QTest::newRow("primary monitor as fallback") << primaryOnly << hud
                                                 << std::optional(HudPlacement{1928, 722, 276, 176, false});

    HudPlacementInput noMonitor = petOnFullHd({0, 10});
    noMonitor.petMonitor.reset();
    noMonitor.primaryMonitor.reset();
    // With no monitor nothing is clamped, and y = 10 − 178 = −168 stays above the pet.
    QTest::newRow("no monitor: unclamped, above") << noMonitor << hud
                                                  << std::optional(HudPlacement{-68, -168, 276, 176, false});

    HudPlacementInput leftMonitor = petOnFullHd({-200, 900});
    leftMonitor.petMonitor = QRect(-1920, 0, 1920, 1080);
    // The right bound is −1920 + 1920 − 8 − 276 = −284, so x = −268 is cut to −284.
    QTest::newRow("monitor left of the primary") << leftMonitor << hud
                                                 << std::optional(HudPlacement{-284, 722, 276, 176, false});

    HudPlacementInput tiny = petOnFullHd({50, 150});
    tiny.petMonitor = QRect(0, 0, 200, 100);
    // No horizontal room: x = minX. Room above (yAbove −28 < 8 → below), no vertical room: unclamped.
    QTest::newRow("monitor smaller than the HUD") << tiny << hud
                                                  << std::optional(HudPlacement{8, 292, 276, 176, true});
    HudPlacementInput tinyAbove = tiny;
    tinyAbove.pet = PetFrame{{50, 400}, {140, 140}};
    // yAbove = 400 − 178 = 222 clears the margin and is kept without vertical clamping.
    QTest::newRow("no vertical room, above: yAbove kept") << tinyAbove << hud
                                                          << std::optional(HudPlacement{8, 222, 276, 176, false});

    HudPlacementInput noPet = petOnFullHd({0, 0});
    noPet.pet.reset();
    QTest::newRow("pet geometry unknown: not placed") << noPet << hud << std::optional<HudPlacement>();
}

void TestGeometry::hudPlacement()
{
    QFETCH(HudPlacementInput, input);
    QFETCH(QSizeF, request);
    QFETCH(std::optional<HudPlacement>, expected);
    input.width = request.width();
    input.height = request.height();
    const auto placed = placeHud(input);
    // Fields are compared one by one so that a failure names the field.
    QCOMPARE(placed.has_value(), expected.has_value());
    if (placed) {
        QCOMPARE(placed->x, expected->x);
        QCOMPARE(placed->y, expected->y);
        QCOMPARE(placed->width, expected->width);
        QCOMPARE(placed->height, expected->height);
        QCOMPARE(placed->below, expected->below);
    }
}

void TestGeometry::roundingIsHalfAwayFromZero()
{
    // roundSaturated rounds halves away from zero and saturates at the qint32 limits instead of
    // overflowing.
    QCOMPARE(roundSaturated(225.5), 226);
    QCOMPARE(roundSaturated(-2.5), -3);
    QCOMPARE(roundSaturated(2.4999), 2);
    QCOMPARE(roundSaturated(1e12), std::numeric_limits<qint32>::max());
    QCOMPARE(roundSaturated(-1e12), std::numeric_limits<qint32>::min());

    HudPlacementInput in = petOnFullHd({800, 500});
    in.scale = 1.25;  // gap round(2.5) = 3, margin 10
    in.width = 180.4; // 225.5 → 226
    in.height = 44;   // 55
    const auto placed = placeHud(in);
    QVERIFY(placed);
    // The minimum applies before scaling: 180.4 and 44 pass it and scale to 225.5, rounded to 226,
    // and 55. Then y = 500 − 3 − 55 = 442.
    QCOMPARE(placed->width, 226);
    QCOMPARE(placed->height, 55);
    QCOMPARE(placed->y, 500 - 3 - 55);
}

void TestGeometry::hitTest_data()
{
    QTest::addColumn<QList<QRectF>>("regions");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<bool>("ignore");

    const QList<QRectF> one{QRectF(10, 10, 50, 50)};
    // An empty region list means the whole window takes the mouse.
    QTest::newRow("no regions: the whole window catches") << QList<QRectF>{} << QPointF(500, 500) << false;
    // Each region catches 4 px beyond each edge, bounds included, so the rect from 10 to 60
    // reaches from 6 to 64.
    QTest::newRow("inside the margin (7, 7)") << one << QPointF(7, 7) << false;
    QTest::newRow("outside the margin (5, 5)") << one << QPointF(5, 5) << true;
    QTest::newRow("margin bound is inclusive (6, 6)") << one << QPointF(6, 6) << false;
    QTest::newRow("far bound inclusive (64, 64)") << one << QPointF(64, 64) << false;
    QTest::newRow("just past the far bound") << one << QPointF(64.01, 30) << true;
    QTest::newRow("inside the rectangle") << one << QPointF(30, 30) << false;
    // Rects with zero or negative width or height catch nothing, not even their margin.
    QTest::newRow("zero width never matches") << QList<QRectF>{QRectF(10, 10, 0, 50)} << QPointF(10, 30) << true;
    QTest::newRow("zero height never matches") << QList<QRectF>{QRectF(10, 10, 50, 0)} << QPointF(30, 10) << true;
    QTest::newRow("negative width never matches") << QList<QRectF>{QRectF(60, 10, -50, 50)} << QPointF(30, 30) << true;
    // An empty region does not stop the next one: 100 to 110, widened to 96 to 114, holds 112.
    QTest::newRow("second region catches") << QList<QRectF>{QRectF(0, 0, 0, 0), QRectF(100, 0, 10, 10)}
                                           << QPointF(112, 5) << false;
    // 0.5 + 1.25 + 4 = 5.75, which is included.
    QTest::newRow("fractional coordinates") << QList<QRectF>{QRectF(0.5, 0.5, 1.25, 1.25)} << QPointF(5.75, 1) << false;
}

void TestGeometry::hitTest()
{
    QFETCH(QList<QRectF>, regions);
    QFETCH(QPointF, point);
    QFETCH(bool, ignore);
    QCOMPARE(ignoresMouse(regions, point), ignore);
}

void TestGeometry::pulseIntensity_data()
{
    QTest::addColumn<int>("interval");
    QTest::addColumn<double>("intensity");
    // Intervals up to 220 ms give 1.0, up to 550 give 0.78, up to 1200 give 0.56, and longer ones
    // give 0.4. Each bound belongs to the band below it.
    QTest::newRow("0") << 0 << 1.0;
    QTest::newRow("140, steady typing") << 140 << 1.0;
    QTest::newRow("220") << 220 << 1.0;
    QTest::newRow("221") << 221 << 0.78;
    QTest::newRow("550") << 550 << 0.78;
    QTest::newRow("551") << 551 << 0.56;
    QTest::newRow("1200") << 1200 << 0.56;
    QTest::newRow("1201") << 1201 << 0.4;
    QTest::newRow("5000") << 5000 << 0.4;
}

void TestGeometry::pulseIntensity()
{
    QFETCH(int, interval);
    QFETCH(double, intensity);
    QCOMPARE(geometry::pulseIntensity(interval), intensity);
}

void TestGeometry::pulseInterval()
{
    using namespace std::chrono;
    // The duration is cut to whole milliseconds, so 140.999999 ms gives 140.
    QCOMPARE(pulseIntervalMs(milliseconds(140) + nanoseconds(999'999)), 140);
    QCOMPARE(pulseIntervalMs(seconds(1) + milliseconds(500)), 1500);
    // Intervals are capped at 5000 ms.
    QCOMPARE(pulseIntervalMs(seconds(10)), 5000); // the first key after a 10 s pause
    QCOMPARE(pulseIntervalMs(milliseconds(5000)), 5000);
    QCOMPARE(pulseIntervalMs(nanoseconds(0)), 0);
    // A negative duration gives 0.
    QCOMPARE(pulseIntervalMs(nanoseconds(-5)), 0);
}

void TestGeometry::gaze_data()
{
    QTest::addColumn<QPoint>("cursor");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    // Pet at (1000, 500), 140 x 140: the eyes are at (1070, 572.8).
    QTest::newRow("at the gaze origin") << QPoint(1070, 573) << 0.0 << 0.2 / 420;
    // In these rows the cursor's 573 is 0.2 px below the eye height, hence y = 0.2 / 420. Here x =
    // −2000 / 520, which is clamped to −1.
    QTest::newRow("2000 px left") << QPoint(-930, 573) << -1.0 << 0.2 / 420;
    // 260 px to the right gives 0.5, so the horizontal offset is divided by 520.
    QTest::newRow("half right") << QPoint(1330, 573) << 0.5 << 0.2 / 420;
    // The vertical offset is divided by 420.
    QTest::newRow("half below") << QPoint(1070, 783) << 0.0 << (783 - 572.8) / 420;
    QTest::newRow("far below and right, clamped") << QPoint(9000, 9000) << 1.0 << 1.0;
    QTest::newRow("far above, clamped") << QPoint(1070, -5000) << 0.0 << -1.0;
}

void TestGeometry::gaze()
{
    QFETCH(QPoint, cursor);
    QFETCH(double, x);
    QFETCH(double, y);
    const Gaze g = gazeToward(cursor, PetFrame{{1000, 500}, {140, 140}});
    QVERIFY2(std::abs(g.x - x) < 1e-6, qPrintable(QString::number(g.x)));
    QVERIFY2(std::abs(g.y - y) < 1e-5, qPrintable(QString::number(g.y)));
    // Every result stays within −1 to 1.
    QVERIFY(g.x >= -1 && g.x <= 1 && g.y >= -1 && g.y <= 1);

    // Exactly at the origin both are zero (0.52 · 150 rounds to 78 in single precision).
    const Gaze zero = gazeToward(QPoint(1070, 578), PetFrame{{1000, 500}, {140, 150}});
    QCOMPARE(zero.x, 0.0f);
    QCOMPARE(zero.y, 0.0f);
}

void TestGeometry::gazeThreshold()
{
    // With no earlier position, any cursor counts as moved.
    QVERIFY(cursorMovedEnough(std::nullopt, QPoint(0, 0)));
    // 8 px on each axis is not enough; 9 px on a single axis is.
    QVERIFY(!cursorMovedEnough(QPoint(100, 100), QPoint(108, 92)));
    QVERIFY(cursorMovedEnough(QPoint(100, 100), QPoint(109, 100)));
    QVERIFY(cursorMovedEnough(QPoint(100, 100), QPoint(100, 91)));
    QVERIFY(!cursorMovedEnough(QPoint(100, 100), QPoint(100, 100)));
}

void TestGeometry::gazeNumbersPrintShort()
{
    // jsonNumber widens the float to the double that prints as its shortest decimal, so 0.3f reads
    // as 0.3.
    QCOMPARE(jsonNumber(0.3f), 0.3);
    QCOMPARE(jsonNumber(-1.0f), -1.0);
    QCOMPARE(jsonNumber(0.0f), 0.0);
    QCOMPARE(jsonNumber(1.0f / 3.0f), 0.33333334); // not 0.3333333432674408
}

void TestGeometry::showHudWhileBossHiddenShowsNothing()
{
    RecordingPort port;
    port.input = petOnFullHd({1700, 900});
    port.boss = true;
    // While the boss hide is on, show answers ok with false and touches no window.
    const auto answer = showPetHud(port, 276, 176, true);
    QVERIFY(answer.ok);
    QCOMPARE(answer.value, QJsonValue(false));
    QVERIFY(port.calls.isEmpty());
}

void TestGeometry::showHudPlacesAboveOrBelow()
{
    RecordingPort port;
    port.input = petOnFullHd({1700, 900});
    auto answer = showPetHud(port, 276, 176, false);
    // The answer is the below flag: false above the pet, true under it.
    QCOMPARE(answer.value, QJsonValue(false));
    QCOMPARE(port.calls, QStringList{"showHudPlaced"});
    QCOMPARE(*port.lastPlacement, (HudPlacement{1632, 722, 276, 176, false}));
    // focus is passed through to the port.
    QCOMPARE(port.lastFocus, false);

    port.input = petOnFullHd({1700, 10});
    answer = showPetHud(port, 276, 176, true);
    QCOMPARE(answer.value, QJsonValue(true));
    QCOMPARE(*port.lastPlacement, (HudPlacement{1632, 152, 276, 176, true}));
    QCOMPARE(port.lastFocus, true);
}

void TestGeometry::showHudFallbacks()
{
    RecordingPort noHud;
    noHud.exists = false;
    // Without a HUD window the answer is false and no port call is made.
    QCOMPARE(showPetHud(noHud, 276, 176, false).value, QJsonValue(false));
    QVERIFY(noHud.calls.isEmpty());

    // Not placed: the requested logical size, no position, answer false.
    RecordingPort unplaced;
    unplaced.input = petOnFullHd({0, 0});
    unplaced.input.pet.reset();
    QCOMPARE(showPetHud(unplaced, 100, 20, false).value, QJsonValue(false));
    QCOMPARE(unplaced.calls, QStringList{"showHudShell"});
    QCOMPARE(unplaced.lastLogical, QSizeF(100, 20));
    // The shell gets the requested logical size and no physical position.
    QVERIFY(!unplaced.lastPhysical);

    // Placed but without a native handle: through the shell at the placed position.
    RecordingPort shell;
    shell.native = false;
    shell.input = petOnFullHd({1700, 10});
    QCOMPARE(showPetHud(shell, 276, 176, false).value, QJsonValue(true));
    QCOMPARE(shell.calls, QStringList{"showHudShell"});
    QCOMPARE(shell.lastLogical, QSizeF(276, 176));
    // The placed physical position is still used, and the answer is the below flag, true here.
    QCOMPARE(*shell.lastPhysical, QPoint(1632, 152));
}

void TestGeometry::syncLeavesHiddenHudAlone()
{
    RecordingPort port;
    port.input = petOnFullHd({1700, 900});
    port.visible = false;
    // A hidden HUD is not moved.
    QVERIFY(syncPetHudPosition(port, 276, 176).ok);
    QVERIFY(port.calls.isEmpty());

    port.visible = true;
    QVERIFY(syncPetHudPosition(port, 276, 300).ok);
    QCOMPARE(port.calls, QStringList{"moveHudPlaced"});
    // A taller request moves the visible HUD: y = 900 − 2 − 300 = 598.
    QCOMPARE(*port.lastPlacement, (HudPlacement{1632, 598, 276, 300, false}));

    port.calls.clear();
    port.input.pet.reset();
    QVERIFY(syncPetHudPosition(port, 276, 300).ok);
    QVERIFY(port.calls.isEmpty()); // not placed: nothing moves
}

void TestGeometry::hideAndResize()
{
    // The commands get the port as a shared_ptr; regions is handed in and the hit-region command
    // writes into it.
    auto port = std::make_shared<RecordingPort>();
    app::HitRegions regions;
    bridge::CommandTable table;
    declarePetGeometryCommands(table, port, regions);
    // Both commands answer null on success.
    QCOMPARE(dispatch(table, "hide_pet_hud", "{}").value, QJsonValue());
    QCOMPARE(dispatch(table, "resize_pet_window", R"({"width": 220.5, "height": 180})").value, QJsonValue());
    QCOMPARE(port->calls, (QStringList{"hideHud", "resizePet"}));
    // The fractional logical size is passed on unchanged.
    QCOMPARE(port->lastLogical, QSizeF(220.5, 180));
}

void TestGeometry::commandsCheckArgumentsFirst()
{
    auto port = std::make_shared<RecordingPort>();
    port->input = petOnFullHd({1700, 900});
    app::HitRegions regions;
    bridge::CommandTable table;
    declarePetGeometryCommands(table, port, regions);

    // Arguments are checked before any handler runs, so a width given as text reaches no port
    // call.
    const auto bad = dispatch(table, "show_pet_hud", R"({"width": "276", "height": 176})");
    QVERIFY(!bad.ok);
    QVERIFY(bad.error.contains("width") && bad.error.contains("show_pet_hud"));
    QVERIFY(port->calls.isEmpty());

    // focus absent or null is false.
    QVERIFY(dispatch(table, "show_pet_hud", R"({"width": 276, "height": 176})").ok);
    QCOMPARE(port->lastFocus, false);
    QVERIFY(dispatch(table, "show_pet_hud", R"({"width": 276, "height": 176, "focus": null})").ok);
    QCOMPARE(port->lastFocus, false);
    QVERIFY(dispatch(table, "show_pet_hud", R"({"width": 276, "height": 176, "focus": true})").ok);
    QCOMPARE(port->lastFocus, true);

    QVERIFY(!dispatch(table, "p0_set_hit_regions", R"({"rects": [{"x": 1, "y": 2, "w": 3}]})").ok);
    QVERIFY(!dispatch(table, "sync_pet_hud_position", R"({"width": 1})").ok);

    // Without the managed state the commands that need it answer the shell's error.
    table.setStateProbe([](bridge::StateKind) { return false; });
    // The error names the missing state: BossState for show_pet_hud and HitRegions for
    // p0_set_hit_regions.
    QVERIFY(dispatch(table, "show_pet_hud", R"({"width": 1, "height": 1})").error.contains("BossState"));
    QVERIFY(dispatch(table, "p0_set_hit_regions", R"({"rects": []})").error.contains("HitRegions"));
    // resize_pet_window needs no managed state.
    QVERIFY(dispatch(table, "resize_pet_window", R"({"width": 1, "height": 1})").ok);
}

void TestGeometry::hitRegionsAreReplacedWhole()
{
    auto port = std::make_shared<RecordingPort>();
    app::HitRegions regions;
    bridge::CommandTable table;
    declarePetGeometryCommands(table, port, regions);
    QVERIFY(dispatch(table, "p0_set_hit_regions",
                     R"({"rects": [{"x": 10, "y": 10, "w": 50, "h": 50}, {"x": 0, "y": 0, "w": -1, "h": 5}]})")
                .ok);
    // The rects are stored exactly as sent, negative width included; the hit test is what ignores
    // such a rect.
    QCOMPARE(regions.rects, (QList<QRectF>{QRectF(10, 10, 50, 50), QRectF(0, 0, -1, 5)}));
    QVERIFY(dispatch(table, "p0_set_hit_regions", R"({"rects": [{"x": 1.5, "y": 2, "w": 3, "h": 4}]})").ok);
    // A later call replaces the whole list.
    QCOMPARE(regions.rects, QList<QRectF>{QRectF(1.5, 2, 3, 4)});
    QVERIFY(dispatch(table, "p0_set_hit_regions", R"({"rects": []})").ok);
    // An empty list clears it.
    QVERIFY(regions.rects.isEmpty());
}

void TestGeometry::offScreen_data()
{
    QTest::addColumn<QRect>("pet");
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<bool>("moves");
    QTest::addColumn<QPoint>("to");

    const QRect one(0, 0, 1920, 1080);
    const QRect right(1920, 0, 1280, 1024);
    const QList<QRect> two{one, right};
    // A 140 px pet that stays at least half visible is left alone: at 1850, 70 of its 140 columns
    // are on screen.
    QTest::newRow("inside stays") << QRect(1700, 900, 140, 140) << QList<QRect>{one} << false << QPoint();
    QTest::newRow("half off stays") << QRect(1850, 900, 140, 140) << QList<QRect>{one} << false << QPoint();
    // At 1892 only 28 columns show, so it moves to 1920 − 140 = 1780 and keeps y.
    QTest::newRow("80 % off the right edge") << QRect(1892, 900, 140, 140) << QList<QRect>{one} << true << QPoint(1780, 900);
    QTest::newRow("80 % off the bottom") << QRect(600, 1052, 140, 140) << QList<QRect>{one} << true << QPoint(600, 940);
    // Both coordinates are pulled onto the screen, to (0, 0).
    QTest::newRow("beyond the top-left corner") << QRect(-120, -130, 140, 140) << QList<QRect>{one} << true << QPoint(0, 0);
    // 60 columns on the left screen and 80 on the right add up to the full width.
    QTest::newRow("across two screens counts both") << QRect(1860, 500, 140, 140) << two << false << QPoint();
    // With nothing visible, it moves to the remaining screen's edge at 1780, keeping y 300.
    QTest::newRow("second screen removed") << QRect(2500, 300, 140, 140) << QList<QRect>{one} << true << QPoint(1780, 300);
    // The right screen is the nearest: 3200 − 140 = 3060 and 1024 − 140 = 884.
    QTest::newRow("nearest of two screens") << QRect(3150, 1000, 140, 140) << two << true << QPoint(3060, 884);
    // The right screen is only 1024 tall, so y 1050 moves to 884.
    QTest::newRow("below a shorter screen") << QRect(2000, 1050, 140, 140) << two << true << QPoint(2000, 884);
    QTest::newRow("screen at negative origin") << QRect(-2000, 100, 140, 140) << QList<QRect>{QRect(-1920, 0, 1920, 1080), one} << true << QPoint(-1920, 100);
    // A 400 px pet cannot fit a 300 px screen, so its top-left corner is put at the screen's.
    QTest::newRow("larger than the screen keeps its corner on it") << QRect(-500, -500, 400, 400) << QList<QRect>{QRect(0, 0, 300, 300)} << true << QPoint(0, 0);
    // With no screens there is nowhere to move it, so there is no target.
    QTest::newRow("no screen leaves it") << QRect(5000, 5000, 140, 140) << QList<QRect>{} << false << QPoint();
}

void TestGeometry::offScreen()
{
    QFETCH(QRect, pet);
    QFETCH(QList<QRect>, screens);
    QFETCH(bool, moves);
    QFETCH(QPoint, to);
    const std::optional<QPoint> target = keepOnScreen(pet, screens);
    QCOMPARE(target.has_value(), moves);
    if (moves) {
        QCOMPARE(*target, to);
        // Fully inside, whenever it fits.
        const QRect placed(*target, pet.size());
        // The target must lie wholly on some screen exactly when some screen is large enough.
        const bool fits = std::any_of(screens.begin(), screens.end(), [&](const QRect &s) { return s.contains(placed); });
        const bool canFit = std::any_of(screens.begin(), screens.end(), [&](const QRect &s) {
            return s.width() >= pet.width() && s.height() >= pet.height();
        });
        QCOMPARE(fits, canFit);
    }
}

void TestGeometry::offScreenWaitsForTheRelease()
{
    QRect pet(1892, 900, 140, 140);
    // The button state is optional: nullopt means it cannot be read.
    std::optional<bool> held = true;
    int moves = 0;
    OffScreenPort port;
    port.petFrame = [&]() -> std::optional<QRect> { return pet; };
    port.screens = [] { return QList<QRect>{QRect(0, 0, 1920, 1080)}; };
    port.buttonsDown = [&] { return held; };
    port.movePet = [&](QPoint p) {
        ++moves;
        pet.moveTopLeft(p);
    };
    // The guard reads the frame, screens and buttons through the port and moves the pet through
    // it.
    OffScreenGuard guard(port);
    // Reports a move; the check waits until the window has rested for QuietMs.
    guard.moved();
    // The window rests, but the button is still down: a drag paused, not ended.
    QTest::qWait(OffScreenGuard::QuietMs * 2 + 100);
    QCOMPARE(moves, 0);
    held = false;
    // After the release, the next check moves the pet once, to 1780.
    QTRY_COMPARE_WITH_TIMEOUT(moves, 1, 1000);
    QCOMPARE(pet.topLeft(), QPoint(1780, 900));
    // A screen change looks again; a button state nobody can read does not block the check.
    pet.moveTopLeft(QPoint(-130, 10));
    held = std::nullopt;
    // A screen change starts a check without a move: (−130, 10) goes to (0, 10).
    guard.screensChanged();
    QTRY_COMPARE_WITH_TIMEOUT(moves, 2, 1000);
    QCOMPARE(pet.topLeft(), QPoint(0, 10));
}

QTEST_GUILESS_MAIN(TestGeometry)
#include "tst_geometry.moc"
