// NoSuchObject's destructor, which anchors its virtual table here, and its exception copier.
#include "relevance/engine/registry/NoSuchObject.h"

#include "foundation/text/errors/ExceptionCopier.h"

namespace {
const ExceptionCopierRegistration<NoSuchObject> copier;
} // namespace

NoSuchObject::~NoSuchObject() = default;
