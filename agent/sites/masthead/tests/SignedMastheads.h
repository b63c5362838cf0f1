// Masthead texts for tests: an entity with the action site's headers and a multipart body, its
// parts, and the entity signed with the test CA's keys by the crypto library's command-line
// signer (one signer or several).
#pragma once

#include "testing/TemporaryFolder.h"
#include "testing/TestCertificateAuthority.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace SignedMastheads {

// The entity (LF line ends) signed by each of `roles`, with `registrar` carried.
inline std::string SignedBy(const std::string& entity, const std::vector<std::string>& roles,
                            const std::string& registrar = "registrar") {
    static Testing::TemporaryFolder folder;
    static int made = 0;
    const std::string name = std::to_string(made++);
    const std::string input = folder.WriteFile(name + ".entity", entity);
    const std::string certificates =
        folder.WriteFile(name + ".pem", Testing::ReadTestCAFile(registrar + ".pem"));
    const std::string output = folder.Child(name + ".azqm");
    std::string command = std::string(ZEL_OPENSSL) + " smime -sign -md sha256 -in '" + input + "'";
    for (const std::string& role : roles)
        command += " -signer '" + Testing::TestCAFile(role, ".pem") + "' -inkey '" +
                   Testing::TestCAFile(role, ".key") + "'";
    command += " -certfile '" + certificates + "' -out '" + output + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(output, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string SignedByCLI(const std::string& entity, const std::string& role = "owner",
                               const std::string& registrar = "registrar") {
    return SignedBy(entity, {role}, registrar);
}

inline std::string Entity(const std::string& parts,
                          const std::string& typeParameter = "application/x-Dravin-Site-Masthead",
                          const std::string& headers = "") {
    return "Content-Type: multipart/related; type=\"" + typeParameter +
           "\"; boundary=\"PARTS\"\n"
           "x-dravin-site-gather-url: "
           "http://127.0.0.1:52311/cgi-bin/vavoravozovu/ZELGatherMirror.exe/actionsite\n"
           "x-dravin-site-name: actionsite\n"
           "organization: ZEL Test Organization\n" +
           headers + "\n" + parts + "--PARTS--\n";
}

inline std::string Part(const std::string& headers, const std::string& body) {
    return "--PARTS\n" + headers + "\n" + body + "\n";
}

} // namespace SignedMastheads
