// One owned reference to a COM interface, released when the holder goes.
#pragma once

template <typename T>
class ComRef {
  public:
    ComRef() = default;
    // Takes over a reference the caller owns.
    explicit ComRef(T* object) : object_(object) {}
    ~ComRef() { reset(); }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ComRef(ComRef&& other) noexcept : object_(other.release()) {}
    ComRef& operator=(ComRef&& other) noexcept {
        if (this != &other)
            reset(other.release());
        return *this;
    }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    // For an out parameter: drops the held reference first.
    T** out() {
        reset();
        return &object_;
    }
    T* release() {
        T* object = object_;
        object_ = nullptr;
        return object;
    }
    void reset(T* object = nullptr) {
        if (object_)
            object_->Release();
        object_ = object;
    }

  private:
    T* object_ = nullptr;
};

// The same object under another of its interfaces, or an empty holder.
template <typename To, typename From>
ComRef<To> queryAs(From* object, REFIID iid) {
    ComRef<To> answer;
    if (object && object->QueryInterface(iid, reinterpret_cast<void**>(answer.out())) != S_OK)
        answer.reset();
    return answer;
}
