// The commands of these tests start programs and transfers: they run in private agent folders.
#include "testing/OptFoldersEnvironment.h"

namespace {
const bool registered = Testing::UsePrivateOptFoldersInThisProgram();
} // namespace
