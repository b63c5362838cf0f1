// The fixed text of InsufficientPrivileges; its exception copier is registered here, so that it
// keeps its class when handed to another thread.
#include "relevance/engine/registry/InsufficientPrivileges.h"

#include "foundation/text/errors/ExceptionCopier.h"

namespace {

const ExceptionCopierRegistration<InsufficientPrivileges> copier;

} // namespace

ConstData InsufficientPrivileges::Message() const {
    return ConstData("inspector has insufficient privileges");
}
