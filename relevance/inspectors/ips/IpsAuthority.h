// ips_authority_info: one publisher ("authority") of an IPS image as its settings file describes
// it in the section "authority_<name>". Every value is kept as the file gives it.
#pragma once

#include "relevance/inspectors/ips/IpsSettings.h"

#include <string>

class ips_authority_info {
public:
    static constexpr const char* inspectorTypeName = "ips authority info";

    ips_authority_info() = default;
    explicit ips_authority_info(std::string name) : nameOfAuthority(std::move(name)) {}

    // Stores one setting of the publisher's section: texts are replaced, lists appended to (an
    // element already held is skipped), flags set to whether the value is exactly "True".
    // Unknown names are ignored.
    void AcceptAnotherSetting(const std::string& name, const std::string& value);

    const std::string& NameOfAuthority() const { return nameOfAuthority; }
    const ips_string_collection& Origins() const { return origins; }
    const ips_string_collection& ApprovedCaCerts() const { return approvedCaCerts; }
    const std::string& RefreshSeconds() const { return refreshSeconds; }
    const std::string& SslKey() const { return sslKey; }
    bool Sticky() const { return sticky; }
    bool Disabled() const { return disabled; }
    const ips_string_collection& IntermediateCerts() const { return intermediateCerts; }
    const std::string& Prefix() const { return prefix; }
    const ips_string_collection& SignatureRequiredNames() const { return signatureRequiredNames; }
    const std::string& RegistrationUri() const { return registrationUri; }
    bool Registered() const { return registered; }
    const ips_string_collection& Mirrors() const { return mirrors; }
    const ips_string_collection& RevokedCaCerts() const { return revokedCaCerts; }
    const ips_string_collection& RelatedUris() const { return relatedUris; }
    const std::string& Description() const { return description; }
    const ips_string_collection& SigningCaCerts() const { return signingCaCerts; }
    const ips_string_collection& LegalUris() const { return legalUris; }
    const ips_string_collection& ProxiedUrls() const { return proxiedUrls; }
    const std::string& Uuid() const { return uuid; }
    const std::string& SslCert() const { return sslCert; }
    const std::string& RepoName() const { return repoName; }
    const std::string& SortPolicy() const { return sortPolicy; }
    const std::string& Alias() const { return alias; }
    const std::string& CollectionType() const { return collectionType; }

private:
    std::string nameOfAuthority;
    ips_string_collection origins;
    ips_string_collection approvedCaCerts;
    std::string refreshSeconds;
    std::string sslKey;
    bool sticky = false;
    bool disabled = false;
    ips_string_collection intermediateCerts;
    std::string prefix;
    ips_string_collection signatureRequiredNames;
    std::string registrationUri;
    bool registered = false;
    ips_string_collection mirrors;
    ips_string_collection revokedCaCerts;
    ips_string_collection relatedUris;
    std::string description;
    ips_string_collection signingCaCerts;
    ips_string_collection legalUris;
    ips_string_collection proxiedUrls;
    std::string uuid;
    std::string sslCert;
    std::string repoName;
    std::string sortPolicy;
    std::string alias;
    std::string collectionType;
};
