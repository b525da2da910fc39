#!/usr/bin/env bash
# Byte identity of the runs of tyx3d and tyx2d between two builds.
#
# A change that must not alter behaviour (a refactor of the tracer, a table
# of constants moved) is proved by running every bundled example and every
# test fixture through the program before and after it, with one thread and
# with eight, and comparing what the runs leave behind: the ray output file,
# the Ray coordinates file and every other file of the run directory, byte
# for byte. Only the lines that print an elapsed time ("Total time for
# ...") are left out of the comparison.
#
#   byte_identity.sh run PROGRAM OUTDIR    run every case of the program
#                                          (tyx3d or tyx2d), or of both when
#                                          PROGRAM is the directory that
#                                          holds them, outputs under OUTDIR
#   byte_identity.sh compare REFDIR NEWDIR compare two such output trees
#   byte_identity.sh check REF NEW [WORKDIR]
#                                          both of the above
#
# Before a refactor, record the reference with the build of main
#   tests/examples/byte_identity.sh run build/release/bin /tmp/ref
# and after it
#   tests/examples/byte_identity.sh run build/release/bin /tmp/new
#   tests/examples/byte_identity.sh compare /tmp/ref /tmp/new
# The exit status is 0 when every case agrees, 1 otherwise; each file that
# differs is named. Both builds must lie in build trees (the plug-ins are
# taken from beside the program), and two runs must not share the working
# directory (TYX_IDENTITY_WORK, default /tmp/tyx_byte_identity_work).
# TYX_IDENTITY_CASES, a regular expression, keeps only the cases whose path
# matches it.
set -u

here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
threads_list=${TYX_IDENTITY_THREADS:-"1 8"}

# The cases of tyx3d: every input data file that has a ray section, from
# the examples and the test data.
cases3d() {
  local f
  for f in "$top"/examples/*.dat "$top"/tests/data/rays3d/*.dat "$top"/tests/data/rays3d/*/*.dat \
           "$top"/tests/data/run3d/*.dat "$top"/tests/data/frame3d/*.dat; do
    [ -f "$f" ] || continue
    case $f in *_rz.dat | *_xz.dat) continue ;; esac
    grep -q "^start of ray information" "$f" && echo "${f#"$top"/}"
  done
}

# The cases of tyx2d: the rotational and planar examples and every data
# file of the 2D run, frame and plot fixtures (a run that stops on purpose
# is compared too: its message and what it left behind).
cases2d() {
  local f
  for f in "$top"/examples/*_rz.dat "$top"/examples/*_xz.dat "$top"/tests/data/run2d/*.dat \
           "$top"/tests/data/frame2d/*.dat "$top"/tests/data/plots2d/*.dat; do
    [ -f "$f" ] || continue
    echo "${f#"$top"/}"
  done
}

cases() {
  local program=$1
  if [ "$program" = tyx2d ]; then cases2d; else cases3d; fi | grep -E "${TYX_IDENTITY_CASES:-.}"
}

# One case run in a fresh directory holding a copy of the data file's own
# folder (side files, plug-in data), as a user would run it.
run_case() {
  local program=$1 case=$2 threads=$3 dest=$4
  local src_dir work name
  src_dir=$(dirname "$top/$case")
  name=$(basename "$case")
  # One fixed directory for every run, so that messages naming the working
  # directory are the same in both builds' runs.
  work=${TYX_IDENTITY_WORK:-${TMPDIR:-/tmp}/tyx_byte_identity_work}
  rm -rf "$work" && mkdir -p "$work"
  find "$src_dir" -maxdepth 1 -type f -exec cp {} "$work"/ \;
  # The scattering fixtures call the thin-lens model of the scattering
  # plug-in, which a user copies beside the data.
  case $case in
    tests/data/rays3d/scattering/*) cp "$(dirname "$program")/deflex3/lens/deflex3.so" "$work"/ 2>/dev/null ;;
  esac
  (cd "$work" && OMP_NUM_THREADS=$threads env -u DISPLAY -u WAYLAND_DISPLAY \
     timeout 600 "$program" "$name" </dev/null >stdout.txt 2>stderr.txt; echo $? >exit_code.txt)
  mkdir -p "$dest"
  # Only what the run wrote: the copied inputs are left out unless changed.
  local f base
  for f in "$work"/*; do
    base=$(basename "$f")
    if [ -f "$src_dir/$base" ] && cmp -s "$f" "$src_dir/$base"; then continue; fi
    [ "$base" = deflex3.so ] && continue
    cp "$f" "$dest/$base"
  done
  rm -rf "$work"
}

run_program() {
  local program outdir case threads
  program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
  outdir=$2
  mkdir -p "$outdir"
  for threads in $threads_list; do
    while read -r case; do
      run_case "$program" "$case" "$threads" "$outdir/$threads/${case//\//__}"
    done < <(cases "$(basename "$program")")
  done
}

# A program, or a build's bin directory for both programs.
run_all() {
  if [ -d "$1" ]; then
    run_program "$1/tyx3d" "$2" && run_program "$1/tyx2d" "$2"
  else
    run_program "$1" "$2"
  fi
}

# A file without its elapsed-time lines.
timeless() { grep -av "^ *Total time for " "$1"; }

compare_trees() {
  local ref=$1 new=$2 status=0 count=0 rays=0 d f rel
  while read -r d; do
    rel=${d#"$ref"/}
    count=$((count + 1))
    [ -n "$(ls "$d" | grep -E '\.(ray|yzz)$' -i)" ] && rays=$((rays + 1))
    if [ ! -d "$new/$rel" ]; then echo "MISSING $rel"; status=1; continue; fi
    local names
    names=$( (ls "$d"; ls "$new/$rel") | sort -u)
    for f in $names; do
      if [ ! -f "$d/$f" ] || [ ! -f "$new/$rel/$f" ]; then
        echo "DIFFER $rel/$f (in one run only)"; status=1; continue
      fi
      if ! cmp -s <(timeless "$d/$f") <(timeless "$new/$rel/$f"); then
        echo "DIFFER $rel/$f"; status=1
      fi
    done
  done < <(find "$ref" -mindepth 2 -maxdepth 2 -type d | sort)
  echo "$count runs compared ($rays with a ray output or Ray coordinates file)"
  [ "$status" -eq 0 ] && echo "byte identity: all agree"
  return $status
}

case ${1:-} in
  run) run_all "$2" "$3" ;;
  compare) compare_trees "$2" "$3" ;;
  check)
    work=${4:-$(mktemp -d)}
    run_all "$2" "$work/ref" && run_all "$3" "$work/new" && compare_trees "$work/ref" "$work/new" ;;
  *) sed -n '2,30p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
esac
