#include "common/Text.h"

#include <QStringDecoder>

namespace ruvo {

bool isValidUtf8(const QByteArray &bytes)
{
    // Stateless: a stateful decoder keeps a cut-off sequence pending instead of failing on it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    [[maybe_unused]] const QString decoded = decoder(bytes);
    return !decoder.hasError();
}

} // namespace ruvo
