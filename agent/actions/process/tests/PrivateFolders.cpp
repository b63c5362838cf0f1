// These tests start programs: they run in private agent folders.
#include "testing/OptFoldersEnvironment.h"

namespace {
const bool registered = Testing::UsePrivateOptFoldersInThisProgram();
} // namespace
