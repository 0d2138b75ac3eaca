#!/usr/bin/env bash
# Installs the Debian packages the suite needs, only those that are missing.
#   cmake, ninja-build, g++      build
#   libgtest-dev                 unit tests (GoogleTest)
#   libfreetype-dev, pkgconf     text in bhe-analytic's pictures
#   fonts-dejavu-core            the fonts drawn in those pictures
#   nlohmann-json3-dev           reading the fluid coefficient files (tools/property_data)
set -euo pipefail
packages=(cmake ninja-build g++ libgtest-dev libfreetype-dev pkgconf fonts-dejavu-core nlohmann-json3-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then sudo=sudo; else sudo=; fi
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
