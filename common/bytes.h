// Checked little-endian reading and writing of bytes in caller-owned memory.
#pragma once
#include <cstddef>
#include <cstdint>

// Reads from `size` bytes. A read past the end returns zeros, reads nothing and
// sets the short-read flag, which stays set.
class ByteReader {
 public:
  ByteReader(const uint8_t *data, size_t size) : data_(data), size_(size) {}

  uint8_t u8();
  uint16_t u16le();
  uint32_t u32le();
  // The next `n` bytes in place, or nullptr (and the flag) when fewer are left.
  const uint8_t *take(size_t n);
  void skip(size_t n) { take(n); }

  size_t pos() const { return pos_; }
  size_t left() const { return size_ - pos_; }
  bool short_read() const { return short_; }
  bool ok() const { return !short_; }

 private:
  const uint8_t *data_;
  size_t size_;
  size_t pos_ = 0;
  bool short_ = false;
};

// Writes into `capacity` bytes. A write that does not fit writes nothing and
// sets the overflow flag, which stays set.
class ByteWriter {
 public:
  ByteWriter(uint8_t *out, size_t capacity) : out_(out), cap_(capacity) {}

  void u8(unsigned v);
  void u16le(unsigned v);
  void u32le(uint32_t v);
  void bytes(const void *src, size_t n);

  size_t size() const { return pos_; }
  bool overflow() const { return overflow_; }
  bool ok() const { return !overflow_; }

 private:
  bool _room(size_t n);
  uint8_t *out_;
  size_t cap_;
  size_t pos_ = 0;
  bool overflow_ = false;
};
