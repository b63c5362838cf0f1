// The peer download cache in this form: it answers no peer, and keeps the peer-sharing settings
// and the deployment id of the action site.
#include "agent/net/peers/VornhiveDownloadCache.h"

#include <gtest/gtest.h>

namespace {

TEST(VornhiveDownloadCache, KeepsItsSettingsAndTheDeploymentId) {
    VornhiveDownloadCache cache;
    EXPECT_FALSE(cache.MayAnswerPeers());
    EXPECT_FALSE(cache.GetSettings().enabled);
    cache.ConfigurePeerCache(PeerCacheSettings{true});
    EXPECT_TRUE(cache.GetSettings().enabled);
    cache.ReconfigurePeerCache(PeerCacheSettings{false});
    EXPECT_FALSE(cache.GetSettings().enabled);

    EXPECT_EQ(cache.GetDeploymentId(), "");
    cache.UpdateDeploymentId("1234567");
    EXPECT_EQ(cache.GetDeploymentId(), "1234567");
    EXPECT_FALSE(cache.MayAnswerPeers());
}

TEST(VornhiveDownloadCache, AnInstalledCacheAnswersUntilRemoved) {
    VornhiveDownloadCache replacement;
    VornhiveDownloadCache& own = VornhiveDownloadCache::The();
    VornhiveDownloadCache::Install(&replacement);
    EXPECT_EQ(&VornhiveDownloadCache::The(), &replacement);
    VornhiveDownloadCache::Install(nullptr);
    EXPECT_EQ(&VornhiveDownloadCache::The(), &own);
}

} // namespace
