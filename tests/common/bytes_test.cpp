// The checked byte reader and writer.
#include <gtest/gtest.h>

#include "common/bytes.h"

TEST(ByteReader, ReadsLittleEndianAndFlagsAShortRead) {
  const uint8_t data[] = {0x01, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xAA};
  ByteReader r(data, sizeof data);
  EXPECT_EQ(r.u8(), 0x01);
  EXPECT_EQ(r.u16le(), 0x1234);
  EXPECT_EQ(r.u32le(), 0x12345678u);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.left(), 1u);
  // Two bytes wanted, one left: nothing is read, zero comes back, the flag stays.
  EXPECT_EQ(r.u16le(), 0);
  EXPECT_TRUE(r.short_read());
  EXPECT_EQ(r.pos(), 7u);
  EXPECT_EQ(r.u8(), 0);
  EXPECT_EQ(r.take(0), nullptr);
  EXPECT_TRUE(r.short_read());
}

TEST(ByteWriter, WritesLittleEndianAndRefusesToOverflow) {
  uint8_t out[8] = {0};
  ByteWriter w(out, 7);
  w.u8(0x101);  // only the low byte
  w.u16le(0xBEEF);
  w.u32le(0xDEADBEEF);
  EXPECT_TRUE(w.ok());
  EXPECT_EQ(w.size(), 7u);
  w.u8(9);
  EXPECT_TRUE(w.overflow());
  EXPECT_EQ(out[7], 0);
  const uint8_t want[] = {0x01, 0xEF, 0xBE, 0xEF, 0xBE, 0xAD, 0xDE};
  EXPECT_EQ(0, memcmp(out, want, sizeof want));
}
