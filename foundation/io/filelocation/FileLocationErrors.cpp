// The registration of the copiers of the location and file-name errors.
#include "foundation/io/filelocation/FileLocationErrors.h"

#include "foundation/io/filelocation/FileNameErrors.h"
#include "foundation/text/errors/ExceptionCopier.h"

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
