/*
 * Stores the id before the text; both methods must keep this order to match.
 */
#include "driver/capsdb/capsdb/DataValue.h"

#include "driver/capsdb/capsdb/SsdStream.h"

bool DataValue::writeTo(SsdStream& stream) const {
    stream.writeInt(id_);
    stream.writeString(value_);
    return true;
}

void DataValue::readFrom(SsdStream& stream) {
    stream.readInt(id_);
    stream.readString(value_);
}
