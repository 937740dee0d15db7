#!/usr/bin/env bash
# What `cmake --install` delivers from the tree: the command, the server,
# the shared library and what programs are built with, where a Debian
# system looks for them; the binaries, run where they lie, draw what the
# tested one draws; the pkg-config file names the prefix it lies under; the
# README's uninstall removes all of it; and what debian/ states that the
# tree states too (the copyright is LICENSE's, the unit passes systemd's
# checks). scripts/test-packages builds and tests the Debian packages.
#
# It never writes the build folder's install_manifest.txt, which the
# README's uninstall reads: its installs run on an overlay of the build
# folder.
#
# usage: package_test.sh BUILD_FOLDER TESSADOX_BINARY
set -euo pipefail
build=$(realpath "$1") binary=$2
source_tree=$(cd "$(dirname "$0")/.." && pwd)

# shellcheck source=tests/shell_checks.sh
source "$(dirname "$0")/shell_checks.sh"
make_work_folder
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")

# The same second, the same checksum: a binary that draws differently is not
# the one that the other tests checked.
pinned_picture() {
  echo 9e107d9d372bb6826bd81d3542a419d6 |
    SOURCE_DATE_EPOCH=1700000000 "$1" -r 64 -a
}
pinned_picture "$binary" >"$work/expected.png"

multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
libdir=lib/$multiarch

# The files and links under $1, one "path" or "path -> target" a line.
tree_of() {
  (cd "$1" && find . \( -type f -printf '%p\n' \) -o \( -type l -printf '%p -> %l\n' \) | sort)
}

# CMake names the targets' file after the build type.
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build/CMakeCache.txt" | tr '[:upper:]' '[:lower:]')
expected="./bin/tessadox
./share/man/man1/tessadox.1.gz
./$libdir/libtessadox.so.3 -> libtessadox.so.$version
./$libdir/libtessadox.so.$version
./$libdir/cmake/tessadox/tessadoxConfig.cmake
./$libdir/cmake/tessadox/tessadoxConfigVersion.cmake
./$libdir/cmake/tessadox/tessadoxTargets-${build_type:-noconfig}.cmake
./$libdir/cmake/tessadox/tessadoxTargets.cmake
./$libdir/libtessadox.a
./$libdir/libtessadox.so -> libtessadox.so.3
./$libdir/pkgconfig/tessadox.pc
./include/tessadox/tessadox.h
./include/tessadox/version.h
./share/man/man3/tessadox.3.gz"
server_binary=$build/server/tessadox-server
if [ -x "$server_binary" ]; then
  expected+="
./bin/tessadox-server
./share/man/man1/tessadox-server.1.gz"
fi

# The binary finds its library beside its own folder, wherever the prefix
# lies, with no help from the environment.
prefix=$work/prefix
on_build_overlay "$build" cmake --install "$build" --prefix "$prefix" >/dev/null
installed=$(tree_of "$prefix")
[ "$installed" = "$(sort <<<"$expected")" ] || fail "cmake --install installs:
$installed"
[ -x "$prefix/bin/tessadox" ] && cmp -s <(pinned_picture "$prefix/bin/tessadox") "$work/expected.png" ||
  fail "the installed binary draws another picture"
cmp -s <(gzip -dc "$prefix/share/man/man1/tessadox.1.gz") "$source_tree/man/tessadox.1" ||
  fail "the installed manual page is not man/tessadox.1"
cmp -s "$prefix/include/tessadox/tessadox.h" "$source_tree/include/tessadox/tessadox.h" ||
  fail "the installed header is not include/tessadox/tessadox.h"
[ -e "$build/install_manifest.txt" ] && [ "$build/install_manifest.txt" -nt "$work/expected.png" ] &&
  fail "the install wrote the build folder's install_manifest.txt"

# pkg-config's answers are paths under the prefix itself, with no detour
# through the pkgconfig folder, and for /usr, the system's own, none of
# tessadox's: only libpng's.
# (echo: the words alone, without the blank that pkg-config ends with.)
# shellcheck disable=SC2046,SC2005
libpng_cflags=$(echo $(pkg-config --cflags libpng16))
# shellcheck disable=SC2046,SC2005
flags_of() { echo $(PKG_CONFIG_PATH=$1/$libdir/pkgconfig pkg-config "$2" tessadox); }
[ "$(flags_of "$prefix" --cflags)" = "-I$prefix/include${libpng_cflags:+ $libpng_cflags}" ] ||
  fail "pkg-config --cflags tessadox: $(flags_of "$prefix" --cflags)"
[ "$(flags_of "$prefix" --libs)" = "-L$prefix/$libdir -ltessadox" ] ||
  fail "pkg-config --libs tessadox: $(flags_of "$prefix" --libs)"
on_build_overlay "$build" env DESTDIR="$work/staged" cmake --install "$build" --prefix /usr \
  --component development >/dev/null
[ "$(flags_of "$work/staged/usr" --variable=prefix)" = /usr ] ||
  fail "the .pc of prefix /usr says prefix=$(flags_of "$work/staged/usr" --variable=prefix)"
[ "$(flags_of "$work/staged/usr" --cflags)" = "$libpng_cflags" ] ||
  fail "pkg-config --cflags tessadox for /usr: $(flags_of "$work/staged/usr" --cflags)"
[ "$(flags_of "$work/staged/usr" --libs)" = "-ltessadox" ] ||
  fail "pkg-config --libs tessadox for /usr: $(flags_of "$work/staged/usr" --libs)"

# The server, installed: it serves the tested binary's picture, stops on
# SIGTERM with status 0, and its manual page is man/tessadox-server.1. Its
# unit, as systemd reads it, with the binary where the prefix put it, and
# how exposed systemd rates it.
if [ -x "$server_binary" ]; then
  "$prefix/bin/tessadox-server" --listen 127.0.0.1:0 2>"$work/server.log" &
  server=$!
  port=
  for _ in $(seq 100); do
    port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/server.log")
    [ -n "$port" ] && break
    sleep 0.05
  done
  curl -sS --max-time 20 -o "$work/served.png" \
    "http://127.0.0.1:$port/v1/9e107d9d372bb6826bd81d3542a419d6.png?resolution=64&color_mode=areas&seed=1700000000" ||
    fail "the installed server did not answer: $(cat "$work/server.log")"
  cmp -s "$work/served.png" "$work/expected.png" || fail "the installed server serves another picture"
  kill -TERM "$server"
  wait "$server" || fail "the installed server did not stop with status 0"
  cmp -s <(gzip -dc "$prefix/share/man/man1/tessadox-server.1.gz") "$source_tree/man/tessadox-server.1" ||
    fail "the installed manual page is not man/tessadox-server.1"

  unit=$work/tessadox-server.service
  sed "s|/usr/bin/tessadox-server|$prefix/bin/tessadox-server|" \
    "$source_tree/server/tessadox-server.service" >"$unit"
  systemd-analyze verify --man=no "$unit" >"$work/verify" 2>&1 ||
    fail "systemd-analyze verify: $(cat "$work/verify")"
  exposure=$(systemd-analyze security --offline=yes "$unit" 2>/dev/null |
    sed -n 's/.*Overall exposure level for .*: \([0-9.]*\) .*/\1/p')
  echo "tessadox-server.service: exposure $exposure"
  awk -v level="$exposure" 'BEGIN {exit !(level != "" && level <= 2.0)}' ||
    fail "systemd-analyze security rates the unit's exposure ${exposure:-unknown}, above 2.0"
fi

# The README's install for oneself and its uninstall, run as written (sudo
# left out) in a fresh $HOME: nothing is left, neither file nor folder.
readme=$source_tree/README.md
install_line=$(grep -m 1 '^cmake --install build --prefix ~/.local' "$readme" | sed 's/ *#.*//')
uninstall_lines=$(sed -n '/^sudo xargs rm -f < build\/install_manifest.txt/,/^```/p' "$readme" |
  sed -e '/^```/d' -e 's/ *# .*//' -e 's/^sudo //' -e 's/| sudo /| /g')
[ -n "$install_line" ] && [ "$(wc -l <<<"$uninstall_lines")" -ge 2 ] ||
  fail "no install or uninstall lines in the README"
mkdir -p "$work/user/home"
ln -s "$build" "$work/user/build"
if ! (cd "$work/user" && HOME=$work/user/home on_build_overlay "$build" \
  bash -euo pipefail -c "$install_line"$'\n'"$uninstall_lines") >"$work/readme.log" 2>&1; then
  cat "$work/readme.log"
  fail "the README's install and uninstall failed"
fi
left=$(cd "$work/user/home" && find . -mindepth 1)
[ -z "$left" ] || fail "left by the README's uninstall: $left"

# The copyright states the licence of LICENSE: the same copyright holder and
# year, and the permission text word for word (a paragraph's lines indented
# by one blank, an empty line written as " .").
licence=$source_tree/LICENSE copyright=$source_tree/debian/copyright
holder=$(sed -n 's/^Copyright (c) //p' "$licence")
grep -qxF "Copyright: $holder" "$copyright" ||
  fail "debian/copyright does not name '$holder' as LICENSE does"
# the stand-alone paragraph that begins with "License:", less that line
stated=$(awk -v RS= '/^License: /' "$copyright" | tail -n +2 | sed -e 's/^ //' -e 's/^\.$//')
[ "$stated" = "$(sed -n '/^Permission/,$p' "$licence")" ] ||
  fail "debian/copyright's licence text differs from LICENSE"

finish
