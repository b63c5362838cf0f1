// The digest algorithms the deployment allows: one list for download hashes and one for the
// digests of signed content, each ordered strongest first. AllowableHashAlgorithms holds the
// process's two lists (both "sha256", "sha1" until the masthead sets them) behind one lock; readers
// get copies.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/formats/hashing/OpenSSLHashValue.h"
#include "foundation/text/strings/AutoUString.h"
#include "foundation/text/strings/CopiedUString.h"

#include <cstddef>
#include <vector>

// Digest names in order, strongest first, each kept as given.
class HashAlgorithms {
public:
    HashAlgorithms() = default;

    // Appends a copy of the name when it names a digest of the table (LookupHashAlgorithmNID);
    // otherwise throws InvalidHashAlgorithmName and leaves the list unchanged.
    void push_back(const UStringRef<UTF8>& name);
    void clear() { names_.clear(); }
    std::size_t size() const { return names_.size(); }
    bool empty() const { return names_.empty(); }
    UStringRef<UTF8> operator[](std::size_t index) const { return names_[index].Ref(); }

    // The names joined by "," without blanks; empty for an empty list.
    AutoUString<UTF8> ToString() const;

    // Same length, and position by position names of the same digest ("SHA256" equals "sha256").
    friend bool operator==(const HashAlgorithms& a, const HashAlgorithms& b);

private:
    std::vector<CopiedUString<UTF8>> names_;
};

class AllowableHashAlgorithms {
public:
    // The process's lists, made at the first call with both lists at their defaults.
    static AllowableHashAlgorithms& The();

    // Empties the list, then appends "sha256" and "sha1".
    static void PushDefaultAllowed(HashAlgorithms& list);

    // Replaces both lists by the names of `download` and `signature` that IsValidHashAlgorithm
    // accepts, in their order; the others are dropped without a word.
    void SetAlgorithms(const HashAlgorithms& download, const HashAlgorithms& signature);
    HashAlgorithms GetDownloadAlgorithms() const;
    HashAlgorithms GetSignatureAlgorithms() const;
    // The name is on the list, letter case ignored.
    bool IsDownloadAlgorithm(const UStringRef<UTF8>& name) const;
    bool IsSignatureAlgorithm(const UStringRef<UTF8>& name) const;
    // The same for the name of the value's algorithm.
    bool IsDownloadAlgorithm(const OpenSSLHashValue& value) const;
    bool IsSignatureAlgorithm(const OpenSSLHashValue& value) const;

    // The value to test with: for each name of `list` in order (strongest first), the first of
    // `values` whose algorithm name equals it, letter case ignored, the name passing
    // IsValidHashAlgorithm. Null when none does; the list order decides, not the values' order.
    static const OpenSSLHashValue* ChooseBestHash(const HashAlgorithms& list,
                                                  const std::vector<OpenSSLHashValue>& values);

    // The first position whose name equals `name` with letter case ignored goes to `index`, and
    // the answer is true; without one the answer is false and `index` is left alone.
    static bool IsInWhiteList(const HashAlgorithms& list, const UStringRef<UTF8>& name,
                              unsigned long& index);
    // The crypto library has a digest of exactly that name, and the system's table knows it.
    static bool IsValidHashAlgorithm(const UStringRef<UTF8>& name);
    // The first (strongest) and the last (weakest) name of the list that IsValidHashAlgorithm
    // accepts, as given; "sha1" when none is.
    static AutoUString<UTF8> StrongestHashAlgorithmFromList(const HashAlgorithms& list);
    static AutoUString<UTF8> WeakestHashAlgorithmFromList(const HashAlgorithms& list);

    // Whether to use a hash offered as "name:value" (pieces trimmed): its name must be on the
    // list (case ignored), at a position below `best` when `preferStronger`, else at `best` or
    // after it, and a valid digest; then `best` becomes that position. A caller keeping the
    // strongest of several offers starts with `best` at the largest value.
    static bool UseThisHash(const HashAlgorithms& list, const UStringRef<UTF8>& hashText,
                            bool preferStronger, unsigned long& best);

private:
    AllowableHashAlgorithms();

    HashAlgorithms download_;
    HashAlgorithms signature_;
};
