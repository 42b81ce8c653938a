#pragma once
// Handing an address to the desktop's default handler (the browser, the mail program).
#include <QUrl>
#include <memory>

namespace ruvo::platform {

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // Starts the handler without a shell and without waiting; false when it could not start.
    virtual bool open(const QUrl &url) = 0;
};

std::unique_ptr<UrlOpener> createUrlOpener();

} // namespace ruvo::platform
