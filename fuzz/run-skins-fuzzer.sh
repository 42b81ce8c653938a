#!/usr/bin/env bash
# Runs the skin archive fuzzer for a bounded time over the committed seed corpus.
# Usage: fuzz/run-skins-fuzzer.sh BUILD_DIR SECONDS
# New inputs go to a scratch corpus in the build folder, never into the committed one.
# Fails on a crash, a sanitizer report, or a file written outside the staging folder.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:?build folder}
seconds=${2:-60}

work="$build_dir/corpus-skins"
mkdir -p "$work" "$build_dir/artifacts"
# 1 MiB inputs leave room for archives whose entries hit the per-entry and total caps.
"$build_dir/skins_archive_fuzzer" \
  -max_total_time="$seconds" -max_len=1048576 -timeout=30 -rss_limit_mb=4096 \
  -dict=fuzz/skins.dict -print_final_stats=1 \
  -artifact_prefix="$build_dir/artifacts/" \
  "$work" fuzz/corpus/skins
