#!/usr/bin/env bash
# What the paren flash holds is acted on once, in order, where the focus is
# then: an Enter right after a ")" sends the pane, also one pressed before
# the ")" is let go, a click on a plot window during the flash takes the keys
# after it, the plot's own shortcut among them, to the plot, and a click into
# another window takes none of the keys typed before it.
source "$(dirname "$0")/lib.sh"
e2e_start "$@"

type_text '(f 1'
xdotool type ')'
sleep 0.1
xdotool key Return
sleep 0.5
type_text '(f 2'
xdotool keydown Shift_L
sleep 0.05
xdotool keydown 0
sleep 0.1
xdotool keydown Return
sleep 0.03
xdotool keyup 0
xdotool keyup Shift_L
sleep 0.05
xdotool keyup Return
expect_input '(f 1)\r\n(f 2)\r\n'
ok "an Enter right after a \")\" sent the pane once"

screenshot before
area=$(area_box before)
mark_input
type_text 'plot 40 1'
press Return
find_plot_window before "$area"
points=$(colour_pixels plot "$graph" yellow)
[ "$points" -gt 1000 ] || fail "the plot shows no points ($points yellow pixels)"

# In the pane a ")", then within its flash a click on the plot and Shift+F2,
# which hides the points, and an Enter, which the plot leaves alone.
click_at "$PANE_X" "$PANE_Y"
type_text '(g'
pointer_to $((x + w / 2)) $((y + h / 2))
xdotool type ')'
xdotool click 1
xdotool keydown Shift_L
xdotool key F2
xdotool keyup Shift_L
xdotool key Return
sleep 0.8
screenshot hidden
shown=$(colour_pixels hidden "$graph" yellow)
[ "$shown" -lt 50 ] ||
    fail "Shift+F2 after a click on the plot during the flash left the points ($shown yellow pixels)"
input_stays 'plot 40 1\r\n'
ok "a click on the plot during the flash took the keys after it to the plot"

# The output window floated: a window of its own, which takes the focus at
# once when clicked, while the keys typed before the click are still held.
screenshot docked
area=$(area_box docked)
title_y=$(($(box_field "$area" y) + 9))
drag 30 "$title_y" 60 $((title_y + 10)) 200 250 400 400 640 500
output=$(wait_window '^Output$')
eval "$(xdotool getwindowgeometry --shell "$output")"
click_at "$PANE_X" "$PANE_Y"
wait_active '^Sorvane IDE$'
type_text '(h'
pointer_to $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
xdotool type ')'
sleep 0.1
xdotool key Return
xdotool click 1
input_stays 'plot 40 1\r\n(g)(h)\r\n'
ok "the Enter typed before a click into another window during the flash sent the pane"

e2e_finish
