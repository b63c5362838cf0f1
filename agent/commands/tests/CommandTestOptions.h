// The option values of a command test program: one set, with its storage folder in a temporary
// folder, installed before the first use of the options manager.
#pragma once

#include "agent/control/options/OptionsManager.h"
#include "agent/control/options/tests/FakeOptionValues.h"
#include "testing/TemporaryFolder.h"

inline FakeOptionValues& CommandTestValues() {
    static FakeOptionValues values;
    static Testing::TemporaryFolder storage;
    static const bool installed = [] {
        values.storageDefault = storage.Path();
        OptionsManager::InstallOptionValues(values);
        return true;
    }();
    (void)installed;
    return values;
}
