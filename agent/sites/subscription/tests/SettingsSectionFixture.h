// A test fixture over an empty agent settings file, read again, under the locale the test is
// given; SetIn adds a name to a section of the agent's settings store.
#pragma once

#include "agent/settings/NamedSettingStores.h"
#include "agent/settings/configfiles/tests/ConfigFilesFixture.h"
#include "foundation/core/time/Instant.h"

#include <gtest/gtest.h>

class SettingsSectionFixture : public EmptySettingsFixture {
protected:
    static bool SetIn(const char* section, const char* name) {
        return UnixPlatform::ZELSettingStore().Set(StdToUTF8Ref(section), StdToUTF8Ref(name),
                                                   U8("1"), Instant::Now(), nullptr);
    }
};
