#!/usr/bin/env bash
# Calvex and Brisol coupled through a probe file: Calvex computes a 50 m
# U-tube probe with water over three periods of 10 days (folder calvex) and
# writes the probe file ews.7 (its heat pump's lowest inlet temperature of
# 0 °C holds the 6/3/6 kW plant to 2.0-2.8 kW, which a warning per period
# says); Brisol's heat job (folder brisol) takes that
# heat, layer by layer, from its ground through the probe well "ews.7".
# Usage, in a copy of this folder: run.sh CALVEX BRISOL PROPERTY_DATA
set -euo pipefail
calvex=$1 brisol=$2 data=$3
cd "$(dirname "$0")"
cp "$data" calvex/Calvex.stf
echo "--- calvex"
(cd calvex && "$calvex" < answers.txt)
cp calvex/ews.7 brisol/ews.7
echo "--- brisol"
(cd brisol && "$brisol" < answers.txt)
