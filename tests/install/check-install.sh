#!/usr/bin/env bash
# The installed casemix as third parties use it. Installs the build under a
# scratch prefix; builds a C host with pkg-config and a C++ host with
# find_package against it and runs both on the installed demo tables; runs
# the installed casemix, its man page and its bash completion; then makes the
# .deb with cpack, unpacks it with dpkg -x and groups the demo tables with
# the casemix it holds.
# check-install.sh BUILD_DIR SOURCE_DIR PREFIX LIBDIR DATADIR MANDIR SYSCONFDIR SETTINGS_FILE
# (the install folders as configured; SETTINGS_FILE is where the package puts casemix.conf)
set -euo pipefail
build="$1" source="$2" prefix="$3" libdir="$4" datadir="$5" mandir="$6" sysconfdir="$7" settings="$8"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() { echo "check-install: $*" >&2; exit 1; }
step() { echo "== $*"; }

# The demo tables' pass phrase, from a settings file as installed.
phrase_of() { sed -n 's/^tablePassPhrase *= *//p' "$1"; }
# Groups examples/em.jsonl with a casemix and compares with the expected responses.
group_examples() { # casemix
  "$1" group --quiet "$source/examples/em.jsonl" > "$scratch/em.out" || fail "$1 group failed"
  cmp "$scratch/em.out" "$source/examples/em.expected.jsonl" || fail "$1 group gave other responses"
}

step "install under a scratch prefix"
for folder in "$libdir" "$datadir" "$mandir" "$sysconfdir"; do
  case "$folder" in /*) fail "an install folder outside the prefix ($folder) cannot be checked in a scratch prefix" ;; esac
done
p="$scratch/prefix"
cmake --install "$build" --prefix "$p" > "$scratch/install.log"
lib="$p/$libdir"
for file in "$lib/libcasemix.so.1" "$p/include/casemix/plugin.h" "$p/include/casemix/casemix.h" \
            "$lib/pkgconfig/casemix.pc" "$lib/cmake/casemix/casemixConfig.cmake" \
            "$p/$datadir/casemix/demo-tables/Lists.csv.enc" "$p/$mandir/man1/casemix.1" \
            "$p/$mandir/man1/casemix-group.1" "$p/$datadir/bash-completion/completions/casemix" "$p/$sysconfdir/casemix/casemix.conf"; do
  [ -e "$file" ] || fail "not installed: ${file#"$p/"}"
done
[ "$(readelf -d "$lib/libcasemix.so.1" | sed -n 's/.*SONAME.*\[\(.*\)\]/\1/p')" = libcasemix.so.1 ] || fail "SONAME is not libcasemix.so.1"
[ "$(stat -c %a "$p/$sysconfdir/casemix/casemix.conf")" = 640 ] || fail "the settings file is not mode 0640"
export CASEMIX_TABLE_PASSPHRASE
CASEMIX_TABLE_PASSPHRASE="$(phrase_of "$p/$sysconfdir/casemix/casemix.conf")"
tables="$p/$datadir/casemix/demo-tables/"

step "a C host built with pkg-config"
export PKG_CONFIG_PATH="$lib/pkgconfig"
[ "$(pkg-config --modversion casemix)" = "$(sed -n 's/^#define CASEMIX_VERSION_STRING "\(.*\)"/\1/p' "$source/include/casemix/casemix.h")" ] ||
  fail "pkg-config gives another version than the header"
# shellcheck disable=SC2046
cc -std=c99 -Wall -Werror -o "$scratch/c-host" "$source/tests/install/c-host.c" $(pkg-config --cflags --libs casemix) \
  -Wl,-rpath,"$(pkg-config --variable=libdir casemix)"
"$scratch/c-host" "$tables"

step "a C++ host built with find_package"
cmake -S "$source/tests/install/cxx-host" -B "$scratch/cxx-host" -G Ninja -DCMAKE_PREFIX_PATH="$p" > "$scratch/cxx.log" ||
  { cat "$scratch/cxx.log"; fail "the C++ host does not configure"; }
cmake --build "$scratch/cxx-host" > "$scratch/cxx.log" || { cat "$scratch/cxx.log"; fail "the C++ host does not build"; }
"$scratch/cxx-host/cxx-host" "$tables"

step "the installed casemix"
"$p/bin/casemix" version | tee "$scratch/version.out"
grep -qxF "tables: $tables (demo tables)" "$scratch/version.out" || fail "the installed casemix does not find its demo tables"
group_examples "$p/bin/casemix"
man -l "$p/$mandir/man1/casemix.1" 2>/dev/null | grep -q CASEMIX_TABLES || fail "man casemix does not show the settings"
completion="$(PATH="$p/bin:$PATH" bash -c 'source "$1"; COMP_WORDS=(casemix gr); COMP_CWORD=1; _casemix; echo "${COMPREPLY[*]}";
  COMP_WORDS=(casemix group --qu); COMP_CWORD=2; _casemix; echo "${COMPREPLY[*]}"' _ "$p/$datadir/bash-completion/completions/casemix")"
[ "$completion" = $'group\n--quiet' ] || fail "bash completion gave: $completion"

step "the .deb"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/deb" > "$scratch/cpack.log" || { cat "$scratch/cpack.log"; fail "cpack failed"; }
deb="$(ls "$scratch"/deb/*.deb)"
dpkg-deb --field "$deb"
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles | grep -qxF "$settings" || fail "$settings is not a conffile"
dpkg-deb --contents "$deb" | grep -E " \.$settings\$" | grep -q '^-rw-r----- root/root' || fail "$settings is not mode 0640 in the .deb"
droot="$scratch/unpacked"
dpkg -x "$deb" "$droot"
CASEMIX_TABLE_PASSPHRASE="$(phrase_of "$droot$settings")"
"$droot$prefix/bin/casemix" version | grep -qxF "settings: $settings" || fail "the packaged casemix does not read $settings"
"$droot$prefix/bin/casemix" info
group_examples "$droot$prefix/bin/casemix"
echo "check-install: the installed tree, both hosts and the .deb work"
