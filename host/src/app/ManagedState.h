#pragma once
// Host state shared by the event thread and the monitor threads, created before the windows.
#include <QKeyCombination>
#include <QList>
#include <QMutex>
#include <QRectF>
#include <atomic>
#include <optional>

namespace ruvo::app {

// True while the boss key has every window hidden.
struct BossState {
    std::atomic<bool> hidden{false};
};

// The global shortcut registered for each role. Take `bossLock` before `quickLock`.
struct DynamicShortcuts {
    QMutex bossLock;
    std::optional<QKeyCombination> boss;
    QMutex quickLock;
    std::optional<QKeyCombination> quick;
};

// Rectangles of the pet window (logical pixels) that catch the mouse in click-through mode.
struct HitRegions {
    QMutex lock;
    QList<QRectF> rects;
};

struct ManagedState {
    BossState boss;
    DynamicShortcuts shortcuts;
    HitRegions hitRegions;
};

} // namespace ruvo::app
