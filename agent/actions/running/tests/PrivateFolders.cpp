// The actions of these tests run programs and file commands: they run in private agent folders.
#include "testing/OptFoldersEnvironment.h"

namespace {
const bool registered = Testing::UsePrivateOptFoldersInThisProgram();
} // namespace
