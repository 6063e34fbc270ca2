// One chunk of bytes received from the server, with a read position: what the
// dispatcher walks and what an object reads its attack report from.
#pragma once

struct Packet {
  unsigned char _data[5000];  // the bytes as read, from index 0
  unsigned char *data;        // read position: first byte of the next message
  int length;                 // bytes left from data to the end of what was read
  int orig_length;            // bytes read into _data
};
