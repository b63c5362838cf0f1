// Union and intersection of algorithm sets.
#include "foundation/formats/hashing/HashAlgorithmSet.h"

HashAlgorithmSet& HashAlgorithmSet::operator|=(const HashAlgorithmSet& other) {
    nids_.insert(other.nids_.begin(), other.nids_.end());
    return *this;
}

HashAlgorithmSet& HashAlgorithmSet::operator&=(const HashAlgorithmSet& other) {
    // One merge walk over the two ordered sets.
    auto mine = nids_.begin();
    auto theirs = other.nids_.begin();
    while (mine != nids_.end()) {
        if (theirs == other.nids_.end() || *mine < *theirs) {
            mine = nids_.erase(mine);
        } else if (*theirs < *mine) {
            ++theirs;
        } else {
            ++mine;
            ++theirs;
        }
    }
    return *this;
}
