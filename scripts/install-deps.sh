#!/usr/bin/env bash
# Installs the Debian packages the suite needs, only those that are missing.
#   cmake, ninja-build, g++      build
#   libgtest-dev                 unit tests (GoogleTest)
#   libfreetype-dev, pkgconf     text in bhe-analytic's pictures
#   fonts-dejavu-core            the fonts drawn in those pictures
#   nlohmann-json3-dev           reading the fluid coefficient files (tools/property_data)
#   python3-vtk9                 the reader test of the Tecplot files (VTK's Tecplot reader)
#   clang, libstdc++-12-dev-arm64-cross
#                                the aarch64 syntax check of CI (the tree builds without x86 headers)
#   libhypre-dev (SOLVER_COMPARE=1 only)  hypre's multigrid preconditioners (BoomerAMG,
#                                PFMG) for tools/solver_compare, which measures them against
#                                Brisol's flow solver; the programs do not use it
# PHREEQC 3, the geochemical program that Brisol couples to, is no Debian package:
# when PHREEQC_SRC names its CMake source archive (.tar.gz) it is built once into
# build/peers/phreeqc (skipped when that build exists or a phreeqc is on the PATH).
set -euo pipefail
packages=(cmake ninja-build g++ libgtest-dev libfreetype-dev pkgconf fonts-dejavu-core nlohmann-json3-dev python3-vtk9 clang libstdc++-12-dev-arm64-cross)
if [ "${SOLVER_COMPARE:-0}" = 1 ]; then packages+=(libhypre-dev); fi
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

if [ -n "${PHREEQC_SRC:-}" ] && ! command -v phreeqc >/dev/null 2>&1; then
  root="$(cd "$(dirname "$0")/.." && pwd)"
  peers="$root/build/peers"
  if [ ! -x "$peers/phreeqc-build/phreeqc" ]; then
    [ -f "$PHREEQC_SRC" ] || { echo "PHREEQC_SRC: no such archive: $PHREEQC_SRC" >&2; exit 1; }
    echo "Building PHREEQC 3 from $PHREEQC_SRC into $peers"
    rm -rf "$peers/phreeqc-src" "$peers/phreeqc-build"
    mkdir -p "$peers/phreeqc-src"
    tar -xzf "$PHREEQC_SRC" -C "$peers/phreeqc-src" --strip-components=1 --no-same-owner
    cmake -S "$peers/phreeqc-src" -B "$peers/phreeqc-build" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$peers/phreeqc-build" -j "${PEER_JOBS:-$(nproc)}" >/dev/null
  fi
fi
