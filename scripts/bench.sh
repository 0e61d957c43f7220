#!/usr/bin/env bash
# Builds SorvIDE and runs every benchmark the build lists in
# build/benchmarks.txt (each sorvide_add_bench adds itself); each prints its
# figures as ratios to a baseline measured in the same run. Benchmarks marked
# "display" run under X (they start Xvfb and openbox themselves when DISPLAY
# is unset), the others offscreen. The scanner benchmarks read a corpus of
# Common Lisp sources from the Debian package sbcl-source.
#
#   scripts/bench.sh [NAME...]   (default: every benchmark)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
if ! dpkg-query -W -f='${Status}' sbcl-source 2>/dev/null | grep -q "install ok installed"; then
    sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq sbcl-source
fi
scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
while read -r bench kind; do
    [ -n "$bench" ] || continue
    if [ $# -gt 0 ] && [[ " $* " != *" $bench "* ]]; then
        continue
    fi
    echo "== $bench"
    if [ "$kind" = display ]; then
        (unset QT_QPA_PLATFORM DISPLAY; "build/bin/$bench")
    else
        QT_QPA_PLATFORM=offscreen "build/bin/$bench"
    fi
done < build/benchmarks.txt
