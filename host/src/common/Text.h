#pragma once
#include <QByteArray>

namespace ruvo {

// Whether the bytes are UTF-8 throughout, a sequence cut off at the end included.
bool isValidUtf8(const QByteArray &bytes);

} // namespace ruvo
