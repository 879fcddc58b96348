// Little-endian field readers.
//
// Every multi-byte field of a D88 image is little-endian. The fields are
// assembled byte by byte, so the result does not depend on the host's byte
// order or on how a compiler would lay out a struct over the bytes.
#ifndef WEXELCUT_READER_LE_FIELDS_H
#define WEXELCUT_READER_LE_FIELDS_H

#include <cstdint>

// The unsigned 16-bit value whose low byte is at p[0].
constexpr std::uint16_t readLe16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// The unsigned 32-bit value whose low byte is at p[0].
constexpr std::uint32_t readLe32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

#endif
