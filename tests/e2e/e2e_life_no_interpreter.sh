#!/usr/bin/env bash
# An IDE installed where no interpreter can be found: the box names every
# place it looked, the IDE runs on without one, and File > Exit ends it at
# once with status 0, asking nothing.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lifecycle.sh"
# The program alone in a folder of its own, and a start folder without
# `sorvane`: nothing anywhere to find.
lonely=$(mktemp -d "${TMPDIR:-/tmp}/sorvide-alone.XXXXXX")
cp "$1" "$lonely/sorvide"
unset SORVIDE_INTERPRETER
e2e_start "$lonely/sorvide" "$lonely/no-such-interpreter" "$3"


box=$(wait_window '^SorvIDE$')
xdotool windowactivate --sync "$box" 2>/dev/null || true
answer_box '^SorvIDE$' Return
ok "the missing interpreter was reported"

menu f x
ide_ends
rm -rf "$lonely"
ok "Exit ended the IDE at once with status 0"
[ "$e2e_failures" -eq 0 ] || exit 1
