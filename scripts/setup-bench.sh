#!/usr/bin/env bash
# Optional benchmark dependencies: PostgreSQL's parser as a library, for bench_pg_query_compare.
# Not needed to build or test quorlane-core. Idempotent.
set -euo pipefail
pkgs=(libpg-query-dev)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then exit 0; fi
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
