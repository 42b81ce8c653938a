/*
 * Pure arithmetic behind the pet's windows. placeHud works in 64-bit integers and saturates to 32
 * bits only at the end, rounding every scaled size through roundSaturated. The remaining functions
 * stand alone: the click-through hit test, pulse timing and strength, gaze direction, and turning
 * a float into the double that prints the same.
 */
#include "geometry/PetGeometry.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace ruvo::geometry {

static qint32 saturate(qint64 v)
{
    return qint32(std::clamp<qint64>(v, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

// NaN becomes 0; infinities and out-of-range values clamp to the qint32 limits.
qint32 roundSaturated(double v)
{
    const double r = std::round(v); // halves away from zero
    if (std::isnan(r))
        return 0;
    return qint32(std::clamp(r, double(std::numeric_limits<qint32>::min()), double(std::numeric_limits<qint32>::max())));
}

std::optional<HudPlacement> placeHud(const HudPlacementInput &in)
{
    if (!in.pet)
        return std::nullopt;
    const qint64 px = in.pet->position.x();
    const qint64 py = in.pet->position.y();
    const qint64 pw = in.pet->size.width();
    const qint64 ph = in.pet->size.height();
    const double s = in.scale.value_or(1.0);

    // The requested size is raised to at least 180×44 logical before scaling. Example: width 100
    // at scale 1.5 gives 180 × 1.5 = 270 physical.
    const qint64 w = roundSaturated(std::max(in.width, 180.0) * s);
    const qint64 h = roundSaturated(std::max(in.height, 44.0) * s);
    const qint64 gap = roundSaturated(2.0 * s);
    const qint64 margin = roundSaturated(8.0 * s);

    // Example: pet width 100 and HUD width 270 give (100 − 270) / 2 = −85, so the HUD starts 85
    // pixels left of the pet.
    qint64 x = px + (pw - w) / 2; // C++ division truncates toward zero
    const qint64 yAbove = py - gap - h;

    const std::optional<QRect> monitor = in.petMonitor ? in.petMonitor : in.primaryMonitor;
    // With neither monitor known, the HUD goes above the pet without any clamping.
    if (!monitor)
        return HudPlacement{saturate(x), saturate(yAbove), saturate(w), saturate(h), false};
    const qint64 mx = monitor->x();
    const qint64 my = monitor->y();
    const qint64 mw = monitor->width();
    const qint64 mh = monitor->height();

    const qint64 minX = mx + margin;
    const qint64 maxX = mx + mw - w - margin;
    // A HUD too wide for the monitor minus both margins is pinned to the left margin.
    x = minX <= maxX ? std::clamp(x, minX, maxX) : minX;

    const qint64 minY = my + margin;
    const qint64 maxY = my + mh - h - margin;
    qint64 y = 0;
    bool below = false;
    // Example: monitor (0,0,1920,1080), scale 1, pet at (100,20) sized 200×200, HUD 180×44: yAbove
    // = 20 − 2 − 44 = −26 < 8, so y = 20 + 200 + 2 = 222 and below is true; x = 100 + 10 = 110.
    if (yAbove < minY) {
        y = py + ph + gap;
        if (minY <= maxY)
            y = std::clamp(y, minY, maxY);
        below = true;
    } else {
        // Above the pet, the HUD is only pulled up when its bottom would cross the lower margin; a
        // HUD taller than the monitor keeps yAbove.
        y = maxY < minY ? yAbove : std::min(yAbove, maxY);
    }
    return HudPlacement{saturate(x), saturate(y), saturate(w), saturate(h), below};
}

bool ignoresMouse(const QList<QRectF> &regions, QPointF p)
{
    // With no regions at all, the whole window catches the mouse.
    if (regions.isEmpty())
        return false;
    for (const QRectF &r : regions) {
        // Raw members: QRectF keeps a negative size as given, and such a region never matches.
        if (!(r.width() > 0) || !(r.height() > 0))
            continue;
        if (r.x() - kHitMargin <= p.x() && p.x() <= r.x() + r.width() + kHitMargin
            && r.y() - kHitMargin <= p.y() && p.y() <= r.y() + r.height() + kHitMargin)
            return false;
    }
    return true;
}

int pulseIntervalMs(std::chrono::nanoseconds since)
{
    using namespace std::chrono;
    // Zero or negative durations give 0.
    if (since.count() <= 0)
        return 0;
    const auto secs = duration_cast<seconds>(since);
    // Whole seconds and the rest in whole milliseconds, both truncated. Example: 1.2345678 s gives
    // 1000 + 234 = 1234.
    const qint64 ms = qint64(secs.count()) * 1000 + (since - secs).count() / 1'000'000;
    return int(std::min<qint64>(ms, kMaxPulseIntervalMs));
}

double pulseIntensity(int intervalMs)
{
    // Bounds are inclusive: 220 ms gives 1.0, 221 ms gives 0.78.
    if (intervalMs <= 220)
        return 1.0;
    if (intervalMs <= 550)
        return 0.78;
    if (intervalMs <= 1200)
        return 0.56;
    return 0.4;
}

bool cursorMovedEnough(const std::optional<QPoint> &previous, QPoint cursor)
{
    if (!previous)
        return true;
    const qint64 dx = std::abs(qint64(cursor.x()) - previous->x());
    const qint64 dy = std::abs(qint64(cursor.y()) - previous->y());
    // Strictly greater: a move of exactly 8 pixels on both axes does not count. The 64-bit
    // difference cannot overflow.
    return dx > kGazeThreshold || dy > kGazeThreshold;
}

Gaze gazeToward(QPoint cursor, const PetFrame &pet)
{
    // Single precision is plenty for where the pet's eyes look.
    const float ox = float(pet.position.x()) + 0.5f * float(pet.size.width());
    // Example: pet at (0,0) sized 200×100 puts the eyes at (100,52); a cursor at (620,52) gives x
    // = 520 / 520 = 1.0, y = 0.
    const float oy = float(pet.position.y()) + 0.52f * float(pet.size.height());
    const float x = (float(cursor.x()) - ox) / 520.0f;
    const float y = (float(cursor.y()) - oy) / 420.0f;
    return Gaze{std::clamp(x, -1.0f, 1.0f), std::clamp(y, -1.0f, 1.0f)};
}

double jsonNumber(float value)
{
    char buffer[32];
    // One byte is held back for the terminator. to_chars writes the shortest text that reads back
    // as the same float, and strtod then reads that text as a double.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer - 1, value);
    if (ec != std::errc())
        return double(value);
    *end = '\0';
    return std::strtod(buffer, nullptr);
}

} // namespace ruvo::geometry
