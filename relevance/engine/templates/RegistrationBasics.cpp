// The do-nothing getter.
#include "relevance/engine/templates/RegistrationBasics.h"

// Answers false and reads none of its arguments, storage included.
bool GenericNullGetter(void*, const void*, const void*, void*, const void*) {
    return false;
}
