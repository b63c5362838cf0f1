// CryptoOwner<T, dispose>: the owner of one crypto-library object, or of none (null). The object
// is released with `dispose` when the owner is destroyed or given another object; owners move and
// are never copied, so exactly one of them releases each object. AutoBIO and AutoX509 are made
// of it.
#pragma once

template <class T, void (*dispose)(T*) noexcept>
class CryptoOwner {
public:
    CryptoOwner() noexcept = default;
    explicit CryptoOwner(T* object) noexcept : object_(object) {}
    CryptoOwner(CryptoOwner&& other) noexcept : object_(other.Release()) {}
    CryptoOwner& operator=(CryptoOwner&& other) noexcept {
        if (this != &other) {
            dispose(object_);
            object_ = other.Release();
        }
        return *this;
    }
    ~CryptoOwner() { dispose(object_); }

    T* Get() const noexcept { return object_; }
    // Gives up ownership; the owner is null afterwards.
    T* Release() noexcept {
        T* object = object_;
        object_ = nullptr;
        return object;
    }

private:
    T* object_ = nullptr;
};
