#!/usr/bin/env bash
# Typing on the login screen at full speed: xdotool's default pace queues several
# keys in one frame. Every key reaches its field in order, a name longer than the
# field stops at 16 letters, characters outside a field's rule (accents, a space in
# the name) go nowhere, Enter pressed twice sends one login, and the login message
# on the wire is exactly what was typed.
source "$(dirname "$0")/lib.sh"
e2e_setup "$1"

read -r TCP_PORT UDP_PORT < <("$E2E_BIN/tolvar-free-ports")
e2e_set_config network default_host 127.0.0.1
e2e_set_config network login ""
e2e_set_config network tcp_port "$TCP_PORT"
e2e_set_config network udp_port "$UDP_PORT"
WIRE=$E2E_TMP/wire.bin
"$E2E_BIN/tolvar-stream-peer" "$TCP_PORT" "$WIRE" 30 >"$E2E_TMP/peer.out" 2>&1 &
E2E_PIDS+=($!)
for i in $(seq 1 50); do grep -q listening "$E2E_TMP/peer.out" 2>/dev/null && break; sleep 0.1; done

e2e_start_client
e2e_wait_window

# xdotool's own pace (12 ms a key), no --delay: 20 letters with a space and accents
# into the name field, then the password with a space, punctuation and an accent.
xdotool type --window "$WID" "abcd efghéijklmnopqrst"
xdotool key --window "$WID" Tab
xdotool type --window "$WID" "p w!é~"
sleep 0.5
typed=$(e2e_screenshot)
xdotool key --window "$WID" Return Return
for i in $(seq 1 100); do
  [ -s "$WIRE" ] && od -An -tu1 "$WIRE" | tr -s ' \n' ' ' | grep -q " 1 .* 0" && break
  sleep 0.1
done
sleep 2  # a second login would follow within a tick or two

# The stream: pings (0) and exactly one login message: type 1, the name, a space,
# the password, a zero byte.
bytes=$(od -An -tu1 "$WIRE" | tr -s ' \n' ' ' | sed 's/^ //')
logins=$(tr ' ' '\n' <<<"$bytes" | grep -c '^1$' || true)
[ "$logins" = 1 ] || e2e_fail "expected one login message, got $logins: $bytes"
expected="1 $(printf 'abcdefghijklmnop' | od -An -tu1 | tr -s ' \n' ' ' | sed 's/^ //;s/ $//') 32 $(printf 'p w!~' | od -An -tu1 | tr -s ' \n' ' ' | sed 's/^ //;s/ $//') 0"
grep -q "$expected" <<<"$bytes" || e2e_fail "login message is not '$expected': $bytes"

# Five asterisks for the five password characters, no clear text.
white_in() { convert "$1" -crop "$2" +repage -fill black +opaque white -format '%[fx:int(mean*w*h)]' info:; }
[ "$(white_in "$typed" 60x9+100+124)" -gt 6 ] || e2e_fail "no asterisks"
kill -0 "$CLIENT_PID" 2>/dev/null || e2e_fail "client ended: $(cat "$E2E_TMP/client.out")"
[ ! -s "$E2E_MESSAGES" ] || e2e_fail "unexpected message: $(cat "$E2E_MESSAGES")"
e2e_key Escape
e2e_wait_exit 10
[ "$E2E_RC" = 0 ] || e2e_fail "client ended with $E2E_RC after Escape"
echo "PASS"
