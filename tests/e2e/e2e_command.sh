#!/usr/bin/env bash
# Starts sorvide beside the stand-in interpreter on a private X display, types
# into the command pane as a user would, and checks the bytes the interpreter
# received on its input and on its key channel, and that closing the window
# ends the program with status 0 and the interpreter with it.
set -euo pipefail
sorvide=$1
standin=$2

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    echo "--- interpreter input:"; od -c "$work/stdin.bin" 2>/dev/null | head -20 || true
    echo "--- keys:"; od -c "$work/keys.bin" 2>/dev/null || true
    exit 1
}

# A display of our own; Xvfb writes the number it took.
exec 5>"$work/display"
Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(cat "$work/display")"
# Without a window manager a window gets no keyboard focus.
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 0.5

ln -s "$standin" "$work/sorvane"
export SORVANE_STANDIN_LOG=$work
export QT_QPA_PLATFORM=xcb
(cd "$work" && exec "$sorvide") >"$work/sorvide.log" 2>&1 &
ide=$!
pids+=($ide)

window=$(timeout 20 xdotool search --sync --name '^Sorvane IDE$' | head -n 1) ||
    fail "the main window did not appear"
xdotool windowactivate --sync "$window" 2>/dev/null || true
sleep 0.5

# Waits until the interpreter's input holds exactly the expected bytes.
expect_input() {
    local expected=$1
    for _ in $(seq 100); do
        if [ "$(od -An -c "$work/stdin.bin" 2>/dev/null | tr -s ' \n' ' ')" = \
             "$(printf '%b' "$expected" | od -An -c | tr -s ' \n' ' ')" ]; then
            return 0
        fi
        sleep 0.1
    done
    fail "expected input $(printf '%q' "$expected")"
}

# The command pane has the focus at start: type a form and send it with Enter.
xdotool type --delay 30 '(+ 1 2)'
xdotool key Return
expect_input '(+ 1 2)\r\n'
echo "ok: Enter in the command pane sent the form"

# A menu shortcut: F5 sends (F5) whatever has the focus.
xdotool key F5
expect_input '(+ 1 2)\r\n(F5)\r\n'
echo "ok: F5 sent (F5)"

# Break: an empty line, then key 7 on the key channel.
xdotool key ctrl+b
expect_input '(+ 1 2)\r\n(F5)\r\n\r\n'
for _ in $(seq 50); do [ "$(od -An -tu1 "$work/keys.bin" 2>/dev/null | tr -d ' ')" = 7 ] && break; sleep 0.1; done
[ "$(od -An -tu1 "$work/keys.bin" | tr -d ' ')" = 7 ] || fail "Break did not post key 7"
echo "ok: Break wrote CR LF and posted key 7"

# File > Exit with the interpreter at its prompt: no question, status 0.
interpreter=$(pgrep -f -n "^$work/sorvane" || pgrep -n -P "$ide" || true)
xdotool key alt+f
sleep 0.3
xdotool key x
status=0
for _ in $(seq 100); do kill -0 "$ide" 2>/dev/null || break; sleep 0.1; done
kill -0 "$ide" 2>/dev/null && fail "the IDE did not end"
wait "$ide" || status=$?
[ "$status" -eq 0 ] || fail "the IDE ended with status $status"
if [ -n "$interpreter" ] && kill -0 "$interpreter" 2>/dev/null; then
    fail "the interpreter outlived the IDE"
fi
echo "ok: Exit ended the IDE with status 0 and the interpreter with it"
echo "4 passed, 0 failed"
