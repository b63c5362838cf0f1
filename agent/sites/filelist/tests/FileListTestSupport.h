// Support for the site file list tests: the signature set of a masthead signed by the test CA's
// owner (the keys of a file list signature policy), and documents signed with the crypto
// library's command-line signer, and deployments made by the test deployment generator.
#pragma once

#include "agent/crypto/pkcs7/PKCS7Objects.h"
#include "agent/crypto/signatures/SignatureSets.h"
#include "agent/masthead/MastheadHeaderSet.h"
#include "agent/sites/filelist/FileListReceiver.h"
#include "agent/sites/masthead/MastheadSignaturePolicy.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/hashing/HashAlgorithmNames.h"
#include "foundation/formats/hashing/HashSet.h"
#include "testing/SourceTree.h"
#include "testing/TemporaryFolder.h"
#include "testing/TestCertificateAuthority.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace FileListTesting {

inline std::string Text(UStringRef<UTF8> text) {
    return UTF8ToStd(text);
}

// What a reader or a merger delivered.
class Collector : public FileListReceiver {
public:
    void Start(const FileListHeaderSet& h) override {
        ++starts;
        headers = h;
    }
    void ReceiveFileListEntry(const STDFileItem& item) override { items.push_back(item); }
    void ReceiveEnd() override { ++ends; }

    int starts = 0;
    int ends = 0;
    FileListHeaderSet headers;
    std::vector<STDFileItem> items;
};

// `entity` signed by `role` as a multipart/signed document, `registrar` carried beside it.
inline std::string SignedByCLI(const Testing::TemporaryFolder& folder, const std::string& entity,
                               const std::string& role = "owner",
                               const std::string& registrar = "registrar") {
    static int made = 0;
    const std::string name = "signed" + std::to_string(made++);
    const std::string input = folder.WriteFile(name + ".entity", entity);
    const std::string certificates =
        folder.WriteFile(name + ".pem", Testing::ReadTestCAFile(registrar + ".pem"));
    const std::string output = folder.Child(name + ".out");
    const std::string command = std::string(ZEL_OPENSSL) + " smime -sign -md sha256 -in '" + input +
                                "' -signer '" + Testing::TestCAFile(role, ".pem") + "' -inkey '" +
                                Testing::TestCAFile(role, ".key") + "' -certfile '" + certificates +
                                "' -out '" + output + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(output, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The masthead's signature set: a signature by the owner over a masthead entity, accepted by the
// masthead policy.
class MastheadKeys {
public:
    explicit MastheadKeys(const std::string& role = "owner",
                          const std::string& registrar = "registrar") {
        const std::string content = "masthead entity";
        const std::string input = folder_.WriteFile("entity", content);
        const std::string certificates =
            folder_.WriteFile("certs.pem", Testing::ReadTestCAFile(registrar + ".pem"));
        const std::string output = folder_.Child("signature.der");
        const std::string command = std::string(ZEL_OPENSSL) +
                                    " smime -sign -binary -outform DER -md sha256 -in '" + input +
                                    "' -signer '" + Testing::TestCAFile(role, ".pem") +
                                    "' -inkey '" + Testing::TestCAFile(role, ".key") +
                                    "' -certfile '" + certificates + "' -out '" + output + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream in(output, std::ios::binary);
        const std::string der{std::istreambuf_iterator<char>(in), {}};
        AutoBIO bio = NewBIO(ConstData(der.data(), der.size()));
        set.Add(ReadPKCS7(bio.Get()));
        HashSet hashes;
        StartReceiveAndEnd(hashes(HashAlgorithmSet(nidSHA256)),
                           ConstData(content.data(), content.size()));
        set.VerifySigners(hashes);
        headers_.gatherURL =
            "http://127.0.0.1:52311/cgi-bin/vavoravozovu/ZELGatherMirror.exe/actionsite";
        MastheadSignaturePolicy policy;
        set.AuthorizeSigners(policy(headers_, MastheadTypeSet::EnterpriseAndActionSites()));
        EXPECT_EQ(set.AuthorizedSignerCount(), 1u);
    }

    SignatureSet set;

private:
    Testing::TemporaryFolder folder_;
    MastheadHeaderSet headers_;
};

// A deployment made by the test deployment generator (ZEL_PYTHON3, ZEL_DEPLOY_SCRIPT) with the
// extra arguments given.
class GeneratedDeployment {
public:
    explicit GeneratedDeployment(const std::string& arguments) {
        const std::string command =
            std::string(ZEL_PYTHON3) + " '" + Testing::SourcePath(ZEL_DEPLOY_SCRIPT) +
            "' make --ca '" + Testing::TestCAFolder() + "' --out '" + folder_.Child("deployment") +
            "' --port 52311 " + arguments + " > '" + folder_.Child("make.out") + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }
    std::string Path(const std::string& relative) const {
        return folder_.Child("deployment/" + relative);
    }
    FileLocation Location(const std::string& relative) const {
        return FileLocation(StdToUTF8Ref(Path(relative)));
    }

private:
    Testing::TemporaryFolder folder_;
};

} // namespace FileListTesting
