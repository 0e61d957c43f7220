#!/usr/bin/env bash
# S-Plot through its dialog sends the expression; the interpreter's
# announcement opens a plot window; Shift+drag zooms and Shift+click restores.
source "$(dirname "$0")/lib.sh"
e2e_start "$@"

screenshot before
area=$(area_box before)
chord Control_L minus
wait_active '^Plot Data Dialog$'
type_text '(osc 60)'
# OK by the keyboard without Enter: Tab to the button, Space.
press Tab space
wait_no_window '^Plot Data Dialog$'
expect_input '(s-plot (osc 60))\r\n'
ok "S-Plot sent the expression"

# The window opens once the prompt is back; find it on screen.
find_plot_window before "$area"
points=$(colour_pixels plot "$graph" yellow)
[ "$points" -gt 1000 ] || fail "the plot shows no points ($points yellow pixels)"
ok "the plot window opened with its points"

# Shift+drag over the middle of the graph zooms in.
cx=$((x + w / 2)) cy=$((y + h / 2))
pointer_to $((cx - 60)) $((cy - 50))
xdotool keydown Shift_L
sleep "$KEY_PAUSE"
xdotool mousedown 1
for step in 1 2 3 4 5 6; do
    pointer_to $((cx - 60 + step * 20)) $((cy - 50 + step * 15))
    sleep 0.05
done
xdotool mouseup 1
sleep "$KEY_PAUSE"
xdotool keyup Shift_L
sleep 0.5
# Zoomed in, fewer of the points lie in the graph.
screenshot zoomed
shown=$(colour_pixels zoomed "$graph" yellow)
[ "$shown" -lt $((points * 6 / 10)) ] ||
    fail "Shift+drag did not zoom in ($shown yellow pixels, $points before)"
ok "Shift+drag zoomed in"

xdotool keydown Shift_L
sleep "$KEY_PAUSE"
xdotool click 1
sleep "$KEY_PAUSE"
xdotool keyup Shift_L
sleep 0.5
screenshot restored
shown=$(colour_pixels restored "$graph" yellow)
[ "$shown" -gt $((points * 95 / 100)) ] && [ "$shown" -lt $((points * 105 / 100)) ] ||
    fail "Shift+click did not restore the plot ($shown yellow pixels, $points before)"
ok "Shift+click restored the plot"

e2e_finish
