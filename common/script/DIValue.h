// The values of a layout description: every value answers a shared copy of what it holds and
// the type name readers test it by. The plain kinds hold a 32-bit integer, a boolean or a wide
// text; sets, item references, function values and registered objects derive from Value too.
//
// What getValue hands out is type-erased: the type name says what it points to (int32_t for
// "DI::Integer", bool for "DI::Boolean", std::wstring for "DI::String"; the other kinds say so
// where they are declared).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace DI {

// The type name of an item reference whose item has no registered type (yet).
extern const wchar_t* const undefinedType;

class Value {
  public:
    virtual ~Value() = default;
    // May be empty; never the value's own storage.
    virtual std::shared_ptr<void> getValue() = 0;
    virtual std::wstring getTypeName() const = 0;
};

template <class T>
class Scalar : public Value {
  public:
    std::shared_ptr<void> getValue() override { return std::make_shared<T>(value_); }
    std::wstring getTypeName() const override { return typeName_; }
    virtual void setValue(const T& value) { value_ = value; }
    const T& value() const { return value_; }

  protected:
    Scalar(T value, const wchar_t* typeName) : value_(std::move(value)), typeName_(typeName) {}

  private:
    T value_;
    std::wstring typeName_;
};

class Integer : public Scalar<int32_t> {
  public:
    explicit Integer(int32_t value = 0) : Scalar(value, L"DI::Integer") {}
};

class String : public Scalar<std::wstring> {
  public:
    explicit String(std::wstring value = std::wstring())
        : Scalar(std::move(value), L"DI::String") {}
};

class Boolean : public Scalar<bool> {
  public:
    explicit Boolean(bool value = false) : Scalar(value, L"DI::Boolean") {}
};

}  // namespace DI
