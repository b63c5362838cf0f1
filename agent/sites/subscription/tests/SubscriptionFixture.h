// What the subscription tests share: a storage folder with the site database and the advice
// list, under the C or C.UTF-8 locale; mastheads signed by the test authority; and subscription
// services that record what they are asked, in order.
#pragma once

#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/crypto/revocations/RevocationStore.h"
#include "agent/sites/Site.h"
#include "agent/sites/SiteMapHolder.h"
#include "agent/sites/advice/AdvicePool.h"
#include "agent/sites/advice/ContentAdviceList.h"
#include "agent/sites/masthead/Masthead.h"
#include "agent/sites/subscription/AddSite.h"
#include "agent/sites/subscription/SubscriptionServices.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"
#include "testing/TestCertificateAuthority.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace SubscriptionTesting {

constexpr char cActionSiteURL[] =
    "http://127.0.0.1:52311/cgi-bin/vavoravozovu/ZELGatherMirror.exe/actionsite";

inline std::string Text(const UStringRef<UTF8>& text) {
    return UTF8ToStd(text);
}

inline std::string PathOf(const FileLocation& location) {
    return reinterpret_cast<const char*>(location.LibPath().begin());
}

// Records every request, as "kind" or "kind:argument", in order.
class RecordingServices : public SubscriptionServices {
public:
    MastheadRelevanceGuard* RelevanceGuard() override { return guard; }
    void MastheadIncompatible() override { calls.push_back("incompatible"); }
    void MastheadInvalidSignature() override { calls.push_back("invalid-signature"); }
    void DebugMessage(std::string_view text) override {
        calls.push_back("debug:" + std::string(text));
    }
    void YieldCpu() override { calls.push_back("yield"); }
    std::uint64_t ComputerId() override {
        calls.push_back("computer-id");
        return 7;
    }
    void SetFullReportNeeded() override { calls.push_back("full-report"); }
    Site* ActionSite() override { return actionSite; }
    FileLocation ActionMastheadLocation() override { return masthead; }
    std::vector<CopiedUString<UTF8>> CustomSiteNames() override {
        std::vector<CopiedUString<UTF8>> out;
        for (const std::string& name : names)
            out.emplace_back(StdToUTF8Ref(name));
        return out;
    }
    // Subscribes as the agent's start-up code does, from the masthead without evaluating it.
    Site* SubscribeCustomSite(const FileLocation& location, const UStringRef<UTF8>& name) override {
        calls.push_back("subscribe:" + Text(name));
        Masthead loaded;
        if (!ParseMasthead(location, loaded, false)) return nullptr;
        return AddSite(loaded, name).GetSite(false);
    }
    void SiteLogEntry(Site& site, std::string_view text) override {
        calls.push_back("log:" + Text(site.Name()) + ":" + std::string(text));
    }
    void NotifyDeletionSite(Site& site) override {
        calls.push_back("notify-deletion:" + Text(site.Name()));
    }
    void DeleteSite(Site& site) override {
        calls.push_back("delete:" + Text(site.Name()));
        AdvicePool::DeleteSite(site);
    }
    void MarkSiteSetChanged() override { calls.push_back("site-set-changed"); }

    // The recorded calls of one kind (the text before ':').
    std::vector<std::string> Of(const std::string& kind) const {
        std::vector<std::string> out;
        for (const std::string& call : calls)
            if (call.substr(0, call.find(':')) == kind) out.push_back(call);
        return out;
    }

    std::vector<std::string> calls;
    MastheadRelevanceGuard* guard = nullptr;
    Site* actionSite = nullptr;
    FileLocation masthead;
    std::vector<std::string> names;
};

// The headers of an action-site masthead gathered from `gatherURL`.
inline std::string MastheadHeaders(const std::string& gatherURL,
                                   const std::string& organization = "ZEL Test, Unit") {
    std::string headers = "organization: " + organization + "\n";
    if (!gatherURL.empty()) headers += "x-dravin-site-gather-url: " + gatherURL + "\n";
    return headers + "x-dravin-site-name: actionsite\n"
                     "x-dravin-site-masthead-version: 2\n"
                     "x-relevant-when: true\n";
}

inline std::string MastheadEntity(const std::string& headers) {
    return "Content-Type: multipart/related; type=\"Application/x-Dravin-Site-Masthead\"; "
           "boundary=\"PARTS\"\n" +
           headers + "\n--PARTS\nContent-Type: text/plain\n\nabout\n--PARTS--\n";
}

class SubscriptionFixture : public testing::TestWithParam<const char*> {
    Testing::ScopedLocale locale_;

protected:
    void SetUp() override {
        ASSERT_TRUE(locale_.Use(GetParam())) << GetParam();
        CryptoInitialisationState::The().MarkInitialized("libZELcrypto");
        X509RevocationStore::The().Clear();
        StoragePath::Reset();
        StoragePath::SetStorageLocation(FileLocation(StdToUTF8Ref(storage.Path())));
        ::mkdir(PathOf(StoragePath::GetDataLocation()).c_str(), 0700);
        advice = std::make_unique<ContentAdviceList>();
        AdviceList::Install(advice.get());
        SubscriptionServices::Install(&services);
    }
    void TearDown() override {
        SubscriptionServices::Install(nullptr);
        AdvicePool::DestroyAll();
        Site::DestroyAll();
        advice.reset();
        AdviceList::Install(nullptr);
        SiteMapHolder::ReleaseAll();
        Site::CloseSiteDataDb();
        StoragePath::Reset();
        X509RevocationStore::The().Clear();
    }

    // Signs `entity` as the test deployment's site owner into the scratch file `name`.
    FileLocation Signed(const std::string& entity, const std::string& name) {
        const std::string input = scratch.WriteFile(name + ".entity", entity);
        const std::string carried =
            scratch.WriteFile("carried.pem", Testing::ReadTestCAFile("registrar.pem"));
        const std::string output = scratch.Child(name);
        const std::string command = std::string(ZEL_OPENSSL) + " smime -sign -md sha256 -in '" +
                                    input + "' -signer '" + Testing::TestCAFile("owner", ".pem") +
                                    "' -inkey '" + Testing::TestCAFile("owner", ".key") +
                                    "' -certfile '" + carried + "' -out '" + output + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return FileLocation(StdToUTF8Ref(output));
    }
    FileLocation SignedMasthead(const std::string& gatherURL = cActionSiteURL,
                                const std::string& organization = "ZEL Test, Unit") {
        return Signed(MastheadEntity(MastheadHeaders(gatherURL, organization)), "masthead.azqm");
    }

    // A listed site of `type` at `url`, saved.
    static Site* MakeSite(const SiteType& type, const std::string& url, const std::string& name) {
        Site* site = Site::CreateSite(type, URL(StdToUTF8Ref(url)), StdToUTF8Ref(name), U8(""));
        if (site != nullptr) site->Save(7);
        return site;
    }
    static SiteType ActionType() {
        SiteType type;
        type.SetMasterActionType();
        return type;
    }
    static SiteType CustomType(const std::string& tag) {
        return SiteType(true, 0, U8(""), StdToUTF8Ref(tag), false);
    }

    Testing::TemporaryFolder storage;
    Testing::TemporaryFolder scratch;
    std::unique_ptr<ContentAdviceList> advice;
    RecordingServices services;
};

} // namespace SubscriptionTesting
