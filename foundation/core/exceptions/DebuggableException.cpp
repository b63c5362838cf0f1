// The exception root. Class names are demangled once per type and kept in a process-wide table,
// so that what() can hand out a pointer that stays valid.
#include "foundation/core/exceptions/DebuggableException.h"

#include <cxxabi.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <typeinfo>

namespace {

struct NameTable {
    std::mutex mutex;
    std::map<std::type_index, std::unique_ptr<std::string>> names;
};

NameTable& Names() {
    // Leaked on purpose: exceptions may be described during static destruction.
    static NameTable* table = new NameTable;
    return *table;
}

std::string Demangle(const char* mangled) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> plain(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && plain ? std::string(plain.get()) : std::string(mangled);
}

} // namespace

const char* DemangledTypeName(const std::type_info& type) noexcept {
    try {
        NameTable& table = Names();
        std::lock_guard<std::mutex> lock(table.mutex);
        auto& slot = table.names[std::type_index(type)];
        if (!slot) slot = std::make_unique<std::string>(Demangle(type.name()));
        return slot->c_str();
    } catch (...) {
        return type.name();
    }
}

const char* DebuggableException::what() const noexcept {
    return DemangledTypeName(typeid(*this));
}

UStringRef<UTF8> DebuggableException::uwhat() const noexcept {
    return EncodingCast<UStringRef<UTF8>>(DebuggableException::what());
}
