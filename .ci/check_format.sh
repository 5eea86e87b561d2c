#!/usr/bin/env bash
# Checks the C and C++ files that HEAD changes against .clang-format: on a branch those changed
# since its merge base with main, else those of HEAD's own commit (for a merge, what the merged
# branch brings in). A shallow clone without HEAD's parent first tries to fetch it; a root commit
# checks all of its files.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! git rev-parse --verify -q HEAD >/dev/null; then
  echo "format: no commit, nothing to check"
  exit 0
fi

branch_base() {
  local ref base
  for ref in origin/HEAD origin/main main; do
    git rev-parse --verify -q "$ref^{commit}" >/dev/null 2>&1 || continue
    base=$(git merge-base HEAD "$ref" 2>/dev/null) || continue
    [ "$base" != "$(git rev-parse HEAD)" ] && echo "$base"
    return 0
  done
}

has_parent() { git rev-parse --verify -q "HEAD^1^{commit}" >/dev/null 2>&1; }

if ! has_parent && [ "$(git rev-parse --is-shallow-repository)" = true ]; then
  git fetch -q --deepen=1 2>/dev/null || true
fi

base=$(branch_base)
if [ -n "$base" ]; then
  files=$(git diff --name-only --diff-filter=d "$base" HEAD)
elif has_parent; then
  files=$(git diff --name-only --diff-filter=d HEAD^1 HEAD)
elif [ "$(git rev-parse --is-shallow-repository)" = true ]; then
  echo "format: shallow clone without the parent of HEAD, nothing to compare with"
  exit 0
else
  files=$(git diff-tree --no-commit-id --name-only -r --root --diff-filter=d HEAD)
fi

sources=()
while IFS= read -r f; do
  case "$f" in
    *.cpp | *.h | *.hpp | *.cc) [ -f "$f" ] && sources+=("$f") ;;
  esac
done <<<"$files"

if [ ${#sources[@]} -eq 0 ]; then
  echo "format: no C/C++ source changed"
  exit 0
fi
echo "format: checking ${#sources[@]} file(s)"
clang-format --dry-run -Werror "${sources[@]}"
