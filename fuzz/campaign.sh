#!/usr/bin/env bash
# A longer fuzzing campaign: every target for its share of the time, one
# process at a time (niced, so that a shared machine can still build), its
# corpus kept in a folder between campaigns, the report of executions,
# coverage and findings per target appended to a log there.
#
#   bash fuzz/campaign.sh SECONDS [corpus folder] [build folder]
#
# Defaults: campaign/ (ignored by git), build-fuzz. AS85_FUZZ_TARGETS
# names a subset, as for fuzz/run.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?usage: bash fuzz/campaign.sh SECONDS [corpus folder] [build folder]}
corpus=${2:-campaign}
build=${3:-build-fuzz}
mkdir -p "$corpus"
log=$corpus/campaign-$(date -u +%Y%m%dT%H%M%SZ).log
echo "campaign of $seconds seconds from $(date -u), commit $(git rev-parse --short HEAD)" | tee "$log"
status=0
AS85_FUZZ_CORPUS=$(cd "$corpus" && pwd) nice bash fuzz/run.sh "$seconds" "$build" 2>&1 | tee -a "$log" || status=$?
echo "ended $(date -u)" | tee -a "$log"
exit "$status"
