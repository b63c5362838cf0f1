// A test fixture over an empty agent settings file, read again, under the locale the test is
// given ("C" or "C.UTF-8"); SetIn adds a name to a section of the agent's settings store.
#pragma once

#include "agent/settings/NamedSettingStores.h"
#include "agent/settings/configfiles/tests/ConfigFilesFixture.h"
#include "foundation/core/time/Instant.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

class SettingsSectionFixture : public ConfigFilesFixture,
                               public testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        ASSERT_TRUE(locale.Use(GetParam()));
        Replace(paths.client, "");
        SetConfigFileToReparse();
        ReparseConfigFile();
    }
    static bool SetIn(const char* section, const char* name) {
        return UnixPlatform::ZELSettingStore().Set(StdToUTF8Ref(section), StdToUTF8Ref(name),
                                                   U8("1"), Instant::Now(), nullptr);
    }

    Testing::ScopedLocale locale;
};
