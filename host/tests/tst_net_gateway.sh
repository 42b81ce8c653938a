#!/usr/bin/env bash
# Runs the gateway suite against the stand-in model service, with every proxy variable pointing
# at a loopback tripwire: loopback addresses go direct, so any connection the tripwire sees is
# a request that tried to leave the machine, and fails the run.
set -u
test_binary=$1
here=$(cd "$(dirname "$0")" && pwd)
fixtures=$here/../../e2e/fixtures
work=$(mktemp -d)
trap 'kill "$wire_pid" 2>/dev/null; rm -rf "$work"' EXIT

node "$fixtures/tripwire.mjs" "$work/tripwire.log" >"$work/tripwire.port" &
wire_pid=$!
for _ in $(seq 100); do [ -s "$work/tripwire.port" ] && break; sleep 0.05; done
wire="http://127.0.0.1:$(cat "$work/tripwire.port")"
export http_proxy=$wire https_proxy=$wire all_proxy=$wire HTTP_PROXY=$wire HTTPS_PROXY=$wire ALL_PROXY=$wire
unset no_proxy NO_PROXY
export RUVO_MODEL_SERVER=$fixtures/model-server.mjs

"$test_binary" "${@:2}" </dev/null
status=$?
kill -TERM "$wire_pid"
wait "$wire_pid" 2>/dev/null
if [ -s "$work/tripwire.log" ]; then
  echo "FAIL: requests tried to leave the machine:" >&2
  cat "$work/tripwire.log" >&2
  status=1
fi
exit $status
