#!/usr/bin/env bash
# Runs a test with a home and XDG folders of its own, new for every run, so
# that no test reads or writes the user's files or another run's.
set -u
home=$(mktemp -d "${TMPDIR:-/tmp}/sorvide-test-home.XXXXXX")
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
       XDG_STATE_HOME=$home/.local/state XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/runtime
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
"$@"
status=$?
rm -rf "$home"
exit $status
