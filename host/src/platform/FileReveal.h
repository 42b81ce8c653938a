#pragma once
// Showing a file in the desktop's file manager.
#include <QString>
#include <memory>

namespace ruvo::platform {

class FileReveal {
public:
    virtual ~FileReveal() = default;
    // Opens the file's folder with the file selected, or at least the folder. Never waits for
    // the file manager; failures are ignored.
    virtual void reveal(const QString &path) = 0;
};

std::unique_ptr<FileReveal> createFileReveal();

} // namespace ruvo::platform
