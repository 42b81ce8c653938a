#pragma once
// Qt's key codes as X key symbols, for the keys a global shortcut may name.
#include <Qt>
#include <cstdint>

namespace ruvo::platform::x11 {

// 0 when the key has no symbol we grab.
std::uint32_t keySymbolFor(Qt::Key key);

} // namespace ruvo::platform::x11
