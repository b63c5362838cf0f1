// "json of file" end to end, under the C and C.UTF-8 locales: objects and arrays read from
// files, a document that is null, malformed and empty documents, files that are missing, and
// names beyond ASCII or not text at all; then a file gone since its value was made, and the
// registration.
#include "files/inspectors/json/FileJSON.h"
#include "files/inspectors/objects/tests/FileAnswers.h"

#include "foundation/io/fileerrors/FileErrorKinds.h"
#include "relevance/engine/registry/InspectorFunctions.h"
#include "relevance/types/core/StringFunctions.h"
#include "relevance/types/core/tests/VocabularyChecks.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using fileanswers::Case;

// @/odd holds a file whose name is not UTF-8; @/list three documents, read in name order, one of
// them null.
class Documents {
public:
    Documents() {
        for (const char* path : {"odd", "list", "folder.json"})
            std::filesystem::create_directories(folder.Child(path));
        folder.WriteFile("object.json", "{\"a\": 1}");
        folder.WriteFile("copy.json", "\n{ \"a\" : 1 }\n");
        folder.WriteFile("nested.json", "{\"b\": {\"c\": [5, 6]}, \"a\": true}");
        folder.WriteFile("null.json", " null\n");
        folder.WriteFile("trailing-comma.json", "{\"a\": 1,}");
        folder.WriteFile("truncated.json", "[1, 2");
        folder.WriteFile("two-documents.json", "{} {}");
        folder.WriteFile("empty.json", "");
        folder.WriteFile("latin1.json", "\"caf\xE9\"");
        folder.WriteFile("bom.json", "\xEF\xBB\xBF[true]");
        folder.WriteFile("caf\xC3\xA9.json", "{\"\xC3\xA9t\xC3\xA9\": \"\\u00e9\"}");
        folder.WriteFile("odd/caf\xE9", "[1, \"x\"]");
        folder.WriteFile("list/a", "[1]");
        folder.WriteFile("list/b", "\"two\"");
        folder.WriteFile("list/null", "null");
    }
    const std::string& Path() const { return folder.Path(); }

private:
    Testing::TemporaryFolder folder;
};

const Case documents[] = {
    {"type of json of file \"@/object.json\"", "json object"},
    {"names of keys of json of file \"@/object.json\"", "a"},
    {"value of key \"a\" of json of file \"@/object.json\" as integer", "1"},
    {"json of file \"@/object.json\" = json of file \"@/copy.json\"", "True"},
    {"json of file \"@/object.json\" = json of \"{%22a%22: 1}\"", "True"},
    {"path \"$.b.c[1]\" of json of file \"@/nested.json\"", "6"},
    {"keys of json of file \"@/nested.json\"", "a : true; b : {\"c\":[5,6]}"},
    // A document that is null has no value; neither has a file that is not there.
    {"exists json of file \"@/null.json\"", "False"},
    {"json of file \"@/null.json\"", "evaluate: ArgumentDoesNotExist"},
    {"json of file \"@/missing.json\"", "evaluate: ArgumentDoesNotExist"},
    {"json of file \"@/folder.json\"", "evaluate: ArgumentDoesNotExist"},
    // Malformed documents fail the evaluation, also where only their existence is asked.
    {"json of file \"@/trailing-comma.json\"", "evaluate: InvalidJSON"},
    {"exists json of file \"@/truncated.json\"", "evaluate: InvalidJSON"},
    {"json of file \"@/two-documents.json\"", "evaluate: InvalidJSON"},
    {"json of file \"@/empty.json\"", "evaluate: InvalidJSON"},
    // Bytes that are not UTF-8 pass as they stand, as in the json of a string; one leading
    // byte-order mark is skipped.
    {"json of file \"@/latin1.json\"", "caf\xE9"},
    {"json of file \"@/bom.json\"", "[true]"},
    // Names are taken by their bytes, whatever the locale.
    {"json of file \"@/caf\xC3\xA9.json\"", "{\"\xC3\xA9t\xC3\xA9\":\"\xC3\xA9\"}"},
    {"names of keys of json of file \"caf\xC3\xA9.json\" of folder \"@\"", "\xC3\xA9t\xC3\xA9"},
    {"jsons of binary named files of folder \"@/odd\"", "[1,\"x\"]"},
    // The null document adds nothing to the jsons of several files.
    {"jsons of files of folder \"@/list\"", "[1]; two"},
};

class FileDocuments : public fileanswers::LocaleTable<Documents> {};

TEST_P(FileDocuments, AnswerAlikeInEveryLocale) {
    ExpectTheAnswer();
}

INSTANTIATE_TEST_SUITE_P(Files, FileDocuments, fileanswers::InEveryLocale(documents));

TEST(FileJSONGetter, AFileGoneSinceItsValueWasMadeFailsWithTheFileError) {
    const Testing::TemporaryFolder folder;
    const file value =
        FileOfWorld(AsPlainInspectorString(ConstData(folder.WriteFile("gone.json", "[1]"))));
    EXPECT_EQ(JSONValueFromFile(Of{}, value).Tree()->Kind(), JSONKind::Array);
    std::filesystem::remove(folder.Child("gone.json"));
    EXPECT_THROW(JSONValueFromFile(Of{}, value), FileNotFoundError);
}

TEST(FileJSONVocabulary, JSONIsAPropertyOfFiles) {
    using namespace corevocabulary;
    const FingerprintFunction parameters = &DependsOnlyOnParameters;
    ExpectProperty({"file", "json", "jsons", "", "json value", parameters});
}

} // namespace
