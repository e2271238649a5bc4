#!/usr/bin/env bash
# Checks the C++ sources: clang-format with the repo's .clang-format (nothing may
# need reformatting) and clang-tidy with the checks in .clang-tidy (warnings are
# errors). Needs a configured build directory for the compile commands.
#   scripts/lint.sh [BUILD_DIR]   (default: build, as scripts/test.sh leaves it)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
[ -f "$build/compile_commands.json" ] || { echo "no $build/compile_commands.json; run scripts/test.sh first" >&2; exit 1; }

mapfile -t sources < <(git ls-files 'fernway/*.cc' 'fernway/*.h' 'pagelens/*.cc' 'pagelens/*.h' 'bench/*.cc')
status=0

echo "clang-format: ${#sources[@]} files"
clang-format --dry-run --Werror "${sources[@]}" || status=1

mapfile -t units < <(printf '%s\n' "${sources[@]}" | grep '\.cc$')
echo "clang-tidy: ${#units[@]} files"
if ! printf '%s\n' "${units[@]}" |
    xargs -P "$(nproc)" -n 1 clang-tidy -p "$build" --quiet 2>/dev/null; then
  status=1
fi
exit $status
