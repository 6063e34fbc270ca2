#!/usr/bin/env bash
# A real message box, as a user gets one: a server that answers the login with a
# message type the login screen does not take. The box's program holds none of the
# client's sockets, and SIGTERM ends the client within a second with the box open.
source "$(dirname "$0")/lib.sh"
e2e_setup "$1"

read -r TCP_PORT UDP_PORT < <("$E2E_BIN/tolvar-free-ports")
e2e_set_config network default_host 127.0.0.1
e2e_set_config network login ""
e2e_set_config network tcp_port "$TCP_PORT"
e2e_set_config network udp_port "$UDP_PORT"
# Type 20 is never sent on the stream.
"$E2E_BIN/tolvar-stream-peer" "$TCP_PORT" "$E2E_TMP/wire.bin" 60 1400 >"$E2E_TMP/peer.out" 2>&1 &
E2E_PIDS+=($!)
for i in $(seq 1 50); do grep -q listening "$E2E_TMP/peer.out" 2>/dev/null && break; sleep 0.1; done

e2e_start_client_with_boxes
e2e_wait_window
xdotool type --window "$WID" ann
xdotool key --window "$WID" Tab
xdotool type --window "$WID" secret
xdotool key --window "$WID" Return

box=""
for i in $(seq 1 100); do
  box=$(pgrep -P "$CLIENT_PID" xmessage || true)
  [ -n "$box" ] && break
  sleep 0.1
done
[ -n "$box" ] || e2e_fail "no message box appeared"
sleep 0.5
xdotool search --class Xmessage >/dev/null || e2e_fail "the box has no window"

# The sockets of each process, as inodes: the box shares none with the client.
sockets() { ls -l "/proc/$1/fd" 2>/dev/null | grep -o 'socket:\[[0-9]*\]' | sort -u; }
client_sockets=$(sockets "$CLIENT_PID")
[ -n "$client_sockets" ] || e2e_fail "cannot see the client's sockets"
shared=$(comm -12 <(echo "$client_sockets") <(sockets "$box"))
[ -z "$shared" ] || e2e_fail "the message box holds the client's sockets: $shared"

# SIGTERM with the box open: the client ends within a second, and the box with it.
start=$(date +%s%N)
kill -TERM "$CLIENT_PID"
for i in $(seq 1 100); do
  kill -0 "$CLIENT_PID" 2>/dev/null || break
  sleep 0.02
done
elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
kill -0 "$CLIENT_PID" 2>/dev/null && e2e_fail "client still running 2 s after SIGTERM with a box open"
[ "$elapsed" -le 1000 ] || e2e_fail "client took $elapsed ms to end after SIGTERM"
wait "$CLIENT_PID" && rc=0 || rc=$?
[ "$rc" = 0 ] || e2e_fail "client ended with $rc"
! kill -0 "$box" 2>/dev/null || e2e_fail "the message box outlived the client"
grep -q "Packet type: 20" "$E2E_TMP/client.out" && e2e_fail "the box's text went to the terminal instead" || true
echo "PASS ($elapsed ms)"
