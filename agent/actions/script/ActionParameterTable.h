// ActionParameterTable: the named parameters of one action, in the order they were added. A
// parameter is defined by the text `"name"="value"`, optionally with the word secure before the
// value; secure values arrive enciphered with the action and are deciphered once, just before the
// action runs. Names are unique without regard to ASCII case. The "parameter" command, the
// prefetch parser and the reader of action messages add parameters; the running action owns the
// table.
//
// Names are percent-decoded as bytes of the content exchange (zqv) set; values are decoded so
// only when the caller asks. The conversions between UTF-8 and the zqv set are process-wide and
// default to those of the agent's transcoding set-up.
#pragma once

#include "agent/sites/filelist/transform/STDFileTransform.h"
#include "foundation/core/textview/UStringRef.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class ActionParameterTable {
public:
    enum APAddError : std::uint32_t {
        added = 0,
        syntaxError = 1,
        nameExists = 2,
        transcodeFailure = 3,
    };

    struct ActionParameterItem {
        std::string name;
        std::string value;
        bool secure = false;
    };

    using FromUTF8Function = bool (*)(UStringRef<UTF8> text, std::string& out, const char* context);
    using ToUTF8Function = bool (*)(std::string_view text, std::string& out, const char* context);

    // Installs the conversions (null: the operations that need one fail).
    static void SetTranscodeFunctions(FromUTF8Function utf8ToLocal, FromUTF8Function utf8ToZqv,
                                      ToUTF8Function zqvToUTF8);

    ActionParameterTable() = default;
    ActionParameterTable(const ActionParameterTable& other) = default;
    // Takes copies of every item, the pre-download count and the deciphering state.
    ActionParameterTable& operator=(const ActionParameterTable& other) = default;

    // Parses one definition and appends it; on any result but `added` the table is unchanged.
    APAddError Add(std::string_view text, bool decodePercent);
    // The first parameter of that name (ASCII case ignored): its value and whether it is secure.
    bool Find(std::string_view name, std::string_view& value, bool& secure) const;
    bool HaveSecureActionParameter() const;
    // Deciphers every secure value in place (Base64 of the enciphered zqv bytes). Raises
    // ActionParameterDecryptionFailure when the transform is not the enciphered kind or a value
    // does not decipher or convert; once that happened every later call raises it too. A second
    // call after success does nothing.
    void DecryptSecureActionParameters(const STDFileTransform& transform);
    // Records the number of parameters; RemovePreDownloadEntries drops those added since.
    void MarkPreDownloadEntries();
    void RemovePreDownloadEntries();

    std::size_t Count() const { return items.size(); }
    const ActionParameterItem& Item(std::size_t index) const { return items[index]; }

private:
    enum DecryptionState : std::uint32_t { notDeciphered = 0, deciphering = 1, deciphered = 2 };

    std::vector<ActionParameterItem> items;
    std::size_t preDownloadCount = 0;
    std::uint32_t decryptionState = notDeciphered;
};
