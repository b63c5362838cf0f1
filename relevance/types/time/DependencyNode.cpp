// Registration of a named global dependency for the lifetime of its node.
#include "relevance/types/time/DependencyNode.h"

DependencyNode::DependencyNode(const char* name, GlobalDependencyFunction fingerprint) {
    Register_Global_Dependency(&block, GlobalDependencyRegistrationBlock::size, name, fingerprint);
}

DependencyNode::~DependencyNode() {
    Unregister_Global_Dependency(&block);
}

void DependencyNode::AddTo(Fingerprinter& fingerprinter) const {
    Fingerprint_Global(&fingerprinter, &block);
}
