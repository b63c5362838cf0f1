// The JSON of a file: the whole content of a "file" parsed as one JSON document and given to
// relevance as a "json value", on which the json vocabulary works.
#pragma once

#include "files/inspectors/objects/FilesystemObject.h"
#include "relevance/engine/templates/RegistrationBasics.h"
#include "relevance/inspectors/json/JSONValues.h"

// The tree parsed from the file's content, read as UTF-8 when the phrase is evaluated. A document
// that is the JSON null has no value (NoSuchObject); syntax errors (InvalidJSON) and errors
// opening or reading the file (FileNotFoundError for a file gone since its value was made) are
// thrown as they come.
json_value JSONValueFromFile(Of, const file& jsonFile);
