// Addresses go to the desktop's default handler through Qt, which starts it directly with the
// address as one argument: no shell ever reads it.
#include "platform/UrlOpener.h"

#include <QDesktopServices>

namespace ruvo::platform {
namespace {

class DesktopUrlOpener final : public UrlOpener {
public:
    bool open(const QUrl &url) override { return QDesktopServices::openUrl(url); }
};

} // namespace

std::unique_ptr<UrlOpener> createUrlOpener() { return std::make_unique<DesktopUrlOpener>(); }

} // namespace ruvo::platform
