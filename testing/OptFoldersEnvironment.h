// For test programs that run action commands, programs and transfers in their own process: a
// global test environment that moves the whole program, before its first test, into a private
// mount namespace whose /var/opt and /etc/opt are empty folders of its own, so that nothing the
// tests start reads or writes this computer's agent folders. Where the namespace cannot be made
// (not root), the program says so once and runs as it is.
#pragma once

namespace Testing {

// Registers the environment; call once from a static initialiser of the test program.
bool UsePrivateOptFoldersInThisProgram();

} // namespace Testing
