#!/bin/sh
# Regenerates edit_format_golden.txt with gfortran. Case lines of the
# generator start with '@'; every record gfortran wrote is wrapped in |...|
# so that its blanks survive editors. The table is committed: the tests
# themselves need no Fortran compiler.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gfortran -O0 -o "$work/gen_edit_format" "$here/gen_edit_format.f90"
(cd "$work" && ./gen_edit_format) > "$work/raw.txt"
{
    printf '# Edit-format golden table, written by gen_golden.sh (%s).\n' "$(gfortran --version | head -n 1)"
    printf '# W <format> <values>: a formatted write, followed by the records as |text|.\n'
    printf '# L <values>: a list-directed write (one record).\n'
    printf '# R <format> <targets>: a formatted read of the |records| that follow; then\n'
    printf '# = <status 0 ok, -1 end, 1 error> <values read>. Fields are separated by tabs;\n'
    printf '# values are d:real i:integer s:|text| l:T/F.\n'
    awk '/^@/ { print substr($0, 2); next } { print "|" $0 "|" }' "$work/raw.txt"
} > "$here/edit_format_golden.txt"
