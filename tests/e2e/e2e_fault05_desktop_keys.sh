#!/usr/bin/env bash
# The plot window binds none of the keys Linux desktops keep for themselves
# (Alt+F2, Alt+F3, Alt+F4): under a window manager that leaves them to the
# program, they change nothing in the plot; its Custom draw point and Show
# points still work from its context menu.
export E2E_WM_KEYS=none
source "$(dirname "$0")/lib.sh"
e2e_start "$@"

screenshot before
area=$(area_box before)
type_text 'plot 40 1'
press Return
find_plot_window before "$area"

for key in F2 F3 F4; do
    chord Alt_L "$key"
    sleep 0.3
    screenshot "after-$key"
    changed=$(changed_pixels plot "after-$key" "$graph")
    [ "$changed" -eq 0 ] || fail "Alt+$key changed the plot ($changed pixels)"
done
ok "Alt+F2, Alt+F3 and Alt+F4 left the plot alone"

# The context menu: View > Show points switches the point markers off.
click_at $((x + w / 2)) $((y + h / 2)) 3
press v
sleep 0.2
press Down Down Return
sleep 0.5
screenshot nopoints
shown=$(colour_pixels nopoints "$graph" yellow)
[ "$shown" -lt 50 ] || fail "Show points from the menu did not hide the points ($shown yellow pixels)"
ok "Show points works from the context menu"

# Its key now: Shift+F2 shows the points again.
chord Shift_L F2
sleep 0.5
screenshot points
shown=$(colour_pixels points "$graph" yellow)
[ "$shown" -gt 50 ] || fail "Shift+F2 did not show the points again ($shown yellow pixels)"
ok "Shift+F2 switches the points"

e2e_finish
