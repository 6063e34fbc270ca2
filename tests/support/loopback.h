// Loopback sockets for scripted servers in the network tests.
#pragma once

// A socket of `type` bound to 127.0.0.1:`port` (0: a free port), or -1.
int loopback_bound(int type, int port);
// The port a socket is bound to, or 0.
int loopback_port(int fd);
// Whether `fd` has something to read within `ms` milliseconds.
bool loopback_readable(int fd, int ms);
