/*
 * Converts points between Qt's logical pixels and physical pixels by scaling about the top-left
 * corner of the screen involved. physicalRect gives each screen's physical extent, which
 * screenAtPhysical searches to find the screen under a physical point.
 */
#include "app/ScreenPixels.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ruvo::app {

static int roundedInt(double v)
{
    const double r = std::round(v); // halves away from zero
    // Clamping before the cast keeps very large or very small results within int.
    return int(std::clamp(r, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

QPoint scaledAbout(QPointF point, QPoint origin, double factor)
{
    return QPoint(roundedInt(origin.x() + (point.x() - origin.x()) * factor),
                  roundedInt(origin.y() + (point.y() - origin.y()) * factor));
}

QRect physicalRect(const QScreen *screen)
{
    const QRect g = screen->geometry();
    const double s = screen->devicePixelRatio();
    // Only the size is scaled. With ratio 1.5, a 1280×720 screen at (1280, 0) becomes 1920×1080,
    // still at (1280, 0).
    return QRect(g.topLeft(), QSize(roundedInt(g.width() * s), roundedInt(g.height() * s)));
}

QPoint toPhysical(QPoint logical, const QScreen *fallback)
{
    const QScreen *screen = QGuiApplication::screenAt(logical);
    if (!screen)
        screen = fallback;
    if (!screen)
        return logical;
    // With ratio 2 on a screen at (1920, 0), logical (2000, 100) becomes (1920 + 80 × 2, 0 + 100 ×
    // 2) = (2080, 200).
    return scaledAbout(logical, screen->geometry().topLeft(), screen->devicePixelRatio());
}

QPoint toLogical(QPoint physical, const QScreen *screen)
{
    if (!screen)
        return physical;
    return scaledAbout(physical, screen->geometry().topLeft(), 1.0 / screen->devicePixelRatio());
}

QScreen *screenAtPhysical(QPoint physical)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    const auto found = std::find_if(screens.begin(), screens.end(),
                                    [physical](const QScreen *s) { return physicalRect(s).contains(physical); });
    return found != screens.end() ? *found : QGuiApplication::primaryScreen();
}

} // namespace ruvo::app
