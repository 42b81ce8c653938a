/*
 * The page's commands for sizing the pet and for showing, moving and hiding the HUD, plus the
 * replacement of the click-through regions. The command logic sees the windows only through
 * PetWindowPort: it asks for a HudPlacementInput, runs placeHud on it, then calls either the
 * placed path, when the HUD has a native window, or the shell path. WindowSetPort implements the
 * port over the WindowSet: it reads the pet's physical frame, scale and monitors, and positions
 * the HUD by converting physical points to logical ones on the screen found there.
 * declarePetGeometryCommands registers all five commands, each holding a copy of the shared port.
 */
#include "geometry/PetWindowCommands.h"

#include "app/ManagedState.h"
#include "app/ScreenPixels.h"
#include "app/WindowSet.h"
#include "platform/WindowSystem.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QScreen>
#include <QWindow>
#include <QWidget>

#include <algorithm>

namespace ruvo::geometry {

using bridge::Answer;
using bridge::ArgSpec;
using bridge::ArgType;
using bridge::Call;

Answer showPetHud(PetWindowPort &port, double width, double height, bool focus)
{
    // While hidden by the boss state, and when there is no HUD, nothing is shown and the answer is
    // false.
    if (port.bossHidden())
        return Answer::result(false);
    if (!port.hudExists())
        return Answer::result(false);
    const HudPlacementInput input = port.placementInput(width, height);
    const double scale = input.scale.value_or(1.0);
    const std::optional<HudPlacement> placed = placeHud(input);
    // Without pet geometry the HUD is still shown at the requested size with no position, and the
    // answer is false.
    if (!placed) {
        port.showHudShell(QSizeF(width, height), std::nullopt, scale, focus);
        return Answer::result(false);
    }
    // A native window takes the physical placement; otherwise the requested logical size is used
    // with the placed corner. Either way the answer tells whether the HUD went below the pet.
    if (port.hudHasNativeHandle())
        port.showHudPlaced(*placed, scale, focus);
    else
        port.showHudShell(QSizeF(width, height), QPoint(placed->x, placed->y), scale, focus);
    return Answer::result(placed->below);
}

Answer syncPetHudPosition(PetWindowPort &port, double width, double height)
{
    // Only a HUD that exists and is visible is moved, so syncing never shows it; if no placement
    // can be made, it stays where it is.
    if (!port.hudExists() || !port.hudVisible())
        return Answer::result();
    const HudPlacementInput input = port.placementInput(width, height);
    const double scale = input.scale.value_or(1.0);
    if (const auto placed = placeHud(input)) {
        if (port.hudHasNativeHandle())
            port.moveHudPlaced(*placed, scale);
        else
            port.moveHudShell(QSizeF(width, height), QPoint(placed->x, placed->y), scale);
    }
    return Answer::result();
}

Answer setHitRegions(app::HitRegions &regions, const QJsonValue &rects)
{
    QList<QRectF> list;
    // A value that is not an array reads as empty and clears every region. Missing keys read as 0,
    // which gives zero-size regions that the hit test skips.
    const QJsonArray array = rects.toArray();
    list.reserve(array.size());
    for (const QJsonValue &item : array) {
        const QJsonObject r = item.toObject();
        // QRectF keeps a zero or negative size as given; the hit test skips those.
        list.append(QRectF(r.value("x").toDouble(), r.value("y").toDouble(), r.value("w").toDouble(),
                           r.value("h").toDouble()));
    }
    // The list is built first and swapped in under the lock, so a reader holding the lock sees the
    // old list or the new one, never part of either.
    QMutexLocker locker(&regions.lock);
    regions.rects = std::move(list);
    return Answer::result();
}

void declarePetGeometryCommands(bridge::CommandTable &table, std::shared_ptr<PetWindowPort> port,
                                app::HitRegions &regions)
{
    // The handlers copy the shared port pointer, so the port lives as long as the table keeps the
    // commands. regions is captured by reference and must outlive the table.
    auto sync = [&table](QString name, QList<ArgSpec> args, bridge::SyncHandler handler,
                         QList<bridge::StateKind> needs = {}) {
        table.add(bridge::Command{std::move(name), std::move(args), std::move(handler), {}, std::move(needs)});
    };
    const QList<ArgSpec> size{{"width", ArgType::Number}, {"height", ArgType::Number}};

    sync("resize_pet_window", size, [port](const Call &call) {
        port->resizePet(QSizeF(call.number("width"), call.number("height")));
        return Answer::result();
    });
    // show_pet_hud takes an extra Boolean focus on top of width and height, and declares that it
    // needs the Boss state.
    sync("show_pet_hud", size + QList<ArgSpec>{{"focus", ArgType::Boolean, true}},
         [port](const Call &call) {
             return showPetHud(*port, call.number("width"), call.number("height"), call.flag("focus"));
         },
         {bridge::StateKind::Boss});
    sync("hide_pet_hud", {}, [port](const Call &) {
        port->hideHud();
        return Answer::result();
    });
    sync("sync_pet_hud_position", size, [port](const Call &call) {
        return syncPetHudPosition(*port, call.number("width"), call.number("height"));
    });
    sync("p0_set_hit_regions", {{"rects", ArgType::Rects}},
         [&regions](const Call &call) { return setHitRegions(regions, call.args.value("rects")); },
         {bridge::StateKind::HitRegions});
}

// ---- the real windows ------------------------------------------------------------------------

namespace {

using app::physicalRect;
using app::screenAtPhysical;
using app::toLogical;

// Qt sizes are whole logical pixels; keep them inside what a widget accepts.
QSize logicalSize(QSizeF size)
{
    // Zero, negative and NaN sizes become 1 (NaN rounds to 0 first); huge ones stop at
    // QWIDGETSIZE_MAX.
    auto side = [](double v) { return std::clamp(roundSaturated(v), 1, QWIDGETSIZE_MAX); };
    return QSize(side(size.width()), side(size.height()));
}

class WindowSetPort final : public PetWindowPort {
public:
    WindowSetPort(app::WindowSet &windows, const app::BossState &boss) : m_windows(windows), m_boss(boss) {}

    bool bossHidden() const override { return m_boss.hidden.load(); }

    void resizePet(QSizeF logical) override
    {
        if (app::PageWindow *pet = m_windows.find(app::labels::Pet))
            pet->setFixedSize(logicalSize(logical));
    }

    bool hudExists() const override { return hud() != nullptr; }
    bool hudVisible() const override { return hud() && hud()->isVisible(); }
    bool hudHasNativeHandle() const override { return hud() && hud()->windowHandle(); }

    HudPlacementInput placementInput(double width, double height) const override
    {
        HudPlacementInput in;
        in.width = width;
        in.height = height;
        if (QScreen *primary = QGuiApplication::primaryScreen())
            in.primaryMonitor = physicalRect(primary);
        app::PageWindow *pet = m_windows.find(app::labels::Pet);
        if (!pet)
            return in;
        in.pet = PetFrame{pet->outerPositionPhysical(), pet->outerSizePhysical()};
        // The scale is the pet's device pixel ratio; with no native window it stays empty and
        // placement uses 1.0.
        if (QWindow *handle = pet->windowHandle())
            in.scale = handle->devicePixelRatio();
        // The monitor is the one under the centre of the pet's frame, or else the one its native
        // window is on.
        QScreen *screen = QGuiApplication::screenAt(pet->frameGeometry().center());
        if (!screen && pet->windowHandle())
            screen = pet->windowHandle()->screen();
        if (screen)
            in.petMonitor = physicalRect(screen);
        return in;
    }

    void showHudPlaced(const HudPlacement &p, double scale, bool focus) override
    {
        app::PageWindow *w = hud();
        if (!w)
            return;
        // Dividing by the scale turns the physical size back into logical pixels. Example: 270 ×
        // 66 at scale 1.5 gives 180 × 44.
        place(w, QSizeF(p.width / scale, p.height / scale), QPoint(p.x, p.y));
        present(w, focus);
    }

    // The scale argument is unused; the position is converted on the screen found at the physical
    // point.
    void showHudShell(QSizeF logical, std::optional<QPoint> physical, double, bool focus) override
    {
        app::PageWindow *w = hud();
        if (!w)
            return;
        w->setFixedSize(logicalSize(logical));
        if (physical)
            w->move(toLogical(*physical, screenAtPhysical(*physical)));
        present(w, focus);
    }

    void moveHudPlaced(const HudPlacement &p, double scale) override
    {
        if (app::PageWindow *w = hud())
            place(w, QSizeF(p.width / scale, p.height / scale), QPoint(p.x, p.y));
    }

    void moveHudShell(QSizeF logical, QPoint physical, double) override
    {
        if (app::PageWindow *w = hud())
            place(w, logical, physical);
    }

    void hideHud() override { m_windows.hideCompletely(app::labels::Hud); }

private:
    app::PageWindow *hud() const { return m_windows.find(app::labels::Hud); }

    static void place(app::PageWindow *w, QSizeF logical, QPoint physical)
    {
        // Size first: a move then lands on the final rectangle in one go.
        w->setFixedSize(logicalSize(logical));
        w->move(toLogical(physical, screenAtPhysical(physical)));
    }

    void present(app::PageWindow *w, bool focus)
    {
        // Shown in the top-most band without taking focus from whatever the user works in,
        // unless the HUD opens for typing.
        w->setAttribute(Qt::WA_ShowWithoutActivating, !focus);
        // The flag is only set when it is missing, because changing a widget's window flags hides
        // it and would undo the show that follows.
        if (!(w->windowFlags() & Qt::WindowStaysOnTopHint))
            w->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        m_windows.show(w);
        w->raise();
        // Focus is asked for twice: through Qt, then through the window system on the native
        // window, when there is one.
        if (focus) {
            w->activateWindow();
            if (w->windowHandle())
                m_windows.windowSystem().raiseAndActivate(w->windowHandle());
        }
    }

    app::WindowSet &m_windows;
    const app::BossState &m_boss;
};

} // namespace

// The port keeps references to windows and boss, so both must outlive it.
std::shared_ptr<PetWindowPort> windowSetPort(app::WindowSet &windows, const app::BossState &boss)
{
    return std::make_shared<WindowSetPort>(windows, boss);
}

} // namespace ruvo::geometry
