# Shared steps of the journeys: each journey sources this file, calls
# e2e_start with the sorvide binary, the stand-in interpreter and a folder for
# failure evidence, drives the IDE as a person would, and ends with
# e2e_finish. Everything a journey makes lives in one temporary folder: its own
# X display, its own HOME and config folder, the stand-in linked as `sorvane`
# in the folder the IDE starts in, and the stand-in's logs of what it read.
set -euo pipefail

# Pause after every key, in seconds: 110 ms is a quick typist.
KEY_PAUSE=0.11

e2e_pids=()
e2e_name=$(basename "$0" .sh)

e2e_cleanup() {
    local pid
    if [ -n "${ide:-}" ]; then
        kill "$ide" 2>/dev/null || true
        for _ in $(seq 30); do kill -0 "$ide" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$ide" 2>/dev/null || true
    fi
    standin_kill
    for ((i = ${#e2e_pids[@]} - 1; i >= 0; i--)); do
        kill "${e2e_pids[i]}" 2>/dev/null || true
    done
    for pid in "${e2e_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    [ -n "${E2E_KEEP:-}" ] && echo "kept $work" || rm -rf "$work"
}

# The stand-in writes its process id into the log folder when it starts.
standin_pid() {
    cat "$work/standin.pid" 2>/dev/null || true
}

standin_kill() {
    local pid
    pid=$(standin_pid)
    [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || true
}

# Prints what the failure needs for its diagnosis, keeps a screenshot and the
# logs in the evidence folder, and ends the journey; with E2E_SOFT set it goes
# on, so that one run lists every step that fails, and e2e_finish fails. It
# writes to standard error, since a step run inside $(...) has its output
# captured.
e2e_failures=0
fail() {
    e2e_failures=$((e2e_failures + 1))
    local shot="$e2e_evidence/$e2e_name-failure$e2e_failures.png"
    {
    echo "FAIL: $*"
    mkdir -p "$e2e_evidence"
    import -window root "$shot" 2>/dev/null && echo "screenshot: $shot"
    cp "$work/stdin.bin" "$e2e_evidence/$e2e_name-stdin.bin" 2>/dev/null || true
    cp "$work/sorvide.log" "$e2e_evidence/$e2e_name-sorvide.log" 2>/dev/null || true
    echo "--- interpreter input:"
    od -c "$work/stdin.bin" 2>/dev/null | head -30 || true
    echo "--- sorvide output:"
    tail -20 "$work/sorvide.log" 2>/dev/null || true
    } >&2
    [ -n "${E2E_SOFT:-}" ] || exit 1
}

ok() {
    echo "ok: $*"
}

# e2e_start SORVIDE STANDIN EVIDENCE_DIR [ARG...]: a display of our own, a
# window manager, and the IDE started from the work folder with its main
# window active; the ARGs go to the IDE.
e2e_start() {
    e2e_setup "$1" "$2" "$3"
    e2e_launch "${@:4}"
}

# e2e_setup SORVIDE STANDIN EVIDENCE_DIR: everything e2e_start does but the
# IDE's start, for a journey that prepares files first.
e2e_setup() {
    local standin
    e2e_sorvide=$(realpath "$1")
    standin=$(realpath "$2")
    e2e_evidence=$3
    work=$(mktemp -d "${TMPDIR:-/tmp}/$e2e_name.XXXXXX")
    trap e2e_cleanup EXIT
    mkdir -p "$work/home/.config" "$work/songs"
    chmod 700 "$work/home"
    export HOME=$work/home
    export XDG_CONFIG_HOME=$work/home/.config
    export XDG_STATE_HOME=$work/home/.local/state
    export XDG_RUNTIME_DIR=$work/home
    rm -f "$e2e_evidence/$e2e_name"-*

    # Without a window manager no window gets the keyboard focus. With
    # E2E_WM_KEYS=none it takes no keys for itself, so that a journey sees
    # what the IDE does with the keys desktops usually keep.
    e2e_wm_config=()
    if [ "${E2E_WM_KEYS:-}" = none ]; then
        echo '<openbox_config xmlns="http://openbox.org/3.4/rc"><keyboard/></openbox_config>' \
            >"$work/openbox.xml"
        e2e_wm_config=(--config-file "$work/openbox.xml")
    fi
    local attempt
    for attempt in 1 2 3 4 5; do
        e2e_display && break
        [ "$attempt" -lt 5 ] || fail "no display with a window manager came up"
    done

    ln -s "$standin" "$work/sorvane"
    export SORVANE_STANDIN_LOG=$work
    export QT_QPA_PLATFORM=xcb
}

# e2e_display: a display of our own with a window manager on it, or false.
# Xvfb writes the display number it took on the descriptor it is given. When
# a server on that number is just ending, it can take our socket with it, and
# then nothing reaches ours: a window manager that does not come up (a window
# mapped before it would get no frame and never the focus) gives the pair up.
e2e_display() {
    local xvfb wm
    rm -f "$work/display"
    exec 5>"$work/display"
    Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp >>"$work/xvfb.log" 2>&1 &
    xvfb=$!
    exec 5>&-
    for _ in $(seq 200); do [ -s "$work/display" ] && break; sleep 0.05; done
    export DISPLAY=":$(cat "$work/display")"
    openbox "${e2e_wm_config[@]}" >>"$work/openbox.log" 2>&1 &
    wm=$!
    # As long as a loaded machine needs, while the window manager still runs.
    for _ in $(seq 600); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        kill -0 "$wm" 2>/dev/null || break
        sleep 0.05
    done
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
        e2e_pids+=("$xvfb" "$wm")
        return 0
    fi
    kill "$wm" "$xvfb" 2>/dev/null || true
    wait "$wm" "$xvfb" 2>/dev/null || true
    return 1
}

# e2e_launch [ARG...]: starts the IDE (again) from the work folder with the
# ARGs and waits for its main window and the interpreter. E2E_IDE_PATH, when
# set, is the PATH the IDE sees.
e2e_launch() {
    rm -f "$work/standin.pid"
    (cd "$work" && PATH=${E2E_IDE_PATH:-$PATH} exec "$e2e_sorvide" "$@") >>"$work/sorvide.log" 2>&1 &
    ide=$!
    main_window=$(wait_window '^Sorvane IDE$')
    # A window manager slow to start under load may miss the first request.
    # A box the IDE shows at start keeps the keyboard: then it is the box's.
    for _ in $(seq 50); do
        timeout 1 xdotool windowactivate --sync "$main_window" 2>/dev/null || true
        case "$(active_title)" in "Sorvane IDE" | SorvIDE) break ;; esac
        sleep 0.1
    done
    case "$(active_title)" in
    "Sorvane IDE" | SorvIDE) ;;
    *) fail "the main window did not get the focus; '$(active_title)' has it" ;;
    esac
    # The interpreter's first prompt: the IDE is ready for input.
    for _ in $(seq 100); do [ -s "$work/standin.pid" ] && break; sleep 0.05; done
    sleep 0.5
}

# wait_window TITLE_REGEX [SECONDS]: prints the id of a visible window whose
# title matches.
wait_window() {
    local title=$1 seconds=${2:-10} id
    for _ in $(seq $((seconds * 10))); do
        id=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | head -n 1) || true
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    fail "no window titled /$title/ appeared"
}

# wait_no_window TITLE_REGEX [SECONDS]: waits until no visible window has
# that title.
wait_no_window() {
    local title=$1 seconds=${2:-10}
    for _ in $(seq $((seconds * 10))); do
        xdotool search --onlyvisible --name "$title" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    fail "the window titled /$title/ stayed open"
}

# window_shown TITLE_REGEX: true while a visible window has that title.
window_shown() {
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1
}

active_title() {
    xdotool getactivewindow getwindowname 2>/dev/null || true
}

# wait_active TITLE_REGEX: waits until the window with the keyboard focus
# has that title.
wait_active() {
    local title=$1
    for _ in $(seq 100); do
        active_title | grep -Eq "$title" && return 0
        sleep 0.1
    done
    fail "the active window is '$(active_title)', not /$title/"
}

# type_text TEXT: types TEXT one key at a time at human speed.
type_text() {
    xdotool type --delay 110 -- "$1"
    sleep "$KEY_PAUSE"
}

# press KEY...: presses and releases each key in turn, pausing after each.
press() {
    local key
    for key in "$@"; do
        xdotool key -- "$key"
        sleep "$KEY_PAUSE"
    done
}

# chord MODIFIER... KEY: holds the modifiers down, presses KEY, and releases
# the modifiers last, as fingers do (`xdotool key alt+Up` would release Alt
# first).
chord() {
    local key=${*: -1} mods=("${@:1:$#-1}") i
    for mod in "${mods[@]}"; do
        xdotool keydown "$mod"
        sleep "$KEY_PAUSE"
    done
    xdotool key -- "$key"
    sleep "$KEY_PAUSE"
    for ((i = ${#mods[@]} - 1; i >= 0; i--)); do
        xdotool keyup "${mods[i]}"
        sleep "$KEY_PAUSE"
    done
}

# menu LETTER ITEM_LETTER...: opens a main menu with Alt and its underlined
# letter, then picks items by their underlined letters.
menu() {
    chord Alt_L "$1"
    shift
    sleep 0.2
    press "$@"
}

# answer_file_dialog TITLE_REGEX PATH: in the real file dialog with that
# title, types PATH over whatever the file name field holds and presses Enter.
answer_file_dialog() {
    wait_window "$1" >/dev/null
    wait_active "$1"
    sleep 0.3
    chord Control_L a
    type_text "$2"
    sleep 0.3
    press Return
    wait_no_window "$1"
}

# answer_box TITLE_REGEX KEY...: presses the keys in the message box with that
# title, and waits until it has gone.
answer_box() {
    wait_window "$1" >/dev/null
    wait_active "$1"
    sleep 0.2
    press "${@:2}"
    wait_no_window "$1"
}

# e2e_od: standard input as one line of od escapes, for comparing bytes.
e2e_od() {
    od -An -c | tr -s ' \n' ' '
}

# mark_input: from now on expect_input and input_stays look only at what the
# interpreter reads after this point.
input_mark=0
mark_input() {
    input_mark=$(stat -c %s "$work/stdin.bin" 2>/dev/null || echo 0)
}

# expect_input BYTES [SECONDS]: waits until everything the interpreter has
# read (since mark_input) equals BYTES (printf %b escapes), and fails when it
# does not in time.
expect_input() {
    local expected seconds=${2:-5}
    expected=$(printf '%b' "$1" | e2e_od)
    for _ in $(seq $((seconds * 10))); do
        [ "$(tail -c +$((input_mark + 1)) "$work/stdin.bin" 2>/dev/null | e2e_od)" = \
            "$expected" ] && return 0
        sleep 0.1
    done
    echo "--- expected interpreter input:"
    printf '%b' "$1" | od -c
    fail "the interpreter did not receive $(printf '%q' "$(printf '%b' "$1")")"
}

# input_stays BYTES [SECONDS]: the interpreter's input equals BYTES and gains
# nothing more over the next SECONDS.
input_stays() {
    local seconds=${2:-1}
    expect_input "$1"
    sleep "$seconds"
    expect_input "$1" 1
}

# input_ends BYTES [SECONDS]: waits until the interpreter's input so far ends
# with BYTES (printf %b escapes).
input_ends() {
    local expected seconds=${2:-5} size
    expected=$(printf '%b' "$1" | e2e_od)
    size=$(printf '%b' "$1" | wc -c)
    for _ in $(seq $((seconds * 10))); do
        [ "$(tail -c "$size" "$work/stdin.bin" 2>/dev/null | e2e_od)" = "$expected" ] && return 0
        sleep 0.1
    done
    echo "--- expected the interpreter's input to end with:"
    printf '%b' "$1" | od -c
    fail "the interpreter's input does not end with $(printf '%q' "$(printf '%b' "$1")")"
}

# expect_file PATH BYTES: the file holds exactly BYTES (printf %b escapes).
expect_file() {
    local actual expected
    expected=$(printf '%b' "$2" | e2e_od)
    for _ in $(seq 30); do
        actual=$(e2e_od <"$1" 2>/dev/null) || actual="(missing)"
        [ "$actual" = "$expected" ] && return 0
        sleep 0.1
    done
    echo "--- $1 holds:"
    od -c "$1" 2>/dev/null || echo "(no such file)"
    fail "$1 does not hold $(printf '%q' "$(printf '%b' "$2")")"
}

# put_file PATH BYTES: writes BYTES (printf %b escapes) to PATH.
put_file() {
    printf '%b' "$2" >"$1"
}

# ide_alive: fails unless the IDE still runs with its main window.
ide_alive() {
    kill -0 "$ide" 2>/dev/null || fail "the IDE ended: $(tail -3 "$work/sorvide.log")"
    window_shown '^Sorvane IDE$' || fail "the main window has gone"
}

# screenshot NAME: a picture of the whole screen in the work folder.
screenshot() {
    import -window root "$work/$1.png"
}

# The mouse, at screen coordinates.

# pointer_to X Y: puts the pointer there and waits until it is. `mousemove
# --sync` waits for the pointer to move, so it is not asked to when the
# pointer is there already: it would wait 15 seconds before it went on.
pointer_to() {
    local at
    at=$(xdotool getmouselocation --shell | awk -F= '$1 == "X" { x = $2 } $1 == "Y" { y = $2 }
        END { print x "," y }')
    [ "$at" = "$1,$2" ] || xdotool mousemove --sync "$1" "$2"
}

click_at() {
    pointer_to "$1" "$2"
    xdotool click "${3:-1}"
    sleep "$KEY_PAUSE"
}

double_click_at() {
    pointer_to "$1" "$2"
    xdotool click --repeat 2 --delay 80 1
    sleep "$KEY_PAUSE"
}

# A point inside the command pane, at the top left of the maximized main
# window, right of any text a journey types: a click there puts the caret at
# the end of the line.
PANE_X=400
PANE_Y=80

# Pictures: all take screenshot names (see screenshot) and ImageMagick
# geometries WxH+X+Y.

# changed_box A B [GEOMETRY]: the box around every pixel that differs between
# the screenshots (inside GEOMETRY, default the whole screen), or nothing when
# they are equal there.
changed_box() {
    local crop=${3:-$(identify -format '%wx%h+0+0' "$work/$1.png")} diff="$work/diff.png" box
    convert "$work/$1.png" "$work/$2.png" -crop "$crop" +repage -compose difference -composite \
        -colorspace gray -threshold 0 "$diff"
    [ "$(convert "$diff" -format '%[fx:maxima]' info:)" = 0 ] && return 0
    box=$(convert "$diff" -format '%@' info:)
    echo "$(box_field "$box" w)x$(box_field "$box" h)+$(($(box_field "$box" x) + \
        $(box_field "$crop" x)))+$(($(box_field "$box" y) + $(box_field "$crop" y)))"
}

# area_box SHOT: the part of the main window where documents and plots live,
# found by its workspace grey along the right edge and the bottom of the
# screen; documents at its top left do not hide it.
area_box() {
    local shot="$work/$1.png" width height top bottom left
    width=$(identify -format %w "$shot")
    height=$(identify -format %h "$shot")
    read -r top bottom < <(convert "$shot" -crop "1x$height+$((width - 3))+0" txt:- |
        awk -F'[,:]' '/#9F9F9F/ { if (min == "") min = $2; max = $2 } END { print min, max }')
    [ -n "$top" ] || fail "no empty workspace on screen"
    left=$(convert "$shot" -crop "${width}x1+0+$((bottom - 2))" txt:- |
        awk -F'[,:]' '/#9F9F9F/ { print $1; exit }')
    echo "$((width - left))x$((bottom - top + 1))+$left+$top"
}

# changed_pixels A B GEOMETRY: how many pixels inside GEOMETRY differ.
changed_pixels() {
    convert "$work/$1.png" "$work/$2.png" -crop "$3" +repage -compose difference -composite \
        -colorspace gray -threshold 0 -format '%[fx:round(mean*w*h)]' info:
}

# colour_pixels SHOT GEOMETRY COLOUR [FUZZ]: how many pixels inside GEOMETRY
# are near COLOUR.
colour_pixels() {
    # The pixels of that colour go transparent, and the mask of them is counted:
    # painting them white on black would count everything for black.
    convert "$work/$1.png" -crop "$2" +repage -alpha off -fuzz "${4:-25%}" -transparent "$3" \
        -alpha extract -negate -format '%[fx:round(mean*w*h)]' info:
}

# box_field GEOMETRY w|h|x|y: one number of a geometry.
box_field() {
    local w h x y
    IFS='x+' read -r w h x y <<<"$1"
    case $2 in w) echo "$w" ;; h) echo "$h" ;; x) echo "$x" ;; y) echo "$y" ;; esac
}

# find_plot_window BEFORE AREA: waits for a plot window to open inside AREA,
# where the screen differs from screenshot BEFORE, then takes screenshot plot
# of it. Sets box to the window, w h x y to its fields and graph to all of it
# but the bottom, whose status bar and hint change with the mouse.
find_plot_window() {
    for _ in $(seq 30); do
        sleep 0.2
        screenshot plot
        box=$(changed_box "$1" plot "$2")
        [ -n "$box" ] && [ "$(box_field "$box" h)" -gt 200 ] && break
    done
    [ -n "$box" ] && [ "$(box_field "$box" h)" -gt 200 ] || fail "no plot window appeared"
    sleep 0.5
    screenshot plot
    w=$(box_field "$box" w) h=$(box_field "$box" h) x=$(box_field "$box" x) y=$(box_field "$box" y)
    graph="${w}x$((h - 60))+$x+$y"
}

# drag X Y X Y...: presses the left button at the first point, moves through
# the others at a hand's pace, and releases at the last.
drag() {
    pointer_to "$1" "$2"
    xdotool mousedown 1
    shift 2
    while [ $# -gt 1 ]; do
        pointer_to "$1" "$2"
        sleep 0.15
        shift 2
    done
    sleep 0.3
    xdotool mouseup 1
    sleep 0.8
}

# inside_screen WINDOW_ID: fails unless the window lies fully on the screen.
inside_screen() {
    local x y w h sw sh
    x=$(xwininfo -id "$1" | awk '/Absolute upper-left X/ { print $4 }')
    y=$(xwininfo -id "$1" | awk '/Absolute upper-left Y/ { print $4 }')
    w=$(xwininfo -id "$1" | awk '/Width:/ { print $2 }')
    h=$(xwininfo -id "$1" | awk '/Height:/ { print $2 }')
    read -r sw sh < <(xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[1], d[2] }')
    [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le "$sw" ] && [ $((y + h)) -le "$sh" ] ||
        fail "the window '$(xdotool getwindowname "$1")' at ${w}x$h+$x+$y leaves the ${sw}x$sh screen"
}

# e2e_finish: the IDE must still be running at the end of every journey.
e2e_finish() {
    ide_alive
    ok "the IDE is still running"
    [ "$e2e_failures" -eq 0 ] || exit 1
}
