#!/bin/sh
# The install and the Debian package made from it: `cmake --install` into a temporary prefix puts
# the program, the screen images with their sources and the manual page in their places, and
# `cpack -G DEB` (where dpkg-deb exists) packs the same files.
#
#   install_test.sh <build folder> <source folder> <version> <cmake> <cpack>
set -eu

build=$1 source=$2 version=$3 cmake=$4 cpack=$5
work=$(mktemp -d "${TMPDIR:-/tmp}/dezidu-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# The files of an install under <root>: the program, and each other file the same as the one the
# build made or the source holds.
check_tree() {
    root=$1 what=$2
    if [ ! -f "$root/bin/dezidu" ] || [ ! -x "$root/bin/dezidu" ]; then
        fail "$what: bin/dezidu is missing or cannot be run"
    elif [ "$(head -c 4 "$root/bin/dezidu" | od -An -c | tr -d ' ')" != '177ELF' ]; then
        fail "$what: bin/dezidu is not a program"
    fi
    for pair in \
        "share/dezidu/data1.dat:$build/data/data1.dat" \
        "share/dezidu/data2.dat:$build/data/data2.dat" \
        "share/dezidu/data1.txt:$source/data/data1.txt" \
        "share/dezidu/data2.txt:$source/data/data2.txt" \
        "share/man/man1/dezidu.1:$source/doc/dezidu.1"; do
        installed=${pair%%:*} original=${pair#*:}
        if [ ! -f "$root/$installed" ]; then
            fail "$what: $installed is missing"
        elif ! cmp -s "$root/$installed" "$original"; then
            fail "$what: $installed differs from $original"
        fi
    done
}

"$cmake" --install "$build" --prefix "$work/prefix" > "$work/install.log" || {
    cat "$work/install.log" >&2
    fail "cmake --install failed"
}
check_tree "$work/prefix" "install"

# The manual page renders without a warning.
if command -v groff > /dev/null; then
    warnings=$(groff -man -Tutf8 -ww -z "$work/prefix/share/man/man1/dezidu.1" 2>&1) || fail "groff failed on the manual page"
    [ -z "$warnings" ] || fail "the manual page gives warnings: $warnings"
fi

if ! command -v dpkg-deb > /dev/null; then
    echo "dpkg-deb is not installed: the Debian package is not checked"
else
    "$cpack" -G DEB -B "$work/package" --config "$build/CPackConfig.cmake" > "$work/cpack.log" 2>&1 || {
        cat "$work/cpack.log" >&2
        fail "cpack -G DEB failed"
    }
    set -- "$work/package"/*.deb
    if [ "$#" -ne 1 ] || [ ! -f "$1" ]; then
        fail "cpack made no single .deb: $*"
    else
        deb=$1
        listing=$(dpkg-deb -c "$deb" | awk '{ print $NF }')
        for file in ./usr/bin/dezidu ./usr/share/man/man1/dezidu.1 ./usr/share/dezidu/data1.dat \
                    ./usr/share/dezidu/data2.dat ./usr/share/dezidu/data1.txt ./usr/share/dezidu/data2.txt; do
            printf '%s\n' "$listing" | grep -qx "$file" || fail "the package does not hold $file"
        done
        [ "$(dpkg-deb -f "$deb" Package)" = dezidu ] || fail "package name: $(dpkg-deb -f "$deb" Package)"
        [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version: $(dpkg-deb -f "$deb" Version)"
        [ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "the package names no maintainer"
        dpkg-deb -f "$deb" Depends | grep -q 'libncursesw6' || fail "the package does not depend on libncursesw6: $(dpkg-deb -f "$deb" Depends)"
        dpkg-deb -x "$deb" "$work/unpacked"
        check_tree "$work/unpacked/usr" "package"
    fi
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "install and package checked"
