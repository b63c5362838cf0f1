// The errors of the application-usage summary queries of the process table, shown to the user
// with their fixed texts.
#pragma once

#include "foundation/formats/hashing/InspectorDefinedError.h"

// Application-usage summaries are switched off.
class ausInspectorDefinedError : public InspectorDefinedError {
public:
    ConstData Message() const override;
};

// The program asked about is not on the list of tracked programs.
class ausNameInspectorDefinedError : public InspectorDefinedError {
public:
    ConstData Message() const override;
};

// Application-usage events are switched off.
class auInspectorDefinedError : public InspectorDefinedError {
public:
    ConstData Message() const override;
};
