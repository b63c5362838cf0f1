// HashAlgorithmSet: a set of digest algorithms by NID, iterated in ascending NID order. It never
// holds 0; whether a NID is in the algorithm table is checked where the NID is used.
#pragma once

#include <cstdint>
#include <set>

class HashAlgorithmSet {
public:
    HashAlgorithmSet() = default;
    explicit HashAlgorithmSet(std::int32_t nid) { Insert(nid); }
    HashAlgorithmSet(std::int32_t first, std::int32_t second) : HashAlgorithmSet(first) {
        Insert(second);
    }
    HashAlgorithmSet(std::int32_t first, std::int32_t second, std::int32_t third)
        : HashAlgorithmSet(first, second) {
        Insert(third);
    }

    // Adds the NID; 0 is ignored.
    void Insert(std::int32_t nid) {
        if (nid != 0) nids_.insert(nid);
    }
    bool Contains(std::int32_t nid) const { return nids_.count(nid) != 0; }
    void Erase(std::int32_t nid) { nids_.erase(nid); }
    bool Empty() const { return nids_.empty(); }
    unsigned Size() const { return static_cast<unsigned>(nids_.size()); }
    void Clear() { nids_.clear(); }

    // Union in place.
    HashAlgorithmSet& operator|=(const HashAlgorithmSet& other);
    // Intersection in place: keeps the NIDs present in both.
    HashAlgorithmSet& operator&=(const HashAlgorithmSet& other);

    std::set<std::int32_t>::const_iterator begin() const { return nids_.begin(); }
    std::set<std::int32_t>::const_iterator end() const { return nids_.end(); }
    friend bool operator==(const HashAlgorithmSet&, const HashAlgorithmSet&) = default;

private:
    std::set<std::int32_t> nids_;
};
