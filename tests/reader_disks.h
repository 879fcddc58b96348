// Small images and records that the reader's tests share.
#ifndef WEXELCUT_TESTS_READER_DISKS_H
#define WEXELCUT_TESTS_READER_DISKS_H

#include <cstdint>
#include <utility>

#include "d88_builder.h"

namespace d88test {

// A one-disk image with a plain track 0.
inline Disk smallDisk()
{
    Disk disk;
    disk.name = "SMALL";
    disk.tracks[0] = plainTrack(0, 4);
    return disk;
}

inline Disk diskWithSize(std::uint32_t size)
{
    Disk disk = smallDisk();
    disk.size = size;
    return disk;
}

// A record of ID (0, 0, r, 1) holding data, and an image of one track.
inline Sector sectorOf(std::uint8_t r, Bytes data, int count = -1, int lengthField = -1)
{
    Sector s;
    s.r = r;
    s.data = std::move(data);
    s.count = count;
    s.lengthField = lengthField;
    return s;
}

inline Bytes oneTrack(Track track)
{
    Disk disk;
    disk.tracks[0] = std::move(track);
    return disk.bytes();
}

inline const Bytes kA = randomBytes(256, 1);
inline const Bytes kB = randomBytes(256, 2);
inline const Bytes kLong = randomBytes(300, 3);
inline const Bytes kShort = randomBytes(128, 4);

}  // namespace d88test

#endif
