// A test suite base with one OVKEvalContext over a temporary storage folder, built once per suite
// (building the context loads the storage folder's site maps).
#pragma once

#include "files/storage/StoragePath.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "testing/TemporaryFolder.h"
#include "tools/query/context/OVKEvalContext.h"

#include <gtest/gtest.h>

#include <cstdint>

class OVKEvalContextSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        storage = new Testing::TemporaryFolder();
        const std::string& path = storage->Path();
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(path.data());
        StoragePath::SetStorageLocation(FileLocation(UStringRef<UTF8>(bytes, bytes + path.size())));
        context = new OVKEvalContext();
    }
    static void TearDownTestSuite() {
        delete context;
        context = nullptr;
        delete storage;
        storage = nullptr;
    }

    static inline Testing::TemporaryFolder* storage = nullptr;
    static inline OVKEvalContext* context = nullptr;
};
