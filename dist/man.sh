#!/bin/sh
# One manual page from a program's --help: man.sh HELP2MAN PROGRAM SECTION VERSION SUMMARY OUT.gz
# (help2man lays the help out as a page; gzip -n keeps the page the same from build to build).
set -e
help2man=$1 program=$2 section=$3 version=$4 summary=$5 out=$6
"$help2man" --no-info --section="$section" --version-string="$version" --name="$summary" \
  --output="$out.tmp" "$program"
gzip -n -9 -c "$out.tmp" >"$out"
rm -f "$out.tmp"
