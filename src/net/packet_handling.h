// The server's message stream: framing, dispatch, the packet log, and the requests
// the client writes.
#pragma once
#include <cstdint>

#include "common/wire.h"
#include "core/packet.h"

extern int security_counter;  // dispatcher calls at the current read position
// Set by handle_tcp_packet when the bytes at the read position are the start of a
// message whose tail has not arrived yet; the caller keeps them for the next read.
extern bool packet_waiting;

// The modules above the network take the messages they own through handlers: each
// registers, at its start-up, one function per message type. The dispatcher frames
// the message, checks that the objects it names are present, does the network's
// and the world's part itself and then calls the handler with the whole message
// (m points at the type byte; size bytes are there). Types without a handler are
// taken off and do nothing more.
typedef void (*PacketHandler)(const unsigned char *m, int size);
void packet_set_handler(int type, PacketHandler handler);

// Size of the whole message at msg in the current game state, read from at most
// `avail` bytes: > 0 the size; 0 more bytes are needed to know or to complete it;
// -1 the type is not accepted in this state.
int packet_message_size(const unsigned char *msg, int avail);

void handle_tcp_packet(Packet *p);
// Handles every whole message of a chunk: p->_data holds p->orig_length bytes (an
// earlier tail and what the last read returned). An unfinished message at the end
// is moved to the start of _data; returns its size (0: nothing kept).
int handle_tcp_chunk(Packet *p);
void handle_udp_packet(Packet *p);

// The packet log, packetlog.txt in the working directory, for diagnosing protocol
// faults. It stops growing at PACKET_LOG_CAP bytes.
const long PACKET_LOG_CAP = 1 << 20;
// Logs the whole chunk as "n." per byte, '#' before the byte at the read position.
void save_packet(Packet *p);
// Logs one message of the chunk alone: "@offset: " and its bytes.
void save_message(Packet *p, const unsigned char *msg, int size);
// Forgets the session: the loop guard's position; closes the packet log.
void packet_reset();

