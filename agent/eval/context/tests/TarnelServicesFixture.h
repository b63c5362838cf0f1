// A test fixture for the agent's inspector services under the locale the test is given: the
// executable location in a temporary folder (holding a file "ZELClient"), the client state reset
// around each test, and an inspector context with a quiet timing port. A test installs its
// services in InstallServices, after the reset; they are taken away again before the next reset.
#pragma once

#include "agent/eval/context/TarnelContext.h"
#include "agent/eval/context/TarnelServices.h"
#include "agent/eval/evaluator/tests/QuietPortHelper.h"
#include "files/inspectors/client/Client.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

class TarnelServicesFixture : public testing::TestWithParam<const char*> {
protected:
    virtual void InstallServices() = 0;
    // Undoes what InstallServices did beyond installing the services.
    virtual void UninstallServices() {}

    void SetUp() override {
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
        folder.WriteFile("ZELClient", "agent");
        StoragePath::SetExecutableLocation(FileLocation(StdToUTF8Ref(folder.Child("ZELClient"))));
        ResetClientForTesting();
        InstallServices();
    }
    void TearDown() override {
        TarnelServices::Install(nullptr);
        UninstallServices();
        ResetClientForTesting();
        StoragePath::Reset();
    }

    Testing::ScopedLocale locale;
    Testing::TemporaryFolder folder;
    Testing::QuietPortHelper helper;
    TarnelContext context{helper};
};
