#!/usr/bin/env bash
# Builds SorvIDE and runs every benchmark; each prints its figures beside a
# baseline measured in the same run. The scanner benchmarks read a corpus of
# Common Lisp sources from the Debian package sbcl-source.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
if ! dpkg-query -W -f='${Status}' sbcl-source 2>/dev/null | grep -q "install ok installed"; then
    sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq sbcl-source
fi
scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
export QT_QPA_PLATFORM=offscreen
for bench in bench_link_flood bench_link_send bench_link_restart bench_highlight_scanner \
             bench_highlight_editor bench_docs_open bench_docs_memory bench_docs_autosave bench_aids \
             bench_search bench_plot sorvane_bench; do
    echo "== $bench"
    "build/bin/$bench"
done
echo "== bench_startup"
(unset QT_QPA_PLATFORM DISPLAY; build/bin/bench_startup)
