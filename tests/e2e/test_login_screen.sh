#!/usr/bin/env bash
# The login screen as a user meets it: the plasma, the three fields with the password
# hidden, and Enter against a closed port showing the connection attempts.
source "$(dirname "$0")/lib.sh"
e2e_setup "$1"

# The server and the name come from the settings, so the focus starts on the
# password (typing into every field is test_login_typing's).
e2e_set_config network default_host 127.0.0.1
e2e_set_config network login abc
# Enter must meet a closed port: held without listening for the test's length, so
# no server here takes it.
"$E2E_BIN/tolvar-free-ports" --hold 120 >"$E2E_TMP/closed" &
E2E_PIDS+=($!)
for i in $(seq 1 50); do [ -s "$E2E_TMP/closed" ] && break; sleep 0.1; done
read -r closed_tcp closed_udp <"$E2E_TMP/closed"
e2e_set_config network tcp_port "$closed_tcp"
e2e_set_config network udp_port "$closed_udp"

# A hash of a strip of the client's own screenshot (the 320 x 200 buffer).
strip() { convert "$1" -crop "$2" +repage rgb:- | md5sum | cut -d' ' -f1; }
white_in() { convert "$1" -crop "$2" +repage -fill black +opaque white -format '%[fx:int(mean*w*h)]' info:; }

e2e_start_client
e2e_wait_window
sleep 1
first=$(e2e_screenshot)

# The plasma moves: the top half of the picture changes between two frames.
sleep 1.1
second=$(e2e_screenshot)
[ "$(strip "$first" 320x90+0+0)" != "$(strip "$second" 320x90+0+0)" ] || e2e_fail "the plasma does not move"

# The status line shows the key help in white.
[ "$(white_in "$second" 160x10+0+190)" -gt 20 ] || e2e_fail "no status line"
status_idle=$(strip "$second" 215x10+0+190)

# The focus starts on the password field (the name came from the settings).
e2e_type "Wgjq|x"
sleep 0.3
typed=$(e2e_screenshot)
# The password field holds six asterisks and nothing else: it looks the same as a
# field where "******" itself was typed would, so the row must not hold glyphs with
# descenders (g, j, q, |) below the asterisks' cells.
[ "$(white_in "$typed" 30x9+100+124)" -gt 6 ] || e2e_fail "no asterisks in the password field"
[ "$(white_in "$typed" 30x3+100+131)" = 0 ] || e2e_fail "the password's letters show under the asterisks"

# Enter against a closed port: "Connection attempt #1... (O)", then #2 five seconds
# later. The strips stop left of the scrolling credits.
e2e_key Return
sleep 1.5
attempt1=$(e2e_screenshot)
s1=$(strip "$attempt1" 215x10+0+190)
[ "$s1" != "$status_idle" ] || e2e_fail "Enter did not change the status line"
# The next attempt comes five seconds later; a busy machine may draw it late.
sleep 4
for i in $(seq 1 10); do
  attempt2=$(e2e_screenshot)
  s2=$(strip "$attempt2" 215x10+0+190)
  [ "$s2" != "$s1" ] && break
  sleep 0.7
done
[ "$s2" != "$s1" ] || e2e_fail "no second connection attempt after five seconds"
[ "$(white_in "$attempt2" 160x10+0+190)" -gt 20 ] || e2e_fail "status line is empty"

# F10 opens the editor state (no plasma any more), and Escape there comes back to
# the login screen, whose plasma moves again; the client keeps running.
e2e_key F10
sleep 1.5
ed1=$(e2e_screenshot)
sleep 0.5
ed2=$(e2e_screenshot)
[ "$(strip "$ed1" 320x90+0+0)" = "$(strip "$ed2" 320x90+0+0)" ] || e2e_fail "F10 did not leave the login screen"
e2e_key Escape
sleep 2
back1=$(e2e_screenshot)
sleep 1.1
back2=$(e2e_screenshot)
kill -0 "$CLIENT_PID" 2>/dev/null || e2e_fail "Escape in the editor ended the client"
[ "$(strip "$back1" 320x90+0+0)" != "$(strip "$back2" 320x90+0+0)" ] || e2e_fail "Escape did not return to the login screen"

# Nothing went to a message box, and Escape quits cleanly.
[ ! -s "$E2E_MESSAGES" ] || e2e_fail "unexpected message: $(cat "$E2E_MESSAGES")"
e2e_key Escape
e2e_wait_exit 10; rc=$E2E_RC
[ "$rc" = 0 ] || e2e_fail "client ended with status $rc after Escape"
echo "PASS"
