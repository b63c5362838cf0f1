// A download-action transfer over TLS verifies the relay against the bundle that its own
// DoDownload assembled and carried with the request: the built-in bundle holding the relay's root
// lets it through, one holding a foreign root refuses it, and the process-wide trust settings
// stay untouched either way.
#include "agent/net/http/auth/AuthenticationHandler.h"
#include "agent/net/http/download/Download.h"
#include "agent/net/http/engine/RequestEngine.h"
#include "agent/net/http/tls/HttpsTrustSettings.h"
#include "agent/net/relayio/HeaderHandler.h"
#include "agent/settings/configfiles/tests/ConfigFilesFixture.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"
#include "testing/LoopbackRelay.h"
#include "testing/TestCertificateAuthority.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

namespace {

class DownloadTrustTest : public EmptySettingsFixture {
protected:
    void SetUp() override {
        EmptySettingsFixture::SetUp();
        storage = folder.Child("storage");
        ::mkdir(storage.c_str(), 0700);
        ::mkdir((storage + "/__ZELData").c_str(), 0700);
        ::mkdir((storage + "/__ZELData/ZEL Support").c_str(), 0700);
        StoragePath::SetStorageLocation(FileLocation(StdToUTF8Ref(storage)));
    }
    void TearDown() override {
        EXPECT_TRUE(WaitForRequestWorkers(std::chrono::seconds(10)));
        ResetHttpsTrustSettings();
    }

    void UseBuiltInBundle(const std::string& role) {
        std::ofstream(storage + "/__ZELData/ZEL Support/ca-bundle.crt", std::ios::binary)
            << Testing::ReadTestCAFile(role + ".pem");
    }

    TransportStatus FetchForAction(const std::string& url) {
        HeaderHandler handler(U8("DownloadTrustTest"));
        handler.downloadAction = true;
        AuthenticationHandler auth;
        GetStopFunctor never;
        unsigned long long bytes = 0;
        Download download(URLPath(StdToUTF8Ref(url)));
        return download.DoDownload(FileLocation(StdToUTF8Ref(folder.Child("target"))), bytes, false,
                                   handler, auth, nullptr, never);
    }

    std::string storage;
};

TEST_P(DownloadTrustTest, RequestCarriesItsOwnBundle) {
    Testing::LoopbackRelay relay;
    const std::string url =
        "https://127.0.0.1:" + std::to_string(relay.Port()) + "/sites/actionsite/1/fullsite";
    UseBuiltInBundle("root");
    const TransportStatus trusted = FetchForAction(url);
    EXPECT_EQ(trusted.Code(), TransportStatus::StatusSuccess) << UTF8ToStd(trusted.GetText().Ref());
    UseBuiltInBundle("foreign-root");
    const TransportStatus refused = FetchForAction(url);
    EXPECT_EQ(refused.Code(), TransportStatus::StatusGeneralTransportFailure);
    EXPECT_EQ(UTF8ToStd(refused.TransportStatusHelperText()), "SSL3 (socket error -13)");
    const HttpsTrustSettings settings = ReadHttpsTrustSettings(HttpsEngine::RequestEngine);
    EXPECT_TRUE(settings.downloadCABundle.IsEmpty());
    EXPECT_FALSE(settings.allowUntrustedSites);
}

INSTANTIATE_TEST_SUITE_P(Locales, DownloadTrustTest, ::testing::Values("C", "C.UTF-8"));

} // namespace
