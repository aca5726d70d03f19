/*
 * Checks the test model writers against byte strings counted by hand, so that reader tests can
 * build their inputs with them. B3D chunk sizes count only the bytes after the size field, 3DS
 * chunk lengths include their 6-byte header, and the generated grids are checked for size.
 */
#include "support/ModelWriters.h"

#include <gtest/gtest.h>

namespace {

// The writers are checked against hand-counted bytes once, so reader tests can trust them.

TEST(ModelWriters, B3DChunkSizesCountTheDataAfterTheSizeField) {
    B3DWriter w;
    w.Header(1);
    w.Node("n");
    w.Anim(5);
    w.EndAll();
    // NODE holds 0x3e = 62 bytes: 2 for the name, 40 of floats and a 20-byte ANIM. BB3D adds 4 for
    // the version and 8 for NODE's header, giving 0x4a = 74.
    const std::string expect("BB3D\x4a\0\0\0"
                             "\1\0\0\0"
                             "NODE\x3e\0\0\0"
                             "n\0"
                             "\0\0\0\0\0\0\0\0\0\0\0\0"
                             "\0\0\x80\x3f\0\0\x80\x3f\0\0\x80\x3f"
                             "\0\0\x80\x3f\0\0\0\0\0\0\0\0\0\0\0\0"
                             "ANIM\x0c\0\0\0"
                             "\0\0\0\0\5\0\0\0\0\0\x70\x42",
                             8 + 4 + 8 + 2 + 40 + 8 + 12);
    EXPECT_EQ(w.bytes, expect);
}

TEST(ModelWriters, ThreeDSChunkLengthsCountTheirHeader) {
    Writer3DS w;
    w.Begin(0x4D4D);
    w.Begin(0x4110);
    w.U16(1);
    w.Floats({1, 2, 3});
    w.End();
    w.End();
    // The inner chunk is 0x14 = 20 bytes: a 6-byte header, a 2-byte count and three 4-byte floats.
    // The outer chunk adds its own 6-byte header: 0x1a = 26.
    const std::string expect("\x4d\x4d\x1a\0\0\0"
                             "\x10\x41\x14\0\0\0"
                             "\1\0"
                             "\0\0\x80\x3f\0\0\0\x40\0\0\x40\x40",
                             26);
    EXPECT_EQ(w.bytes, expect);
}

TEST(ModelWriters, GeneratedModelsHaveTheAskedSize) {
    // Main chunk length equals the file size, as a reader demands.
    std::string m = MakeGrid3DS(100000);
    int32_t main_length;
    // The main length sits after the 2-byte chunk id and is read in host byte order.
    std::memcpy(&main_length, m.data() + 2, 4);
    EXPECT_EQ(static_cast<size_t>(main_length), m.size());
    EXPECT_GT(MakeGridB3D(100000).size(), 100000u * 12);
}

} // namespace
