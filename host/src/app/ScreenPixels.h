#pragma once
// Physical (device) pixels against Qt's logical ones. Qt keeps each screen's top-left corner at
// its physical position and scales only inside the screen, so a point converts about the
// corner of the screen it lies on; multiplying by the scale alone is right only for a screen
// at (0, 0).
#include <QPoint>
#include <QRect>

class QScreen;

namespace ruvo::app {

// origin + (point − origin) × factor, rounded half away from zero and kept within int.
QPoint scaledAbout(QPointF point, QPoint origin, double factor);

QRect physicalRect(const QScreen *screen);
// About the screen holding the point, else about `fallback`; without either the point is
// taken as it is.
QPoint toPhysical(QPoint logical, const QScreen *fallback);
// About `screen`; without one the point is taken as it is.
QPoint toLogical(QPoint physical, const QScreen *screen);
// The screen whose physical rectangle holds the point, else the primary one (may be null).
QScreen *screenAtPhysical(QPoint physical);

} // namespace ruvo::app
