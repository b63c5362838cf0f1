// Digesting one stream with several algorithms, and digesting files.
#include "foundation/formats/hashing/HashSet.h"

#include "foundation/formats/hashing/EVPInitializer.h"
#include "foundation/io/fileutil/ReadFile.h"

DataReceiver& HashSet::operator()(HashAlgorithmSet algorithms) {
    algorithms_ = std::move(algorithms);
    for (std::int32_t nid : algorithms_) {
        auto receiver = std::make_unique<OpenSSLHashReceiver>();
        (*receiver)(GetEVP_MD(nid));
        fanOut_.insert(receiver.get());
        receivers_[nid] = std::move(receiver);
    }
    return *this;
}

const OpenSSLHashReceiver* HashSet::Get(std::int32_t nid) const {
    const auto found = receivers_.find(nid);
    return found == receivers_.end() ? nullptr : found->second.get();
}

void HashSet::Start() {
    for (DataReceiver* receiver : fanOut_)
        receiver->Start();
}

void HashSet::Receive(ConstData bytes) {
    for (DataReceiver* receiver : fanOut_)
        receiver->Receive(bytes);
}

void HashSet::ReceiveEnd() {
    for (DataReceiver* receiver : fanOut_)
        receiver->ReceiveEnd();
}

OpenSSLHashValue HashFile(const FileLocation& file, const EVP_MD* digest, std::uint64_t start) {
    OpenSSLHashReceiver receiver;
    ReadFile(file, receiver(digest), start, nullptr);
    return receiver.Value();
}

OpenSSLHashValue HashFile(const FileLocation& file, const EVP_MD* digest, std::uint64_t start,
                          std::uint64_t end) {
    OpenSSLHashReceiver receiver;
    ReadFile(file, receiver(digest), start, end, nullptr);
    return receiver.Value();
}

void HashFile(const FileLocation& file, const HashAlgorithmSet& algorithms, HashSet& hashes) {
    ReadFile(file, hashes(algorithms), 0, nullptr);
}
