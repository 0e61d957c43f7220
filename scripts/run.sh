#!/usr/bin/env bash
# Installs what is missing, builds, and starts SorvIDE from the repository's
# root, so that the README's examples/ and doc/ are found where it runs; the
# IDE finds its interpreter beside itself in build/bin. File names given are
# taken from the folder run.sh was called in.
set -euo pipefail
files=()
for arg in "$@"; do
    if [ -e "$arg" ]; then files+=("$(realpath -- "$arg")"); else files+=("$arg"); fi
done
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
exec build/bin/sorvide "${files[@]}"
