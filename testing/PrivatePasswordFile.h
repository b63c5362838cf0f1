// A password database of a test's own: its lines in a file bind-mounted over /etc/passwd in a
// private mount namespace, so that the C library's lookups (getpwnam_r) find the test's users
// and this computer's file is never touched.
#pragma once

#include "testing/TemporaryFolder.h"

#include <string>

namespace Testing {

// In a private mount namespace the caller is already in: `file` over /etc/passwd. An empty text
// on success, else what failed. The program launcher of the agent's tests uses it.
std::string BindPasswordFile(const std::string& file);

// For the lifetime of the object, the calling thread (a test's main thread) sees `lines` as
// /etc/passwd, in a mount namespace of that thread's own, made once; other threads see this
// computer's file. The test skips with Why() when it is not Available() (not root, or no
// namespaces).
class PrivatePasswordFile {
public:
    explicit PrivatePasswordFile(const std::string& lines);
    ~PrivatePasswordFile();
    PrivatePasswordFile(const PrivatePasswordFile&) = delete;
    PrivatePasswordFile& operator=(const PrivatePasswordFile&) = delete;

    bool Available() const { return why_.empty(); }
    const std::string& Why() const { return why_; }

private:
    TemporaryFolder folder_;
    std::string why_;
};

} // namespace Testing
