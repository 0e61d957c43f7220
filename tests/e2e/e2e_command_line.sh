#!/usr/bin/env bash
# The command line: --version, --help and a wrong option answer without a
# display; two files named on it open as documents, each loaded by Load.
source "$(dirname "$0")/lib.sh"
sorvide=$(realpath "$1")

out=$(env -u DISPLAY "$sorvide" --version) || fail "--version failed with status $?"
[ "$out" = "SorvIDE 3.3" ] || fail "--version printed '$out'"
out=$(env -u DISPLAY "$sorvide" --help) || fail "--help failed with status $?"
grep -q '^Usage: sorvide \[options\] \[FILE...\]' <<<"$out" || fail "--help printed '$out'"
status=0
err=$(env -u DISPLAY "$sorvide" --no-such-option 2>&1 >/dev/null) || status=$?
[ "$status" -eq 2 ] || fail "a wrong option gave status $status"
grep -q "Unknown option 'no-such-option'" <<<"$err" || fail "a wrong option printed '$err'"
grep -q '^Usage:' <<<"$err" || fail "a wrong option printed no usage"
ok "--version, --help and a wrong option"

e2e_setup "$@"
put_file "$work/songs/one.lsp" '(print 1)\n'
put_file "$work/songs/two.lsp" '(print 2)\n'
# One name relative to the folder the IDE starts in, one absolute.
e2e_launch songs/one.lsp "$work/songs/two.lsp"

# load_sends FILE: Load (Ctrl+L) sends the active document, once the
# interpreter is at its prompt; on a busy machine that can take a while.
load_sends() {
    local expected
    expected="(load \"$1\")"$'\r'
    for _ in $(seq 10); do
        chord Control_L l
        sleep 1
        [ "$(tail -n 1 "$work/stdin.bin" 2>/dev/null)" = "$expected" ] && return 0
    done
    input_ends "(load \"$1\")\r\n"
}
# The last file named is in front; Load sends it, then the other.
load_sends "$work/songs/two.lsp"
chord Control_L Tab
load_sends "$work/songs/one.lsp"
ok "both files opened as documents"

e2e_finish
