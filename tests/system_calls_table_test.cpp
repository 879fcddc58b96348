// The programs' table of system calls: each entry does its call's work on
// a real file, and fails as the system's call does, -1 with the system's
// error number.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>

#include "d88_builder.h"
#include "reader/system_calls.h"

namespace d88test {
namespace {

const SystemCalls& calls = systemCalls();

// A path as the table takes it.
std::basic_string<SystemChar> systemPath(const std::string& path)
{
    // The path is read as UTF-8; native() gives wide characters on Windows and bytes elsewhere.
    // The string is returned by value, as the path itself is a temporary.
    return std::filesystem::u8path(path).native();
}

// One file is taken through its whole life, each step using what the last one left: made, written,
// looked at, read, renamed and removed. The assertions stop the test where a later step would have
// nothing to work on.
TEST(SystemCallsTable, CallsDoTheirWork)
{
    TempDir dir;
    const auto name = systemPath(dir.file("new"));
    const Bytes bytes = randomBytes(3000, 5);
    const int made = calls.createNew(name.c_str());
    ASSERT_GE(made, 0);
    // The name is taken now, so making it again must fail rather than open or empty the file.
    EXPECT_EQ(calls.createNew(name.c_str()), -1);
    EXPECT_EQ(errno, EEXIST);
    std::int64_t written = 0;
    // A write may take fewer bytes than it was given. If the first took 1,000 of the 3,000, the
    // next starts at byte 1,000 with 2,000 left. A result of 0 ends the test, since the loop would
    // otherwise never finish.
    while (written < static_cast<std::int64_t>(bytes.size())) {
        const std::int64_t n = calls.write(made, bytes.data() + written, bytes.size() - written);
        ASSERT_GT(n, 0);
        written += n;
    }
    ASSERT_EQ(calls.close(made), 0);

    FileFacts looked{};
    ASSERT_EQ(calls.stat(name.c_str(), looked), 0);
    // The mode holds permission bits as well; the mask leaves only the kind of file.
    EXPECT_EQ(looked.mode & S_IFMT, static_cast<unsigned>(S_IFREG));
    EXPECT_EQ(looked.size, 3000);
    FileFacts identity{};
    // The name is a plain file's own, so either value of the flag must lead to the same volume and
    // index.
    ASSERT_EQ(calls.identify(name.c_str(), true, identity), 0);
    FileFacts itself{};
    ASSERT_EQ(calls.identify(name.c_str(), false, itself), 0);
    EXPECT_EQ(identity.volume, itself.volume);
    EXPECT_EQ(identity.index, itself.index);
    FileFacts folder{};
    ASSERT_EQ(calls.stat(systemPath(dir.path()).c_str(), folder), 0);
    EXPECT_EQ(folder.mode & S_IFMT, static_cast<unsigned>(S_IFDIR));

    const int fd = calls.openToRead(name.c_str());
    ASSERT_GE(fd, 0);
    FileFacts opened{};
    ASSERT_EQ(calls.fstat(fd, opened), 0);
    EXPECT_EQ(opened.size, 3000);
    EXPECT_EQ(opened.mode & S_IFMT, static_cast<unsigned>(S_IFREG));
#ifndef _WIN32
    // The open descriptor and the path must give the same numbers: they are what can show that
    // another file took the name between a look and an open.
    EXPECT_EQ(opened.volume, looked.volume);
    EXPECT_EQ(opened.index, looked.index);
    const int flags = calls.getFlags(fd);
    ASSERT_GE(flags, 0);
    // The file is opened without blocking, so that opening a pipe with no writer would not wait.
    // The flag is then cleared with the others kept, as setting flags replaces the whole set.
    EXPECT_NE(flags & O_NONBLOCK, 0);
    ASSERT_EQ(calls.setFlags(fd, flags & ~O_NONBLOCK), 0);
    EXPECT_EQ(calls.getFlags(fd) & O_NONBLOCK, 0);
#endif
    // A read where the descriptor stands, first: on Windows a read at a
    // position moves it.
    std::uint8_t part[100];
    ASSERT_EQ(calls.read(fd, part, sizeof part), 100);
    EXPECT_EQ(Bytes(part, part + 100), Bytes(bytes.begin(), bytes.begin() + 100));
    // Bytes 2,000 to 2,099, though the read before left the descriptor at 100: the position given
    // is what counts.
    ASSERT_EQ(calls.readAt(fd, part, sizeof part, 2000), 100);
    EXPECT_EQ(Bytes(part, part + 100), Bytes(bytes.begin() + 2000, bytes.begin() + 2100));
    // Only 50 of the 100 bytes lie before the end at 3,000, so the read comes back short; one that
    // starts at the end gives 0, not an error.
    EXPECT_EQ(calls.readAt(fd, part, sizeof part, 2950), 50);
    EXPECT_EQ(calls.readAt(fd, part, sizeof part, 3000), 0);
    // Closed before the rename and the removal, which Windows by default refuses for an open file.
    ASSERT_EQ(calls.close(fd), 0);

    const auto moved = systemPath(dir.file("moved"));
    ASSERT_EQ(calls.rename(name.c_str(), moved.c_str()), 0);
    EXPECT_EQ(readFile(dir.file("moved")), bytes);
    EXPECT_FALSE(std::filesystem::exists(dir.file("new")));
    ASSERT_EQ(calls.unlink(moved.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("moved")));
}

TEST(SystemCallsTable, RandomBytesDiffer)
{
    // Both start as zeros, so a call that reports success but fills nothing leaves them equal and
    // fails the comparison. Two random fills of 128 bytes agree by chance so rarely that it can be
    // ignored.
    std::uint64_t first[16]{};
    std::uint64_t second[16]{};
    ASSERT_EQ(calls.random(first, sizeof first), 0);
    ASSERT_EQ(calls.random(second, sizeof second), 0);
    EXPECT_NE(
        Bytes(reinterpret_cast<std::uint8_t*>(first), reinterpret_cast<std::uint8_t*>(first + 16)),
        Bytes(reinterpret_cast<std::uint8_t*>(second),
              reinterpret_cast<std::uint8_t*>(second + 16)));
#ifdef __linux__
    // Bytes it cannot put where it is told to are none.
    errno = 0;
    EXPECT_EQ(calls.random(nullptr, sizeof first), -1);
    EXPECT_EQ(errno, EFAULT);
#endif
#ifndef _WIN32
    // The device is an ordinary descriptor: it is read and closed through the same table, by
    // whoever opened it.
    const int fd = calls.openRandomDevice();
    ASSERT_GE(fd, 0);
    EXPECT_EQ(calls.read(fd, first, sizeof first), static_cast<std::int64_t>(sizeof first));
    EXPECT_EQ(calls.close(fd), 0);
#else
    EXPECT_EQ(calls.openRandomDevice(), -1);
#endif
}

TEST(SystemCallsTable, FailuresAreTheSystems)
{
    TempDir dir;
    const auto missing = systemPath(dir.file("missing"));
    FileFacts facts{};
    // Cleared before a call whose error number is checked, here and below: an ENOENT left by an
    // earlier failure would otherwise pass for this call's own.
    errno = 0;
    EXPECT_EQ(calls.stat(missing.c_str(), facts), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(calls.identify(missing.c_str(), true, facts), -1);
    EXPECT_EQ(calls.identify(missing.c_str(), false, facts), -1);
    errno = 0;
    EXPECT_EQ(calls.openToRead(missing.c_str()), -1);
    EXPECT_EQ(errno, ENOENT);
    errno = 0;
    EXPECT_EQ(calls.rename(missing.c_str(), systemPath(dir.file("other")).c_str()), -1);
    EXPECT_EQ(errno, ENOENT);
#ifdef _WIN32
    // Windows says only whether the name is gone.
    EXPECT_EQ(calls.unlink(missing.c_str()), 0);
#else
    errno = 0;
    EXPECT_EQ(calls.unlink(missing.c_str()), -1);
    EXPECT_EQ(errno, ENOENT);
#endif
    errno = 0;
    // The folder in the path does not exist, and createNew does not make it.
    EXPECT_EQ(calls.createNew(systemPath(dir.file("missing/new")).c_str()), -1);
    EXPECT_EQ(errno, ENOENT);

    // A descriptor that is none (which Windows' C library may take for a
    // fault of the program and end it).
#ifndef _WIN32
    std::uint8_t byte = 0;
    errno = 0;
    EXPECT_EQ(calls.fstat(-1, facts), -1);
    EXPECT_EQ(errno, EBADF);
    errno = 0;
    // The buffer and length are valid, so the descriptor is the only thing the system can object
    // to.
    EXPECT_EQ(calls.readAt(-1, &byte, 1, 0), -1);
    EXPECT_EQ(errno, EBADF);
    errno = 0;
    EXPECT_EQ(calls.read(-1, &byte, 1), -1);
    EXPECT_EQ(errno, EBADF);
    errno = 0;
    EXPECT_EQ(calls.write(-1, &byte, 1), -1);
    EXPECT_EQ(errno, EBADF);
    errno = 0;
    EXPECT_EQ(calls.close(-1), -1);
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(calls.getFlags(-1), -1);
    EXPECT_EQ(calls.setFlags(-1, 0), -1);
#endif
}

}  // namespace
}  // namespace d88test
