#include "app/WindowTable.h"

namespace ruvo::app {

const QList<WindowSpec> &windowTable()
{
    static const QList<WindowSpec> table{
        // label, page, title, size, min, transparent, decorations, shadow, resizable, top, skipTaskbar, visible, centred, focusable, focused
        {labels::Pet, "index.html", "砚川工伴", {140, 140}, {}, true, false, false, false, true, true, true, false, true, true},
        {labels::Hud, "pet-hud.html", "砚川工伴 · 悬浮面板", {276, 176}, {}, true, false, false, false, true, true, false, false, true, true},
        {labels::Settings, "settings.html", "砚川工伴 · 控制中心", {1120, 780}, {860, 600}, false, true, true, true, false, false, false, true, true, true},
        {labels::Awakening, "awakening.html", "砚川工伴 · 系统觉醒", {1080, 700}, {}, true, false, false, false, true, true, true, true, false, true},
    };
    return table;
}

} // namespace ruvo::app
