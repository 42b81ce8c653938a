#pragma once
// The pet and HUD geometry commands: resize_pet_window, show_pet_hud,
// hide_pet_hud, sync_pet_hud_position and p0_set_hit_regions.
#include "bridge/CommandTable.h"
#include "geometry/PetGeometry.h"

#include <QSizeF>
#include <memory>

namespace ruvo::app {
class WindowSet;
struct BossState;
struct HitRegions;
} // namespace ruvo::app

namespace ruvo::geometry {

// What the commands do to the windows, kept abstract so that the command logic is tested
// without real windows. Every step is best effort: a missing window is skipped.
class PetWindowPort {
public:
    virtual ~PetWindowPort() = default;
    virtual bool bossHidden() const = 0;
    virtual void resizePet(QSizeF logical) = 0;
    virtual bool hudExists() const = 0;
    virtual bool hudVisible() const = 0;
    virtual bool hudHasNativeHandle() const = 0;
    // The pet's geometry and monitors, with the requested HUD size (logical).
    virtual HudPlacementInput placementInput(double width, double height) const = 0;
    // Operating-system level: the HUD at the placement (physical), in the top-most band, shown
    // without activation unless `focus`; then always-on-top through the shell (+ focus).
    virtual void showHudPlaced(const HudPlacement &placement, double scale, bool focus) = 0;
    // Through the shell: a logical size, a physical position when there is one, shown,
    // always-on-top (+ focus).
    virtual void showHudShell(QSizeF logical, std::optional<QPoint> physical, double scale, bool focus) = 0;
    // Moves and resizes the HUD without activating it or changing its visibility.
    virtual void moveHudPlaced(const HudPlacement &placement, double scale) = 0;
    virtual void moveHudShell(QSizeF logical, QPoint physical, double scale) = 0;
    virtual void hideHud() = 0;
};

// The port over the real windows.
std::shared_ptr<PetWindowPort> windowSetPort(app::WindowSet &windows, const app::BossState &boss);

// Command logic (event thread).
bridge::Answer showPetHud(PetWindowPort &port, double width, double height, bool focus);
bridge::Answer syncPetHudPosition(PetWindowPort &port, double width, double height);
bridge::Answer setHitRegions(app::HitRegions &regions, const QJsonValue &rects);

void declarePetGeometryCommands(bridge::CommandTable &table, std::shared_ptr<PetWindowPort> port,
                                app::HitRegions &regions);

} // namespace ruvo::geometry
