// The relevance "environment" (a snapshot of one process's environment variables, ordered by the
// bytes of their names, each name once with its first value) and "environment variable"; the
// errors of reading another process's environment.
#pragma once

#include "foundation/formats/hashing/InspectorDefinedError.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/engine/templates/RegistrationBasics.h"

#include <map>
#include <string>

// "process environment is too large"
class ProcessEnvTooLarge : public InspectorDefinedError {
public:
    ConstData Message() const override;
};

// "error reading process environment variables"
class ProcessEnvReadError : public InspectorDefinedError {
public:
    ConstData Message() const override;
};

class environment {
public:
    static constexpr const char* inspectorTypeName = "environment";
    using Variables = std::map<std::string, std::string>;

    // This process's own environment.
    environment();
    // The environment of process `pid`: this process's own when it is this process, else read
    // from the process. NoSuchObject when the process is gone, InsufficientPrivileges when it
    // may not be read, ProcessEnvReadError, ProcessEnvTooLarge.
    explicit environment(long pid);

    const Variables& variables() const { return variables_; }

private:
    Variables variables_;
};

class environment_variable {
public:
    static constexpr const char* inspectorTypeName = "environment variable";

    inspector_string name;
    inspector_string value;
};

// This process's own environment: the world's "environment".
environment Environment_of_world();

// The variable of that name, byte for byte; NoSuchObject when there is none.
environment_variable variable_of(const inspector_string& name, Of, const environment& env);
