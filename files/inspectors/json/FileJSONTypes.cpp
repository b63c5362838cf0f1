// The relevance phrase "json of file", registered at static initialisation.
#include "files/inspectors/json/FileJSON.h"

#include "relevance/engine/registry/InspectorFunctions.h"
#include "relevance/engine/templates/PropertyRegistration.h"

namespace {

const Prop jsonOfFile("json", "jsons", &JSONValueFromFile, DependsOnlyOnParameters);

} // namespace
