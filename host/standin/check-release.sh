#!/usr/bin/env bash
# The release program must not know the stand-in's variables or header; the stand-in build
# must (otherwise this check proves nothing).
set -u
release=$1 standin=$2
status=0
for word in RUVO_STANDIN_ORIGIN RUVO_STANDIN_CA X-Standin-Host; do
  if grep -aq "$word" "$release"; then
    echo "FAIL: $release contains $word" >&2
    status=1
  fi
  if ! grep -aq "$word" "$standin"; then
    echo "FAIL: $standin lacks $word" >&2
    status=1
  fi
done
exit $status
