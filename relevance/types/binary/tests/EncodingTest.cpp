// The encoding value: its default, and names kept as given up to 48 bytes.
#include "relevance/types/binary/Encoding.h"

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/text/charset/ProcessEncodings.h"
#include "relevance/types/binary/tests/BinaryTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Reads names back out of encoding values, to compare a default value with the local set and a
// named one with the text it was made from.
std::string NameOf(const encoding& value) {
    return MakeString(value.Value().Name());
}

TEST(EncodingTest, DefaultIsTheLocalSet) {
    const SavedEncodingLabels saved;
    EXPECT_EQ(NameOf(encoding()), GetLocalEncodingName());
    InitializeEncoding("ISO-8859-1", false);
    // Compared with the name in force now, after the labels were set anew.
    EXPECT_EQ(NameOf(encoding()), GetLocalEncodingName());
}

TEST(EncodingTest, NamesAreKeptAsGivenUpTo48Bytes) {
    // An unknown and an empty name are accepted too, so only the length is checked here.
    for (const std::string& name : {std::string("Shift_JIS"), std::string("no-such-set"),
                                    std::string(), std::string(48, 'n')})
        EXPECT_EQ(NameOf(EncodingOfWorld(Str(name))), name);
    EXPECT_THROW(EncodingOfWorld(Str(std::string(49, 'n'))), ConstDataCapacityExceeded);
}

} // namespace
