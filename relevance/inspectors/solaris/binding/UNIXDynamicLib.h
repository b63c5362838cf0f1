// UNIXDynamicLib: the frame of a library bound at run time. A derived class says how the library
// is opened (specifyOpenMode), which files are tried in order (specifyLibPaths; none opens the
// program itself) and which symbols are wanted (specifySymNames, through nextSymName; the order
// of the calls gives each symbol its index). open binds the library and every symbol or leaves
// the object unbound; the symbols are then handed out by index.
#pragma once

#include <string>
#include <utility>
#include <vector>

class UNIXDynamicLib {
public:
    // Binding errors: plain classes, no message.
    class Error {
    public:
        virtual ~Error() = default;
    };
    class Uninitialized : public Error {};
    class Invalid : public Error {};
    class SymNotFound : public Error {};
    class LibOperationFailed : public Error {};
    class OpenError : public LibOperationFailed {};
    class SymError : public LibOperationFailed {
    public:
        explicit SymError(std::string name) : name(std::move(name)) {}
        std::string name;
    };
    class CloseError : public LibOperationFailed {};

    // 0 required, anything else optional.
    using SymRequired = int;
    // 1: a failure raises CloseError; anything else: failures are not reported.
    using ThrowBehavior = int;

    UNIXDynamicLib() = default;
    virtual ~UNIXDynamicLib();
    UNIXDynamicLib(const UNIXDynamicLib&) = delete;
    UNIXDynamicLib& operator=(const UNIXDynamicLib&) = delete;

    // Binds the library and its symbols unless bound already; OpenError or SymError leave the
    // object unbound, so that a later open starts again.
    void open();
    bool foundSym(int index) const;
    void* getSym(int index) const;
    void close(ThrowBehavior behavior);
    bool isOpen() const { return handle.get() != nullptr; }

protected:
    virtual int specifyOpenMode() = 0;
    virtual void specifyLibPaths() = 0;
    virtual void specifySymNames() = 0;

    void nextSymName(const char* name, SymRequired required);

    std::vector<std::string> libPaths;

private:
    // Owns a handle of dlopen and closes it when destroyed (the result ignored).
    class HandleCloser {
    public:
        HandleCloser() = default;
        explicit HandleCloser(void* handle) : handle_(handle) {}
        ~HandleCloser();
        HandleCloser(const HandleCloser&) = delete;
        HandleCloser& operator=(const HandleCloser&) = delete;
        void* get() const { return handle_; }
        void* release() { return std::exchange(handle_, nullptr); }
        void reset(void* handle);

    private:
        void* handle_ = nullptr;
    };

    void* openLib();
    void lookupSyms(void* handle);

    HandleCloser handle;
    std::vector<void*> symbols;
    std::vector<std::pair<std::string, SymRequired>> symNames;
};
