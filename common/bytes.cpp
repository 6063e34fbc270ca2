// Checked little-endian reading and writing of bytes in caller-owned memory.
#include "common/bytes.h"

#include <cstring>

const uint8_t *ByteReader::take(size_t n) {
  // n is compared with size_ - pos_ rather than pos_ + n with size_, so a huge n cannot wrap. Once
  // short_ is set, every later take fails even if bytes remain. For example, size 3 at pos 2 fails
  // take(2) because 2 > 1.
  if (short_ || n > size_ - pos_) {
    short_ = true;
    return nullptr;
  }
  const uint8_t *p = data_ + pos_;
  pos_ += n;
  return p;
}

uint8_t ByteReader::u8() {
  const uint8_t *p = take(1);
  return p ? p[0] : 0;
}

uint16_t ByteReader::u16le() {
  const uint8_t *p = take(2);
  // The low byte comes first: {0x34, 0x12} gives 0x1234.
  return p ? (uint16_t)(p[0] | p[1] << 8) : 0;
}

uint32_t ByteReader::u32le() {
  const uint8_t *p = take(4);
  return p ? (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24 : 0;
}

bool ByteWriter::_room(size_t n) {
  // Uses the same wrap-free form; after one failed write, all later writes fail.
  if (overflow_ || n > cap_ - pos_) {
    overflow_ = true;
    return false;
  }
  return true;
}

void ByteWriter::u8(unsigned v) {
  if (_room(1)) out_[pos_++] = (uint8_t)v;
}

void ByteWriter::u16le(unsigned v) {
  if (!_room(2)) return;
  out_[pos_++] = (uint8_t)(v & 0xff);
  out_[pos_++] = (uint8_t)(v >> 8 & 0xff);
}

void ByteWriter::u32le(uint32_t v) {
  if (!_room(4)) return;
  for (int i = 0; i < 4; i++) out_[pos_++] = (uint8_t)(v >> (8 * i));
}

void ByteWriter::bytes(const void *src, size_t n) {
  if (!_room(n)) return;
  // With n of zero, memcpy is skipped, so src may then be null.
  if (n) memcpy(out_ + pos_, src, n);
  pos_ += n;
}
