// The server's message stream: the received chunk, framing, dispatch and the packet log.
#pragma once

// One received chunk with a read position.
struct Packet {
  unsigned char _data[5000];  // the bytes as read, from index 0
  unsigned char *data;        // read position: first byte of the next message
  int length;                 // bytes left from data to the end of what was read
  int orig_length;            // bytes read into _data
};

void handle_tcp_packet(Packet *p);
void save_packet(Packet *p);
