// Opening a library at run time and looking its symbols up.
#include "relevance/inspectors/solaris/binding/UNIXDynamicLib.h"

#include <dlfcn.h>

#include <cstddef>

UNIXDynamicLib::HandleCloser::~HandleCloser() {
    if (handle_ != nullptr) static_cast<void>(::dlclose(handle_));
}

void UNIXDynamicLib::HandleCloser::reset(void* handle) {
    if (handle_ != nullptr) static_cast<void>(::dlclose(handle_));
    handle_ = handle;
}

UNIXDynamicLib::~UNIXDynamicLib() = default;

void UNIXDynamicLib::open() {
    if (handle.get() != nullptr) return;
    HandleCloser opened(openLib());
    lookupSyms(opened.get());
    handle.reset(opened.release());
}

void* UNIXDynamicLib::openLib() {
    const int mode = specifyOpenMode();
    libPaths.clear();
    specifyLibPaths();
    const std::vector<std::string> paths = std::move(libPaths);
    libPaths.clear();
    if (paths.empty()) {
        void* self = ::dlopen(nullptr, mode);
        if (self == nullptr) throw OpenError();
        return self;
    }
    for (const std::string& path : paths)
        if (void* opened = ::dlopen(path.c_str(), mode)) return opened;
    throw OpenError();
}

void UNIXDynamicLib::lookupSyms(void* opened) {
    symNames.clear();
    specifySymNames();
    const auto names = std::move(symNames);
    symNames.clear();
    std::vector<void*> table;
    table.reserve(names.size());
    for (const auto& [name, required] : names) {
        void* address = ::dlsym(opened, name.c_str());
        if (address == nullptr && required == 0) throw SymError(name);
        table.push_back(address);
    }
    symbols = std::move(table);
}

bool UNIXDynamicLib::foundSym(int index) const {
    if (handle.get() == nullptr) throw Uninitialized();
    if (index < 0 || static_cast<std::size_t>(index) >= symbols.size()) throw Invalid();
    return symbols[static_cast<std::size_t>(index)] != nullptr;
}

void* UNIXDynamicLib::getSym(int index) const {
    if (!foundSym(index)) throw SymNotFound();
    return symbols[static_cast<std::size_t>(index)];
}

void UNIXDynamicLib::close(ThrowBehavior behavior) {
    if (handle.get() == nullptr) return;
    symbols.clear();
    const int result = ::dlclose(handle.release());
    if (result != 0 && behavior == 1) throw CloseError();
}

void UNIXDynamicLib::nextSymName(const char* name, SymRequired required) {
    symNames.emplace_back(name, required);
}
