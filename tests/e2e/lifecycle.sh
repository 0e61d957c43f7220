# Steps shared by the lifecycle journeys, on top of lib.sh.

# A point inside the docked output window, at the left of the main window.
OUTPUT_X=150
OUTPUT_Y=420

# read_output_pane: what the output window shows, read as a user would copy
# it: click into it, select all, copy. The caret goes back to the command
# pane afterwards.
read_output_pane() {
    click_at "$OUTPUT_X" "$OUTPUT_Y"
    chord Control_L a
    chord Control_L c
    sleep 0.2
    xclip -o -selection clipboard 2>/dev/null || true
    click_at "$PANE_X" "$PANE_Y"
}

# wait_output TEXT [SECONDS]: waits until the output window shows a line
# holding TEXT.
wait_output() {
    local seconds=${2:-10} output
    for _ in $(seq "$seconds"); do
        output=$(read_output_pane)
        grep -qF -- "$1" <<<"$output" && return 0
        sleep 1
    done
    fail "the output window does not show '$1'; it ends: $(tail -3 <<<"$output" | tr '\n' '|')"
}

# ide_ends [SECONDS]: waits until the IDE has ended and fails unless its
# status was 0.
ide_ends() {
    local seconds=${1:-5} status=0
    for _ in $(seq $((seconds * 10))); do kill -0 "$ide" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$ide" 2>/dev/null && fail "the IDE did not end"
    wait "$ide" || status=$?
    ide=
    [ "$status" -eq 0 ] || fail "the IDE ended with status $status"
}

# process_gone PID [SECONDS]: waits until no process has that id, not even a
# zombie.
process_gone() {
    local seconds=${2:-5}
    for _ in $(seq $((seconds * 10))); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done
    return 1
}
