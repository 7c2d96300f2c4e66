#!/bin/bash
# Guards against sources that drift from .clang-format: the tree was formatted once, and a
# change that is not formatted shows here rather than as noise in the next person's diff.
set -euo pipefail
root=${1:?usage: format_test.sh REPO_ROOT}
cd "$root"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  files=$(git ls-files '*.cpp' '*.h')
else
  files=$(find . -path ./build\* -prune -o \( -name '*.cpp' -o -name '*.h' \) -print | grep -v node_modules)
fi
if echo "$files" | xargs clang-format --dry-run --Werror; then
  exit 0
fi
echo "format with: git ls-files '*.cpp' '*.h' | xargs clang-format -i" >&2
exit 1
