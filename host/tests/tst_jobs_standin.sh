#!/usr/bin/env bash
# The job list against the platform's stand-in, which the model stand-in mounts: the same
# launcher, tripwire and all.
exec bash "$(dirname "$0")/tst_net_gateway.sh" "$@"
