#!/usr/bin/env bash
# Installs the Debian packages needed to build and test quorlane-core. Idempotent.
set -euo pipefail
pkgs=(g++ cmake ninja-build ccache python3 python3-dev python3-pytest python3-pip python3-setuptools python3-wheel
      nlohmann-json3-dev libyaml-cpp-dev libre2-dev libcurl4-openssl-dev libssl-dev
      libfmt-dev libgtest-dev libgmock-dev libbenchmark-dev pkg-config)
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
