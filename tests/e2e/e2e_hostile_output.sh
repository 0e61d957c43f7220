#!/usr/bin/env bash
# An interpreter that misbehaves does not take the IDE with it: 100,000
# progress updates ended by a lone carriage return (one pane line of 1.5 MB)
# leave the command pane answering, and a flood without end keeps the IDE's memory small
# while Exit still asks and ends the IDE at once.
source "$(dirname "$0")/lib.sh"
e2e_start "$@"

resident_mb() {
    awk '/^VmRSS:/ { print int($2 / 1024) }' "/proc/$ide/status"
}

type_text 'repeat 100000 progress #\r'
press Return
type_text '(+ 1 2)'
press Return
expect_input 'repeat 100000 progress #\\r\r\n(+ 1 2)\r\n' 10
ok "the command typed after 100,000 progress updates was sent"

type_text 'flood 80 100000000000000'
press Return
expect_input 'repeat 100000 progress #\\r\r\n(+ 1 2)\r\nflood 80 100000000000000\r\n'
peak=0
for _ in $(seq 15); do
    sleep 1
    now=$(resident_mb)
    [ "$now" -gt "$peak" ] && peak=$now
done
# The sanitizer build keeps freed memory in quarantine and its own shadow:
# there the bound only shows that memory does not grow without end.
bound=300
# (grep reads all of ldd's list: with -q it could stop early and, under
# pipefail, fail the pipe on ldd's broken pipe.)
ldd "$1" | grep libasan >/dev/null && bound=900
[ "$peak" -lt "$bound" ] || fail "the IDE took $peak MB during the flood"
ok "the IDE stayed at $peak MB during 15 s of flood"

# The interpreter is busy: Exit asks, and OK ends the IDE at once.
menu f x
answer_box '^Information$' Return
for _ in $(seq 20); do kill -0 "$ide" 2>/dev/null || break; sleep 0.1; done
kill -0 "$ide" 2>/dev/null && fail "the IDE did not end within 2 s of Exit"
status=0
wait "$ide" || status=$?
[ "$status" -eq 0 ] || fail "the IDE ended with status $status"
ok "Exit during the flood ended the IDE"
