// The X1 boot record's line and JSON object, from records made here: the
// byte count's plural, the flag that boots, and a date shown exactly when
// the record keeps one (a year of -1 says none; 0 is a year as any other).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "d88_builder.h"
#include "inspect/boot_listing.h"
#include "inspect/json_writer.h"
#include "written_text.h"

namespace {

// Only size, year and flag vary between cases; every other field is fixed, so the expected lines
// and JSON can spell them out.
BootRecord record(std::int32_t size, std::int16_t year, std::uint8_t flag)
{
    BootRecord boot{};
    boot.present = true;
    boot.flag = flag;
    // The stored name keeps its padding spaces and gets no terminator here; the JSON gives these
    // bytes in hex, while both outputs quote the trimmed name below.
    std::memcpy(boot.stored, "GAME         ", kBootNameSize);
    std::strcpy(boot.name, "GAME");
    boot.password = 0x20;
    boot.size = size;
    // The text shows these in hex, the JSON in decimal: 0x1234 is 4660, and 0xabcd is 43981, which
    // a signed 16-bit reading would turn negative.
    boot.loadAddress = 0x1234;
    boot.execAddress = 0xabcd;
    // Single digits throughout, so the expected 01-02 03:04:05 also checks the zero padding.
    boot.date = {year, 1, 2, 3, 4, 5};
    boot.startSector = 16;
    return boot;
}

// What the line writer gives.
std::string textOf(const BootRecord& boot)
{
    return d88test::writtenText([&boot](std::FILE* file) { writeBootRecordText(file, boot); });
}

std::string jsonOf(const BootRecord& boot)
{
    char dest[1024] = {};
    // A writer that fails yields "(failed)", so a mismatch says so instead of showing a partial
    // object.
    JsonWriter json(dest, sizeof dest);
    // The record is written as a member, key included, so the braces around it must come from
    // here.
    json.open('{');
    writeBootRecordJson(json, boot);
    json.close('}');
    return json.failed() ? "(failed)" : dest;
}

struct LineCase {
    const char* name;
    std::int32_t size;
    std::int16_t year;
    std::uint8_t flag;
    const char* line;
};

// GoogleTest finds this by argument type and prints the case's name in place of its raw bytes.
void PrintTo(const LineCase& c, std::ostream* os)
{
    *os << c.name;
}

class BootLine : public testing::TestWithParam<LineCase> {};

TEST_P(BootLine, SaysTheRecordAsStored)
{
    const LineCase& c = GetParam();
    EXPECT_EQ(textOf(record(c.size, c.year, c.flag)), c.line);
}

// Flag 0x02 is nonzero yet not bootable, so a plain test for nonzero would fail here. The names
// become test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Records, BootLine,
    testing::Values(
        LineCase{"OneByte", 1, -1, 0x00,
                 "  boot record: \"GAME\" Sys, flag 0x00, 1 byte, load 0x1234, exec 0xabcd, "
                 "start sector 16\n"},
        LineCase{"NoBytes", 0, -1, 0x00,
                 "  boot record: \"GAME\" Sys, flag 0x00, 0 bytes, load 0x1234, exec 0xabcd, "
                 "start sector 16\n"},
        LineCase{"TwoBytesBootable", 2, -1, 0x01,
                 "  boot record: \"GAME\" Sys, flag 0x01 bootable, 2 bytes, load 0x1234, exec "
                 "0xabcd, start sector 16\n"},
        LineCase{"YearZeroIsADate", 300, 0, 0x02,
                 "  boot record: \"GAME\" Sys, flag 0x02, 300 bytes, load 0x1234, exec 0xabcd, "
                 "start sector 16, 0000-01-02 03:04:05\n"},
        LineCase{"ADate", 300, 1986, 0x01,
                 "  boot record: \"GAME\" Sys, flag 0x01 bootable, 300 bytes, load 0x1234, exec "
                 "0xabcd, start sector 16, 1986-01-02 03:04:05\n"}),
    [](const testing::TestParamInfo<LineCase>& info) { return info.param.name; });

TEST(BootLine, NoneIsNoLine)
{
    BootRecord none{};
    EXPECT_EQ(textOf(none), "");
}

TEST(BootJson, SaysEveryFieldAndTheDateOnlyWhereKept)
{
    // Left unclosed after startSector, so each check adds the date or goes straight to the two
    // closing braces.
    const std::string head =
        "{\"bootRecord\":{\"flag\":1,\"bootable\":true,\"name\":\"GAME\",\"nameBytes\":"
        "\"47414d45202020202020202020\",\"password\":32,\"size\":1,\"loadAddress\":4660,"
        "\"execAddress\":43981,\"startSector\":16";
    EXPECT_EQ(jsonOf(record(1, 0, 0x01)), head + ",\"date\":\"0000-01-02T03:04:05\"}}");
    EXPECT_EQ(jsonOf(record(1, -1, 0x01)), head + "}}");

    BootRecord none{};
    EXPECT_EQ(jsonOf(none), "{\"bootRecord\":null}");
}

}  // namespace
