#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds, and runs every test twice:
# once in a normal build and once under AddressSanitizer + UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

"$root/scripts/install-deps.sh"

# Every tracked source file stands as .clang-format lays it out.
if files=$(git -C "$root" ls-files '*.cpp' '*.h' 2>/dev/null) && [ -n "$files" ]; then
    unformatted=()
    while IFS= read -r file; do
        clang-format --dry-run --Werror "$root/$file" >/dev/null 2>&1 || unformatted+=("$file")
    done <<<"$files"
    if [ ${#unformatted[@]} -gt 0 ]; then
        echo "Not formatted (clang-format -i FILE):" "${unformatted[@]}" >&2
        exit 1
    fi
fi

run() {
    local dir=$1; shift
    cmake -S "$root" -B "$dir" -G Ninja "$@"
    cmake --build "$dir" -j "$jobs"
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

run "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
# Leaks fail the run too; the suppressions are only for leaks inside the system's libraries.
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions="$root/tests/lsan.supp":print_suppressions=0 \
    UBSAN_OPTIONS=print_stacktrace=1 \
    run "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DSYNCWARDEN_SANITIZE=ON
