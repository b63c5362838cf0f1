// The HTTPS server's worker in this form: one instance at a time, made paused, the masthead it
// is given, never a server to start, and the end of its thread when destroyed.
#include "agent/webserver/manager/ClientHttpServerManager.h"

#include "foundation/core/textview/StdTextViews.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

class QuickServerSleep final : public WorkerSleep {
public:
    void MilliSecondSleep(std::uint32_t milliseconds) override {
        std::this_thread::sleep_for(std::chrono::microseconds(milliseconds * 10));
    }
};

TEST(ClientHttpServerManager, OneInstanceAtATimeThatNeverServes) {
    QuickServerSleep sleep;
    EXPECT_FALSE(ClientHttpServerManager::IsInitialized());
    auto manager = ClientHttpServerManager::Init(true, true, sleep);
    EXPECT_TRUE(ClientHttpServerManager::IsInitialized());
    EXPECT_EQ(&ClientHttpServerManager::The(), manager.get());
    EXPECT_THROW(ClientHttpServerManager::Init(false, true, sleep), ClientHttpServerManagerExists);
    EXPECT_TRUE(manager->Serves());
    EXPECT_FALSE(manager->ShouldStartHttpServer());

    manager->SetMastheadLocation(FileLocation(U8("/etc/opt/ZEL/actionsite.azqm")));
    EXPECT_STREQ(reinterpret_cast<const char*>(manager->GetMastheadLocation().LibPath().begin()),
                 "/etc/opt/ZEL/actionsite.azqm");
    EXPECT_TRUE(manager->Pause(100));
    EXPECT_TRUE(manager->IsPaused());
    EXPECT_TRUE(manager->Resume(100));
    EXPECT_FALSE(manager->IsPaused());

    manager.reset();
    EXPECT_FALSE(ClientHttpServerManager::IsInitialized());
}

} // namespace
