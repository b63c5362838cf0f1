// The built-in table of equivalent subjects: pairs of certificates, each pair two issues of one
// site certificate under different subject names, which name comparison treats as one subject.
// The certificates are built into the program as Base64 DER lines; the process has one table,
// made by the crypto set-up (InitializeEquivalentSubjectHolder) and read-only afterwards.
#pragma once

#include "foundation/io/cryptoseam/AutoX509.h"

#include <string>
#include <utility>
#include <vector>

class EquivalentSubjectHolder {
public:
    // The built-in table. Throws CreateX509Failed for a line that is not a certificate.
    EquivalentSubjectHolder();
    // A table of the certificates of `base64Lines`, the two of a pair on consecutive lines (a
    // last line without a partner is ignored).
    explicit EquivalentSubjectHolder(const std::vector<std::string>& base64Lines);
    EquivalentSubjectHolder(const EquivalentSubjectHolder&) = delete;
    EquivalentSubjectHolder& operator=(const EquivalentSubjectHolder&) = delete;

    // The pairs (first, second) in table order; the certificates belong to the holder.
    const std::vector<std::pair<X509*, X509*>>& Pairs() const { return pairs_; }

private:
    std::vector<std::pair<X509*, X509*>> pairs_;
    std::vector<AutoX509> certificates_;
};

// The built-in Base64 lines.
std::vector<std::string> BuiltInEquivalentSubjectLines();
// Makes the process's table now (the crypto set-up calls it before the first verification).
void InitializeEquivalentSubjectHolder();
// The process's table, made at the first call.
const EquivalentSubjectHolder& TheEquivalentSubjectHolder();
// The certificate whose DER the Base64 text encodes. Throws CreateX509Failed.
AutoX509 ReadBase64EncodedX509String(const std::string& text);
