#pragma once
// The pure rules behind the pet's geometry and the monitors' readings:
// where the HUD goes, which points of the pet catch the mouse, how strong an input pulse is
// and where the pet looks. No windows, no clocks: the callers bring the numbers.
#include <QList>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <chrono>
#include <optional>

namespace ruvo::geometry {

// ---- HUD placement (physical pixels unless said otherwise) -----------------------------------

struct PetFrame {
    QPoint position; // outer top-left
    QSize size;      // outer size
};

struct HudPlacementInput {
    std::optional<PetFrame> pet;          // nothing: the pet's geometry could not be read
    std::optional<double> scale;          // the pet window's scale factor
    std::optional<QRect> petMonitor;      // full rectangle of the monitor holding the pet
    std::optional<QRect> primaryMonitor;  // the fallback monitor
    double width = 0;                     // requested HUD size, logical pixels
    double height = 0;
};

struct HudPlacement {
    qint32 x = 0;
    qint32 y = 0;
    qint32 width = 0;
    qint32 height = 0;
    bool below = false;

    bool operator==(const HudPlacement &) const = default;
};

// Centred above the pet, below it when there is no room above, kept inside the monitor with
// an 8-pixel margin. Nothing when the pet's position or size is unknown.
std::optional<HudPlacement> placeHud(const HudPlacementInput &in);

// Round half away from zero, then saturate to the 32-bit range.
qint32 roundSaturated(double v);

// ---- Click-through hit test (logical pixels of the pet's client area) ------------------------

// Margin around each region that still catches the mouse, so that a cursor sliding onto the
// pet is caught a little before it reaches the drawn shape.
inline constexpr double kHitMargin = 4.0;

// True when the mouse should fall through at `point`: there are regions and none of them
// (with a positive size, enlarged by the margin, bounds inclusive) holds the point.
bool ignoresMouse(const QList<QRectF> &regions, QPointF point);

// ---- Input pulses -------------------------------------------------------------------------------

inline constexpr int kMaxPulseIntervalMs = 5000;

// Whole milliseconds since the previous pulse, at most 5000.
int pulseIntervalMs(std::chrono::nanoseconds sincePreviousPulse);

// 1.0 up to 220 ms, 0.78 up to 550, 0.56 up to 1200, 0.4 above.
double pulseIntensity(int intervalMs);

// ---- Cursor gaze ---------------------------------------------------------------------------------

inline constexpr int kGazeThreshold = 8; // pixels the cursor must move on some axis

struct Gaze {
    float x = 0;
    float y = 0;
};

// True unless the cursor stayed within 8 pixels on both axes of the previous position.
bool cursorMovedEnough(const std::optional<QPoint> &previous, QPoint cursor);

// Direction from the pet's eyes (horizontal centre, 52 % of its height) to the cursor: full
// deflection at 520 pixels sideways or 420 pixels down; each axis clamped to −1..1.
Gaze gazeToward(QPoint cursor, const PetFrame &pet);

// A single-precision value as the JSON number that prints the same (0.3f → 0.3, not
// 0.30000001192092896).
double jsonNumber(float value);

} // namespace ruvo::geometry
