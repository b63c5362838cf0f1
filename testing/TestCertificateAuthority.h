// The build's test CA (made by "zeldeploy ca"): the paths of its certificates and keys by role,
// and their bytes. Link zel_testing_ca to use it.
#pragma once

#include "testing/SourceTree.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace Testing {

inline std::string TestCAFolder() {
    return BuildPath(ZEL_TEST_CA_DIR);
}

// "<folder>/<role>.pem", ".key" or ".der".
inline std::string TestCAFile(const std::string& role, const std::string& extension) {
    return TestCAFolder() + "/" + role + extension;
}

inline std::string ReadTestCAFile(const std::string& name) {
    std::ifstream in(TestCAFolder() + "/" + name, std::ios::binary);
    if (!in) throw std::runtime_error("test CA file missing: " + name);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace Testing
