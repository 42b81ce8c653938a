#pragma once
// The four windows of the program and their fixed attributes.
#include <QList>
#include <QSize>
#include <QString>

namespace ruvo::app {

inline constexpr auto kProductName = "砚川工伴";

namespace labels {
inline const QString Pet = QStringLiteral("pet");
inline const QString Hud = QStringLiteral("pet-hud");
inline const QString Settings = QStringLiteral("settings");
inline const QString Awakening = QStringLiteral("awakening");
} // namespace labels

struct WindowSpec {
    QString label;
    QString page;
    QString title;
    QSize size;    // logical pixels
    QSize minSize; // empty: none
    bool transparent;
    bool decorations;
    bool shadow; // left to the window manager / compositor on X11
    bool resizable;
    bool alwaysOnTop;
    bool skipTaskbar;
    bool visible;
    bool centred;
    bool focusable;
    bool focused;
};

// In creation order.
const QList<WindowSpec> &windowTable();

} // namespace ruvo::app
