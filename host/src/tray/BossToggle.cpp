#include "tray/BossToggle.h"

#include "app/WindowTable.h"
#include "bridge/EventNames.h"

namespace ruvo::tray {

void bossToggle(app::BossState &boss, DesktopPort &desktop)
{
    // Only the event thread writes the flag; the monitors just read it.
    const bool wasHidden = boss.hidden.load();
    boss.hidden.store(!wasHidden);
    if (wasHidden) {
        // The HUD, the control center and the awakening window stay hidden; the pages bring
        // the HUD back themselves.
        desktop.show(app::labels::Pet);
    } else {
        desktop.stopAwakeningSound();
        for (const QString &label : {app::labels::Pet, app::labels::Hud, app::labels::Settings, app::labels::Awakening})
            desktop.hideCompletely(label);
    }
    desktop.emitAll(events::Boss, !wasHidden);
}

void quickInput(DesktopPort &desktop)
{
    desktop.show(app::labels::Pet);
    desktop.unminimize(app::labels::Pet);
    desktop.focus(app::labels::Pet);
    desktop.emitAll(events::QuickInput);
}

} // namespace ruvo::tray
