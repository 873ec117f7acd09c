#!/usr/bin/env bash
# Writes the Octave package, OUT/NAME-VERSION.tar.gz, that `pkg install` accepts:
#   DESCRIPTION  from pkg/DESCRIPTION.in, name and version from the project() line of
#                CMakeLists.txt, the date of the last commit (today outside a git clone)
#   COPYING      pkg/COPYING
#   NEWS         pkg/NEWS, the changes of each version (news NAME)
#   pre_install.m  pkg/pre_install.m, which says what the build compiles
#   INDEX        the categories and functions of matlab/Contents.m
#   inst/        the script helpers of matlab/ (with private/), and NAME.m, the overview that
#                help NAME shows: the title and Contents.m
#   src/         pkg/src/Makefile, which runs estim_build at install time, and the sources it
#                reads: lns/, gateway/, every top-level folder with a NAME_mex.cpp entry,
#                and the plug-ins' help texts (matlab/mexhelp/)
# Usage: pkg/make_dist.sh [OUT]   (default build/dist)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/dist}
mkdir -p "$out"
out=$(cd "$out" && pwd)

read -r name version < <(sed -nE 's/^project\(([A-Za-z0-9_]+) VERSION ([0-9.]+).*/\1 \2/p' CMakeLists.txt)
if [ -z "${name:-}" ] || [ -z "${version:-}" ]; then
  echo "make_dist: no project(NAME VERSION x.y) line in CMakeLists.txt" >&2
  exit 1
fi
date=$(git log -1 --format=%cs 2>/dev/null || date +%Y-%m-%d)

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
pkg="$stage/$name"
mkdir -p "$pkg/inst" "$pkg/src/matlab"
sed -e "s/@NAME@/$name/" -e "s/@VERSION@/$version/" -e "s/@DATE@/$date/" pkg/DESCRIPTION.in > "$pkg/DESCRIPTION"
cp pkg/COPYING "$pkg/COPYING"
cp pkg/NEWS pkg/pre_install.m "$pkg/"

# INDEX: "% Section" lines of Contents.m become categories, "%   name - summary" lines functions.
{
  echo "$name >> $(sed -n 's/^Title: //p' "$pkg/DESCRIPTION")"
  sed -nE -e 's/^%   ([A-Za-z0-9_]+) +- .*/ \1/p' -e 's/^% ([A-Z][^(]*[^ (])( \(.*)?$/\1/p' matlab/Contents.m | sed -n '2,$p'
} > "$pkg/INDEX"

cp matlab/*.m "$pkg/inst/"
# help NAME shows the package's overview: the title as its summary, then Contents.m. lookfor
# reads the summary of an installed package from its doc cache, cut at 80 characters: the
# title holds the words users search for within them.
{
  echo "%$(echo "$name" | tr '[:lower:]' '[:upper:]')  $(sed -n 's/^Title: //p' "$pkg/DESCRIPTION")."
  sed -n '2,$p' matlab/Contents.m
} > "$pkg/inst/$name.m"
[ -d matlab/private ] && cp -r matlab/private "$pkg/inst/"

cp pkg/src/Makefile "$pkg/src/Makefile"
cp -r matlab/mexhelp "$pkg/src/matlab/"
for dir in lns gateway $(ls -d */ | sed 's#/$##'); do
  [ -d "$pkg/src/$dir" ] && continue
  if [ "$dir" = lns ] || [ "$dir" = gateway ] || compgen -G "$dir/*_mex.cpp" > /dev/null; then
    mkdir -p "$pkg/src/$dir"
    find "$dir" -maxdepth 1 \( -name "*.cpp" -o -name "*.h" \) -exec cp {} "$pkg/src/$dir/" \;
  fi
done

tarball="$out/$name-$version.tar.gz"
tar -czf "$tarball" -C "$stage" "$name"
echo "$tarball"
