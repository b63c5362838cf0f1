// Running test code that looks for processes by name, or signals them, where it sees only the
// processes it started itself: a private process-id namespace with its own /proc.
#pragma once

#include <functional>
#include <string>

namespace Testing {

// Runs `body` as the first process of a new process-id namespace, in a private mount namespace
// with a fresh /proc, and returns its result (0 to 255) as an exit status; a body that throws or
// ends by a signal gives 255. The body's process is the namespace's init: it should reap its
// children. Nothing the body changes in memory reaches the caller.
int RunWithPrivateProcessList(const std::function<int()>& body);

// Whether this process may make such a namespace (tried once); `why` tells why not.
bool CanUsePrivateProcessList(std::string& why);

} // namespace Testing
