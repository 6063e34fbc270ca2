# Shared helpers of the end-to-end tests: a private Xvfb, the real client in a
# copy of the runtime folder, windows found and driven with xdotool, screenshots
# read with ImageMagick. Source it; call e2e_setup RUNTIME_DIR first.
set -euo pipefail

E2E_PIDS=()
E2E_TMP=""
E2E_DISPLAY=""

e2e_fail() {
  echo "FAIL: $*" >&2
  exit 1
}

e2e_cleanup() {
  # Programs first, while their X server is still there: a client that loses its
  # display during exit can hang in the library's own shutdown. Then Xvfb.
  local pid i
  for pid in "${E2E_PIDS[@]:-}"; do
    [ -n "$pid" ] && [ "$pid" != "${E2E_XVFB_PID:-}" ] && kill "$pid" 2>/dev/null || true
  done
  for i in $(seq 1 50); do
    local alive=0
    for pid in "${E2E_PIDS[@]:-}"; do
      [ -n "$pid" ] && [ "$pid" != "${E2E_XVFB_PID:-}" ] && kill -0 "$pid" 2>/dev/null && alive=1
    done
    [ $alive = 0 ] && break
    sleep 0.1
  done
  for pid in "${E2E_PIDS[@]:-}"; do
    [ -n "$pid" ] && [ "$pid" != "${E2E_XVFB_PID:-}" ] && kill -9 "$pid" 2>/dev/null || true
  done
  if [ -n "${E2E_XVFB_PID:-}" ]; then
    kill "$E2E_XVFB_PID" 2>/dev/null || true
  fi
  for pid in "${E2E_PIDS[@]:-}"; do
    [ -n "$pid" ] && wait "$pid" 2>/dev/null || true
  done
  if [ -n "$E2E_TMP" ] && [ -z "${E2E_KEEP:-}" ]; then rm -rf "$E2E_TMP"; fi
}

# e2e_setup RUNTIME_DIR: starts Xvfb on a free display and makes a private copy of
# the runtime folder in $E2E_RUN (so screenshots and logs of one test stay apart).
e2e_setup() {
  local runtime=$1
  trap e2e_cleanup EXIT
  E2E_TMP=$(mktemp -d /tmp/tolvar-e2e-XXXXXX)
  E2E_RUN=$E2E_TMP/run
  E2E_BIN=$(cd "$runtime/../bin" && pwd)
  mkdir -p "$E2E_RUN"
  cp -r "$runtime"/. "$E2E_RUN"/
  rm -f "$E2E_RUN"/screen*.bmp "$E2E_RUN"/packetlog.txt
  # The client's message boxes go to this file (tolvar --message-log) instead of
  # blocking windows; e2e_start_client passes it.
  E2E_MESSAGES=$E2E_TMP/messages.txt
  # Xvfb picks a free display itself and says which, so tests can run side by side.
  local dpyfile=$E2E_TMP/display
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$dpyfile" >/dev/null 2>&1 &
  E2E_XVFB_PID=$!
  E2E_PIDS+=($!)
  local i
  for i in $(seq 1 100); do
    [ -s "$dpyfile" ] && break
    sleep 0.1
  done
  [ -s "$dpyfile" ] || e2e_fail "Xvfb did not start"
  E2E_DISPLAY=":$(head -1 "$dpyfile")"
  export DISPLAY=$E2E_DISPLAY
  for i in $(seq 1 100); do
    xdpyinfo >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  e2e_fail "Xvfb did not start"
}

# e2e_start_server [ARGS...]: starts the real game server in $E2E_RUN on loopback
# ports that are free now, and points the client's configuration at them; sets
# SERVER_PID, SERVER_LOG, TCP_PORT and UDP_PORT. Tries other ports if another
# program took the chosen ones in the meantime.
e2e_start_server() {
  local attempt i
  SERVER_LOG=$E2E_TMP/server.log
  for attempt in 1 2 3 4 5; do
    read -r TCP_PORT UDP_PORT < <("$E2E_BIN/tolvar-free-ports") || e2e_fail "no free ports"
    (cd "$E2E_RUN" && exec ./tolvar-server --config tolvar-server.cfg --address 127.0.0.1 \
      --tcp-port "$TCP_PORT" --udp-port "$UDP_PORT" "$@" >"$SERVER_LOG" 2>&1) &
    SERVER_PID=$!
    E2E_PIDS+=($SERVER_PID)
    for i in $(seq 1 100); do
      grep -q "listening on" "$SERVER_LOG" && break
      kill -0 "$SERVER_PID" 2>/dev/null || break
      sleep 0.1
    done
    if grep -q "listening on" "$SERVER_LOG"; then
      e2e_set_config network tcp_port "$TCP_PORT"
      e2e_set_config network udp_port "$UDP_PORT"
      return 0
    fi
    kill "$SERVER_PID" 2>/dev/null || true
    wait "$SERVER_PID" 2>/dev/null || true
  done
  e2e_fail "server did not start: $(cat "$SERVER_LOG")"
}

# e2e_set_config SECTION KEY VALUE: edits the private allegro.cfg.
e2e_set_config() {
  local section=$1 key=$2 value=$3 cfg=$E2E_RUN/allegro.cfg
  awk -v s="[$section]" -v k="$key" -v v="$value" '
    $0 == s { insec = 1; print; next }
    /^\[/ { if (insec && !done) { print k " = " v; done = 1 } insec = 0 }
    insec && $1 == k { print k " = " v; done = 1; next }
    { print }
    END { if (!done) { if (!insec) print s; print k " = " v } }' "$cfg" > "$cfg.new"
  mv "$cfg.new" "$cfg"
}

# e2e_start_client [ARGS...]: starts the client in $E2E_RUN with its message boxes
# going to $E2E_MESSAGES; sets CLIENT_PID.
e2e_start_client() {
  (cd "$E2E_RUN" && exec ./tolvar --message-log "$E2E_MESSAGES" "$@" >"$E2E_TMP/client.out" 2>&1) &
  CLIENT_PID=$!
  E2E_PIDS+=($CLIENT_PID)
}

# e2e_start_client_with_boxes [ARGS...]: the same, but message boxes are real
# windows, as a user gets them.
e2e_start_client_with_boxes() {
  (cd "$E2E_RUN" && exec ./tolvar "$@" >"$E2E_TMP/client.out" 2>&1) &
  CLIENT_PID=$!
  E2E_PIDS+=($CLIENT_PID)
}

# e2e_wait_window: waits for the client's window; sets WID.
e2e_wait_window() {
  local i
  WID=""
  for i in $(seq 1 150); do
    WID=$(xdotool search --name "Tolvar Client" 2>/dev/null | head -1 || true)
    if [ -n "$WID" ]; then sleep 0.5; return 0; fi
    kill -0 "$CLIENT_PID" 2>/dev/null || e2e_fail "client exited early: $(cat "$E2E_TMP/client.out")"
    sleep 0.1
  done
  e2e_fail "no client window"
}

e2e_key() { xdotool key --window "$WID" "$@"; }
e2e_keydown() { xdotool keydown --window "$WID" "$1"; }
e2e_keyup() { xdotool keyup --window "$WID" "$1"; }
e2e_type() { xdotool type --window "$WID" --delay 60 "$1"; }

# e2e_wait_file PATH [SECONDS]
e2e_wait_file() {
  local path=$1 secs=${2:-10} i
  for i in $(seq 1 $((secs * 10))); do
    [ -s "$path" ] && return 0
    sleep 0.1
  done
  return 1
}

# e2e_screenshot NAME: the client's own Print Screen; echoes the BMP's path.
e2e_screenshot() {
  local before after i
  before=$(ls "$E2E_RUN"/screen*.bmp 2>/dev/null | wc -l)
  e2e_keydown Print
  for i in $(seq 1 50); do
    after=$(ls "$E2E_RUN"/screen*.bmp 2>/dev/null | wc -l)
    [ "$after" -gt "$before" ] && break
    sleep 0.1
  done
  e2e_keyup Print
  sleep 0.3
  ls -t "$E2E_RUN"/screen*.bmp | head -1
}

# e2e_window_shot PATH: what the X server shows in the client's window (PNG).
e2e_window_shot() { import -window "$WID" "$1"; }

# e2e_wait_exit SECONDS: waits for the client to end; sets E2E_RC to its exit
# status, or to "timeout". (Not in a subshell: only this shell can wait for it.)
e2e_wait_exit() {
  local secs=$1 i
  E2E_RC=timeout
  for i in $(seq 1 $((secs * 10))); do
    if ! kill -0 "$CLIENT_PID" 2>/dev/null; then
      E2E_RC=0
      wait "$CLIENT_PID" || E2E_RC=$?
      return 0
    fi
    sleep 0.1
  done
}

# e2e_close_window: the window manager's close button.
e2e_close_window() { "$E2E_BIN/tolvar-wm-close" "$WID"; }
