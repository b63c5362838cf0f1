// The two ways binding the crypto library can fail: the library file cannot be loaded, or it
// lacks a function that the program needs.
#pragma once

#include "foundation/text/errors/ExceptionPL.h"

#include <string>

// "Dynamic library failed to load ({p}): {e}", with the path handed to the loader and the
// loader's own explanation.
class Crypto_wrapper_load_library_Failed : public ExceptionPL {
public:
    Crypto_wrapper_load_library_Failed(const std::string& path, const std::string& loaderError);
};

// "Failed to load crypto function '{f}' from library '{p}'".
class Crypto_wrapper_load_function_Failed : public ExceptionPL {
public:
    Crypto_wrapper_load_function_Failed(const std::string& function, const std::string& path);

    // The name of the function the library lacks.
    const std::string& FunctionName() const { return function_; }

private:
    std::string function_;
};
