// The registration of the copiers of the location and file-name errors.
#include "foundation/filelocation/FileLocationErrors.h"

#include "foundation/errors/ExceptionCopier.h"
#include "foundation/filelocation/FileNameErrors.h"

bool InitializeFileLocationErrorCopiers() {
    InitializeFileErrorCopiers();
    RegisterExceptionCopier<EmptyFileLocationError>();
    RegisterExceptionCopier<RootHasNoParent>();
    RegisterExceptionCopier<InvalidFileLocation>();
    RegisterExceptionCopier<IllegalFileName>();
    RegisterExceptionCopier<PrefixDoesNotMatch>();
    RegisterExceptionCopier<ExtensionDoesNotMatch>();
    return true;
}
