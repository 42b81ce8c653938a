#!/usr/bin/env bash
# Runs every suite: the host's QtTest suites, the pages' Vitest suites and the end-to-end
# tests of the real program on private X desktops. Fails when any of them fails.
set -uo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
# The end-to-end tests drive the program this build made.
export RUVO_BIN="$(realpath "$build_dir")/bin/ruvo-pet"
failed=()

step() {
  local name=$1; shift
  echo "=== $name"
  if ! "$@"; then failed+=("$name"); fi
}

step "host (ctest)" bash -c "cd '$build_dir' && ctest --output-on-failure"
step "pages (type check)" npm run --silent typecheck
step "pages (vitest)" npm test --silent
step "end-to-end (vitest)" npm run --silent e2e

if [ "${#failed[@]}" -gt 0 ]; then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "all suites passed"
