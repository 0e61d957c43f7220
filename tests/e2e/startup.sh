# Starting the IDE in steps, on top of lib.sh: e2e_setup makes the display,
# window manager and work folder, a journey prepares its files, and
# e2e_launch starts the IDE, again and with arguments when asked.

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

    # Xvfb writes the display number it took on the descriptor it is given.
    exec 5>"$work/display"
    Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
    e2e_pids+=($!)
    exec 5>&-
    for _ in $(seq 200); do [ -s "$work/display" ] && break; sleep 0.05; done
    [ -s "$work/display" ] || fail "Xvfb did not start"
    export DISPLAY=":$(cat "$work/display")"
    # Without a window manager no window gets the keyboard focus. With
    # E2E_WM_KEYS=none it takes no keys for itself, so that a journey sees
    # what the IDE does with the keys desktops usually keep.
    local config=()
    if [ "${E2E_WM_KEYS:-}" = none ]; then
        echo '<openbox_config xmlns="http://openbox.org/3.4/rc"><keyboard/></openbox_config>' \
            >"$work/openbox.xml"
        config=(--config-file "$work/openbox.xml")
    fi
    openbox "${config[@]}" >/dev/null 2>&1 &
    e2e_pids+=($!)
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.05
    done

    ln -s "$standin" "$work/sorvane"
    export SORVANE_STANDIN_LOG=$work
    export QT_QPA_PLATFORM=xcb
}

# e2e_launch [ARG...]: starts the IDE (again) from the work folder with the
# ARGs and waits for its main window and the interpreter. E2E_IDE_PATH, when
# set, is the PATH the IDE sees.
e2e_launch() {
    rm -f "$work/standin.pid"
    if [ -n "${E2E_IDE_PATH:-}" ]; then
        (cd "$work" && PATH=$E2E_IDE_PATH exec "$e2e_sorvide" "$@") >>"$work/sorvide.log" 2>&1 &
    else
        (cd "$work" && exec "$e2e_sorvide" "$@") >>"$work/sorvide.log" 2>&1 &
    fi
    ide=$!
    main_window=$(wait_window '^Sorvane IDE$')
    # A window manager slow to start under load may miss the first request.
    for _ in $(seq 50); do
        xdotool windowactivate --sync "$main_window" 2>/dev/null || true
        [ "$(active_title)" = "Sorvane IDE" ] && break
        sleep 0.1
    done
    # The interpreter's first prompt: the IDE is ready for input.
    for _ in $(seq 100); do [ -s "$work/standin.pid" ] && break; sleep 0.05; done
    sleep 0.5
}

