// Filling a publisher record from the lines of its settings sections.
#include "relevance/inspectors/ips/IpsAuthority.h"

#include <variant>

// Stores one name and value pair of a settings section in the matching member of the record. A
// table links setting names to members, and the kind of member decides the conversion: lists are
// parsed, strings copied as they are, flags compared with "True". A name that is not in the table
// is ignored without an error.
void ips_authority_info::AcceptAnotherSetting(const std::string& name, const std::string& value) {
    using Field = std::variant<ips_string_collection*, std::string*, bool*>;
    // The table holds addresses of this object's members, so it is built on each call and must not
    // become static.
    const struct {
        const char* name;
        Field field;
    } fields[] = {
        {"origins", &origins},
        {"approved_ca_certs", &approvedCaCerts},
        {"repo.refresh_seconds", &refreshSeconds},
        {"ssl_key", &sslKey},
        {"sticky", &sticky},
        {"disabled", &disabled},
        {"intermediate_certs", &intermediateCerts},
        {"prefix", &prefix},
        {"property.signature-required-names", &signatureRequiredNames},
        {"repo.registration_uri", &registrationUri},
        {"repo.registered", &registered},
        {"mirrors", &mirrors},
        {"revoked_ca_certs", &revokedCaCerts},
        {"repo.related_uris", &relatedUris},
        {"repo.description", &description},
        {"signing_ca_certs", &signingCaCerts},
        {"repo.legal_uris", &legalUris},
        {"property.proxied-urls", &proxiedUrls},
        {"uuid", &uuid},
        {"ssl_cert", &sslCert},
        {"repo.name", &repoName},
        {"repo.sort_policy", &sortPolicy},
        {"alias", &alias},
        {"repo.collection_type", &collectionType},
    };
    for (const auto& entry : fields) {
        if (name != entry.name) continue;
        // get_if returns a pointer to the pointer held in the variant, hence the double
        // dereference. A flag is true for exactly "True"; "true" or "1" clears it.
        if (auto* list = std::get_if<ips_string_collection*>(&entry.field))
            (*list)->LoadFromString(value, true);
        else if (auto* text = std::get_if<std::string*>(&entry.field))
            **text = value;
        else
            *std::get<bool*>(entry.field) = value == "True";
        return;
    }
}
