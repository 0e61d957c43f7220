#!/usr/bin/env bash
# New and floated windows lie fully inside the available area: a plot window
# opened beside a document, and the output window floated after it was docked
# at the top.
source "$(dirname "$0")/lib.sh"
e2e_start "$@"

chord Control_L n
sleep 0.5
screenshot document
area=$(area_box document)
chord Control_L minus
wait_active '^Plot Data Dialog$'
type_text '(osc 60)'
press Return
wait_no_window '^Plot Data Dialog$'
for _ in $(seq 30); do
    sleep 0.2
    screenshot plot
    box=$(changed_box document plot "$area")
    [ -n "$box" ] && [ "$(box_field "$box" h)" -gt 100 ] && break
done
[ -n "$box" ] || fail "no plot window appeared"
sleep 0.5
screenshot plot
box=$(changed_box document plot "$area")
# A window cut off by the area's edge reaches that edge.
[ $(($(box_field "$box" y) + $(box_field "$box" h))) -lt \
    $(($(box_field "$area" y) + $(box_field "$area" h))) ] &&
    [ $(($(box_field "$box" x) + $(box_field "$box" w))) -lt \
        $(($(box_field "$area" x) + $(box_field "$area" w))) ] ||
    fail "the plot window at $box reaches past the edge of the area $area"
ok "the new plot window lies inside the area"

# Dock the output window at the top (drag its title there), then drag it out
# into the middle of the screen.
title_y=$(($(box_field "$area" y) + 9))
drag 30 "$title_y" 60 "$title_y" 200 140 400 140 640 130 640 124 640 122
window_shown '^Output$' && fail "the output window did not dock at the top"
drag 30 "$title_y" 60 $((title_y + 10)) 200 250 400 400 640 500
output=$(wait_window '^Output$')
inside_screen "$output"
ok "the output window floated from the top lies inside the screen"

e2e_finish
