#!/bin/sh
# Regenerates the gfortran reference tables of the formatted I/O tests:
# format_cases.txt (output) and read_cases.txt (list-directed and column reads).
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
gfortran -O0 -o format_cases "$here/format_cases.f90"
./format_cases > "$here/format_cases.txt"
gfortran -O0 -o read_cases "$here/read_cases.f90"
./read_cases > "$here/read_cases.txt"
