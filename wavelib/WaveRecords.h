#pragma once

#include "wavelib/QzWaveBase.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Field access of the caller's packed records: by byte offset through memcpy,
// never through a pointer to a packed member.
namespace wave {

template <class T> T Load(const void* record, size_t offset)
{
    T value;
    std::memcpy(&value, static_cast<const uint8_t*>(record) + offset, sizeof value);
    return value;
}

template <class T> void Store(void* record, size_t offset, T value)
{
    std::memcpy(static_cast<uint8_t*>(record) + offset, &value, sizeof value);
}

// Element i of an array field of T starting at offset.
template <class T> T LoadAt(const void* record, size_t offset, int i)
{
    return Load<T>(record, offset + sizeof(T) * static_cast<size_t>(i));
}

template <class T> void StoreAt(void* record, size_t offset, int i, T value)
{
    Store<T>(record, offset + sizeof(T) * static_cast<size_t>(i), value);
}

} // namespace wave
