// Reading the fixture files kept in a folder's tests/data directory.
#pragma once

#include "testing/SourceTree.h"

#include <string>

namespace Testing {

// The whole content of a file, as bytes; throws std::runtime_error when it cannot be read.
std::string ReadWholeFile(const std::string& path);
// The same, or empty when the file cannot be read.
std::string ReadFileIfThere(const std::string& path);

} // namespace Testing

// The fixture `name` from the tests/data folder of the test executable's own folder.
#define ZEL_FIXTURE_PATH(name) (::Testing::SourcePath(ZEL_TEST_DATA_DIR) + "/" + (name))
#define ZEL_READ_FIXTURE(name) (::Testing::ReadWholeFile(ZEL_FIXTURE_PATH(name)))
