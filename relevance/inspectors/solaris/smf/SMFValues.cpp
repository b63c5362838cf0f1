// Text helpers shared by the SMF inspector files.
#include "relevance/inspectors/solaris/smf/SMFValues.h"

#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/inspectors/system/InspectorText.h"
#include "relevance/types/core/StringFunctions.h"

inspector_string SMFText(const std::string& bytes) {
    return string_of(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::string SMFName(const inspector_string& key) {
    std::string name = UTF8Bytes(key);
    if (name.find('\0') != std::string::npos) throw NoSuchObject();
    return name;
}

std::string smf_time::toString(std::int64_t seconds, std::int32_t nanoseconds) {
    return std::to_string(seconds) + " seconds " + std::to_string(nanoseconds) + " nanoseconds";
}

void smf_snapshot::initParts() const {
    if (partsDetermined) return;
    auto base = SolSCF::Snaplevel::create(snapshot->localScope(), true);
    if (!SolSCF::getBaseSnaplevel(*snapshot, *base)) {
        auto next = SolSCF::Snaplevel::create(snapshot->localScope(), true);
        const bool noNext = SolSCF::getNextSnaplevel(*base, *next);
        instanceLevel = base;
        serviceLevel = noNext ? SharingPtr<SolSCF::Snaplevel>() : next;
    }
    partsDetermined = true;
}

SharingPtr<SolSCF::Snaplevel> smf_snapshot::getInstanceSnaplevel() const {
    initParts();
    if (!instanceLevel) throw NoSuchObject();
    return instanceLevel;
}

SharingPtr<SolSCF::Snaplevel> smf_snapshot::getServiceSnaplevel() const {
    initParts();
    if (!serviceLevel) throw NoSuchObject();
    return serviceLevel;
}
