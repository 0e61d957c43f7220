#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds, checks the sources
# with clang-tidy, then runs every test twice: in a normal build (warnings are
# errors; the benchmarks are built too) and in a build with AddressSanitizer,
# LeakSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

# The tree is formatted as .clang-format says.
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

jobs=$(nproc)
scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORVIDE_WERROR=ON

# No clang-tidy findings (.clang-tidy) in the sources the normal build
# compiles; the sanitizer build compiles the same sources and is not checked.
# Only the findings are shown, not each command or the count of warnings the
# filters dropped.
run-clang-tidy-14 -p build -quiet -j "$jobs" "$(pwd)/(src|interpreter|tests|bench|fuzz|data)/" 2>&1 |
    sed -e '/^clang-tidy-14 /d' -e '/^[0-9]* warnings\? generated\.$/d'
(cd build && ctest --output-on-failure --parallel "$jobs")

scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DSORVIDE_SANITIZE=ON -DSORVIDE_BENCHMARKS=OFF
(cd build-asan && ctest --output-on-failure --parallel "$jobs")
