// A data value of an option ("datavalue" element of the model document).
#pragma once

#include <cstdint>
#include <string>

class SsdStream;

class DataValue {
  public:
    DataValue() = default;
    DataValue(int32_t id, const std::wstring& value) : id_(id), value_(value) {}
    virtual ~DataValue() = default;
    DataValue(const DataValue&) = default;
    DataValue& operator=(const DataValue&) = default;

    virtual const std::wstring& valueText() const { return value_; }
    virtual int32_t id() const { return id_; }
    // Writes the id, then the value.
    virtual bool writeTo(SsdStream& stream) const;

    // Reads a value written by writeTo; fields the data cannot hold keep their defaults.
    void readFrom(SsdStream& stream);

  private:
    int32_t id_ = 0;
    std::wstring value_;
};
