// A folder under the system's temporary directory that exists for the lifetime of the object
// and is removed, with everything inside it, when the object is destroyed.
#pragma once

#include <string>

namespace Testing {

class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& Path() const { return path_; }
    // The path of `name` inside the folder (nothing is created).
    std::string Child(const std::string& name) const { return path_ + "/" + name; }
    // Writes `content` to the file `name` inside the folder and returns its path.
    std::string WriteFile(const std::string& name, const std::string& content) const;

private:
    std::string path_;
};

} // namespace Testing
