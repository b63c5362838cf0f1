// Environment snapshots and their vocabulary: the types "environment" and "environment
// variable", the variables of an environment (all, in name order, or one by name), their names
// and values, and the cast of a variable to "name = value".
#include "relevance/inspectors/system/Environment.h"

#include "foundation/text/errors/ExceptionCopier.h"
#include "relevance/engine/registry/InsufficientPrivileges.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/inspectors/solaris/readers/ProcessEnvReaders.h"
#include "relevance/inspectors/system/InspectorText.h"

#include <unistd.h>

#include <atomic>
#include <optional>

namespace {

const ExceptionCopierRegistration<ProcessEnvTooLarge> tooLargeCopier;
const ExceptionCopierRegistration<ProcessEnvReadError> readErrorCopier;

template <class Reader>
environment::Variables Collect(Reader& reader) {
    environment::Variables variables;
    while (reader.next())
        variables.emplace(reader.name(), reader.value());
    return variables;
}

long OwnProcessId() {
    static std::atomic<long> own{-1};
    long id = own.load(std::memory_order_relaxed);
    if (id < 0) {
        id = static_cast<long>(::getpid());
        if (id < 0) throw ProcessEnvReadError();
        own.store(id, std::memory_order_relaxed);
    }
    return id;
}

environment_variable VariableOf(const environment::Variables::value_type& entry) {
    return environment_variable{UTF8String(entry.first), UTF8String(entry.second)};
}

// The variables of an environment in name order. The position is the last name returned, so a
// step never depends on an iterator into the object.
class environment_var_iterator {
public:
    environment_variable First(Of, const environment& env) {
        last_.reset();
        return Next(Of{}, env);
    }
    environment_variable Next(Of, const environment& env) {
        const auto& variables = env.variables();
        const auto at = last_ ? variables.upper_bound(*last_) : variables.begin();
        if (at == variables.end()) throw NoSuchObject();
        last_ = at->first;
        return VariableOf(*at);
    }

private:
    std::optional<std::string> last_;
};

inspector_string name_of(Of, const environment_variable& variable) {
    return variable.name;
}

inspector_string value_of(Of, const environment_variable& variable) {
    return variable.value;
}

inspector_string AsString(const environment_variable& variable) {
    return UTF8String(UTF8Bytes(variable.name) + " = " + UTF8Bytes(variable.value));
}

constexpr FingerprintFunction pure = DependsOnlyOnParameters;

const Type<environment, FingerprintingChoice::notFingerprinted> environmentType;
const Type<environment_variable, FingerprintingChoice::notFingerprinted> variableType;
const Prop environmentOfWorld("environment", "environments", &Environment_of_world);
const IteratedPropertyOfObject<environment_var_iterator, environment_variable, environment>
    variables("variable", "variables", &environment_var_iterator::First,
              &environment_var_iterator::Next);
const Prop variableByName("variable", "variables", &variable_of);
const Prop name("name", "names", &name_of);
const Prop value("value", "values", &value_of);
const Cast<environment_variable, inspector_string> asString("string", &AsString, pure);

} // namespace

environment Environment_of_world() {
    return environment();
}

ConstData ProcessEnvTooLarge::Message() const {
    return ConstData("process environment is too large");
}

ConstData ProcessEnvReadError::Message() const {
    return ConstData("error reading process environment variables");
}

environment::environment() {
    ThisProcessEnvReader reader;
    variables_ = Collect(reader);
}

environment::environment(long pid) {
    if (pid == OwnProcessId()) {
        ThisProcessEnvReader reader;
        variables_ = Collect(reader);
        return;
    }
    try {
        OtherProcessEnvReaderImpl reader(pid);
        variables_ = Collect(reader);
    } catch (const OtherProcessEnvReader::NoSuchProcess&) {
        throw NoSuchObject();
    } catch (const OtherProcessEnvReader::OperationNotPermitted&) {
        throw InsufficientPrivileges();
    } catch (const OtherProcessEnvReader::ReadError&) {
        throw ProcessEnvReadError();
    } catch (const OtherProcessEnvReader::TooLarge&) {
        throw ProcessEnvTooLarge();
    }
}

environment_variable variable_of(const inspector_string& name, Of, const environment& env) {
    const auto found = env.variables().find(UTF8Bytes(name));
    if (found == env.variables().end()) throw NoSuchObject();
    return VariableOf(*found);
}
