// The relevance "computer id": the number by which the server knows this computer, 0 before the
// agent has one. Results that use it hold until the id changes: the global dependency
// "ComputerID" fingerprints the id's eight bytes.
#include "agent/inspectors/deployment/DeploymentSnapshot.h"
#include "relevance/engine/templates/InspectorTypeInfo.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/types/core/Integer.h"
#include "relevance/types/time/DependencyNode.h"

#include <cstdint>

namespace {

void FingerprintComputerID(Fingerprinter& fingerprinter) {
    const std::uint64_t id = DeploymentSnapshot().computerId;
    FingerprintBytewise(fingerprinter, id);
}

const DependencyNode& ComputerIDDependencyNode() {
    static const DependencyNode node("ComputerID", &FingerprintComputerID);
    return node;
}

// Ids of 2^63 and above read as the negative integer with the same 64 bits.
integer ComputerID() {
    return integer(static_cast<std::int64_t>(DeploymentSnapshot().computerId));
}

// The dependency is registered before the property.
const DependencyNode& dependency = ComputerIDDependencyNode();
const Prop computerId("computer id", "computer ids", &ComputerID,
                      &DependsOn<ComputerIDDependencyNode>);

} // namespace
