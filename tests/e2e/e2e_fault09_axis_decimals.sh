#!/usr/bin/env bash
# Axis limits take decimals: for a 10 ms sound, Set axis limits with the X
# axis's Fit to data unchecked keeps the range it shows, and OK leaves the
# plot as it was instead of collapsing it.
source "$(dirname "$0")/lib.sh"
e2e_start "$@"

screenshot before
area=$(area_box before)
type_text 'plot 200 0.01'
press Return
find_plot_window before "$area"
points=$(colour_pixels plot "$graph" yellow)

# The context menu's View > Set axis limits...
click_at $((x + w / 2)) $((y + h / 2)) 3
press v
sleep 0.2
press Return
dialog=$(wait_window '^Set Axis Limits$')
wait_active '^Set Axis Limits$'
sleep 0.3
# The X axis's Fit to data box, at the left of the dialog's right half.
eval "$(xdotool getwindowgeometry --shell "$dialog")"
xdotool mousemove --sync --window "$dialog" $((WIDTH / 2 + 40)) 51 click 1
sleep 0.3
press Return
wait_no_window '^Set Axis Limits$'
sleep 0.5
screenshot limited
shown=$(colour_pixels limited "$graph" yellow)
[ "$shown" -gt $((points * 9 / 10)) ] && [ "$shown" -lt $((points * 11 / 10)) ] ||
    fail "OK with the limits shown changed the plot ($shown yellow pixels, $points before)"
ok "the limits shown for a 10 ms sound keep the plot as it was"

e2e_finish
