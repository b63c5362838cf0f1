// Fast query documents for tests, written by the test deployment generator's "query" command
// with the build's test CA, and the masthead keys they are read under.
#pragma once

#include "testing/SourceTree.h"
#include "testing/TemporaryFolder.h"
#include "testing/TestCertificateAuthority.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace FastQueryTesting {

inline std::string Quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// Writes a query document with `arguments` (each one argument of `zeldeploy query`) into
// `folder` and returns its path.
inline std::string WriteQueryDocument(const Testing::TemporaryFolder& folder,
                                      const std::vector<std::string>& arguments) {
    static int made = 0;
    const std::string out = folder.Child("query" + std::to_string(made++) + ".txt");
    std::string command = std::string(ZEL_PYTHON3) + " " +
                          Quoted(Testing::SourcePath(ZEL_DEPLOY_SCRIPT)) + " query --ca " +
                          Quoted(Testing::TestCAFolder()) + " --out " + Quoted(out);
    for (const std::string& argument : arguments)
        command += " " + Quoted(argument);
    command += " > " + Quoted(out + ".log") + " 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return out;
}

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace FastQueryTesting
