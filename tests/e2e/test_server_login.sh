#!/usr/bin/env bash
# A real client logs in to the real server: the server's log shows the login and
# the proven datagram path, the client has left the login screen, and the
# password is nowhere in the server's log or database.
source "$(dirname "$0")/lib.sh"
e2e_setup "$1"

PASSWORD=Zq7secretpw
e2e_start_server --data-dir "$E2E_TMP/server-data" --auto-register true --log-level info

e2e_set_config network default_host 127.0.0.1
e2e_set_config network login ""
e2e_start_client
e2e_wait_window
before=$(e2e_screenshot)
[ -f "$before" ] || e2e_fail "no screenshot of the login screen"

# The focus starts on the login name; Tab moves to the password; Enter connects.
e2e_type tester
e2e_key Tab
e2e_type "$PASSWORD"
e2e_key Return

wait_log() {
  local pattern=$1 i
  for i in $(seq 1 150); do
    grep -q "$pattern" "$SERVER_LOG" && return 0
    sleep 0.1
  done
  e2e_fail "server log lacks '$pattern': $(cat "$SERVER_LOG")"
}
wait_log "account tester created"
wait_log "tester logged in from 127.0.0.1"
wait_log "tester verified the datagram path from 127.0.0.1"
sleep 1.5  # the login screen fades out and the play state draws
after=$(e2e_screenshot)
[ -f "$after" ] && [ "$after" != "$before" ] || e2e_fail "no screenshot after the login"

# The login dialog (edit boxes at 100,100 to 200,136) is gone from the picture.
region() { convert "$1" -crop 100x36+100+100 +repage -format '%#' info:; }
[ "$(region "$before")" != "$(region "$after")" ] || e2e_fail "the login dialog is still on screen"
kill -0 "$CLIENT_PID" 2>/dev/null || e2e_fail "client ended: $(cat "$E2E_TMP/client.out")"
[ ! -s "$E2E_MESSAGES" ] || e2e_fail "unexpected message box: $(cat "$E2E_MESSAGES")"

# F2 in play: the frame counter (left) and the ping (right) are readable over the
# horizon blend, their top rows included.
e2e_keydown F2
sleep 0.5
f2=$(e2e_screenshot)
e2e_keyup F2
white_in() { convert "$1" -crop "$2" +repage -fill black +opaque white -format '%[fx:int(mean*w*h)]' info:; }
[ "$(white_in "$f2" 40x3+0+0)" -gt 5 ] || e2e_fail "the FPS text's top rows are covered"
[ "$(white_in "$f2" 60x3+260+0)" -gt 5 ] || e2e_fail "the ping text's top rows are covered"

# SIGTERM stops the server cleanly, saving the character.
kill -TERM "$SERVER_PID"
for i in $(seq 1 50); do kill -0 "$SERVER_PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$SERVER_PID" 2>/dev/null && e2e_fail "server ignored SIGTERM"
grep -q "saved 1 characters" "$SERVER_LOG" || e2e_fail "shutdown saved nothing: $(cat "$SERVER_LOG")"

# The client outlives its server; Escape takes it back to the login screen, which
# says the connection was lost (the stream broke before the user left).
sleep 5  # the next ping finds the stream gone
e2e_key Escape
sleep 2.5
kill -0 "$CLIENT_PID" 2>/dev/null || e2e_fail "client ended after Escape: $(cat "$E2E_TMP/client.out")"
back=$(e2e_screenshot)
[ "$(white_in "$back" 160x10+0+190)" -gt 20 ] || e2e_fail "no status line after leaving the game"

# It ends by its close button.
e2e_close_window
e2e_wait_exit 10
if [ "$E2E_RC" = timeout ]; then
  kill -KILL "$CLIENT_PID" 2>/dev/null || true
  e2e_fail "client did not end after the server stopped and its window was closed"
fi

! grep -q "$PASSWORD" "$SERVER_LOG" || e2e_fail "the password is in the server's log"
! cat "$E2E_TMP/server-data"/tolvar.db* | grep -aq "$PASSWORD" || e2e_fail "the password is in the database"
echo "PASS"
