#!/bin/sh
# The install and the Debian package made from it: `cmake --install` into a temporary prefix puts
# the program, the screen images with their sources, the compressed manual page, the bash
# completion, the copyright and the changelog in their places, and `cpack -G DEB` (where dpkg-deb
# exists) packs the same files; lintian (where it is installed) finds no error in the package. The
# installed program answers --help and --version, from the prefix and from the package.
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
        "share/man/man1/dezidu.1.gz:$build/doc/dezidu.1.gz" \
        "share/bash-completion/completions/dezidu:$source/data/dezidu.bash" \
        "share/doc/dezidu/copyright:$source/doc/copyright" \
        "share/doc/dezidu/changelog.gz:$build/doc/changelog.gz"; do
        installed=${pair%%:*} original=${pair#*:}
        if [ ! -f "$root/$installed" ]; then
            fail "$what: $installed is missing"
        elif ! cmp -s "$root/$installed" "$original"; then
            fail "$what: $installed differs from $original"
        fi
    done
    if [ -f "$root/share/man/man1/dezidu.1.gz" ] && ! gzip -dc "$root/share/man/man1/dezidu.1.gz" | cmp -s - "$source/doc/dezidu.1"; then
        fail "$what: the compressed manual page is not doc/dezidu.1"
    fi
    # One version everywhere: the manual page and the changelog name the project's.
    if [ -f "$root/share/man/man1/dezidu.1.gz" ]; then
        gzip -dc "$root/share/man/man1/dezidu.1.gz" | head -n 1 | grep -q "\"Dezidu $version\"" ||
            fail "$what: the manual page is not of version $version"
    fi
    if [ -f "$root/share/doc/dezidu/changelog.gz" ]; then
        gzip -dc "$root/share/doc/dezidu/changelog.gz" | head -n 1 | grep -q "^dezidu ($version)" ||
            fail "$what: the changelog's last entry is not of version $version"
    fi
    check_program "$root/bin/dezidu" "$what"
    check_screen_images "$root/bin/dezidu" "$what"
    check_completion "$root/share/bash-completion/completions/dezidu" "$what"
}

# The installed program's help and version, on standard output with status 0 and nothing on
# standard error, with no terminal.
check_program() {
    program=$1 what=$2
    [ -x "$program" ] || return 0
    out=$("$program" --version < /dev/null 2> "$work/err") || fail "$what: dezidu --version failed"
    [ "$out" = "dezidu $version" ] || fail "$what: dezidu --version says '$out'"
    [ ! -s "$work/err" ] || fail "$what: dezidu --version wrote to standard error"
    for help in --help -h; do
        out=$("$program" $help < /dev/null 2> "$work/err") || fail "$what: dezidu $help failed"
        for word in post list remove trim view check repair "-C DIR" --version; do
            printf '%s\n' "$out" | grep -q -e "$word" || fail "$what: dezidu $help does not name $word"
        done
        [ ! -s "$work/err" ] || fail "$what: dezidu $help wrote to standard error"
    done
    status=0
    "$program" frobnicate < /dev/null > "$work/out" 2> "$work/err" || status=$?
    [ "$status" = 2 ] || fail "$what: an unknown command gives status $status, not 2"
    grep -q '^Usage: dezidu' "$work/err" || fail "$what: an unknown command shows no usage"
}

# The installed program started in a fresh folder (no screen images there) shows its start-up
# screen from the installed data folder, in a real terminal (tmux).
check_screen_images() {
    program=$1 what=$2
    [ -x "$program" ] || return 0
    command -v tmux > /dev/null || { echo "tmux is not installed: the installed screen images are not checked"; return 0; }
    board=$(mktemp -d "$work/board-XXXXXX")
    socket="$work/tmux-$(basename "$board")"
    tmux -S "$socket" -f /dev/null new-session -d -x 80 -y 25 "cd '$board' && '$program' 2> '$board.err'; sleep 30"
    shown=""
    # Up to 20 seconds: the machine may be busy.
    polls=0
    while [ "$polls" -lt 80 ]; do
        shown=$(tmux -S "$socket" capture-pane -p 2> /dev/null || true)
        case $shown in *"N E W S   B U L L E T I N S"*) break ;; esac
        sleep 0.25
        polls=$((polls + 1))
    done
    tmux -S "$socket" kill-server 2> /dev/null || true
    case $shown in
        *"N E W S   B U L L E T I N S"*) ;;
        *) fail "$what: started in a fresh folder, dezidu shows no start-up screen: $(cat "$board.err" 2> /dev/null) $shown" ;;
    esac
}

# The completion file, loaded into bash: the commands after dezidu, a command's options after it.
check_completion() {
    file=$1 what=$2
    [ -f "$file" ] || return 0
    command -v bash > /dev/null || return 0
    got=$(bash -c '. "$1"
        COMP_WORDS=(dezidu ""); COMP_CWORD=1; _dezidu; echo "${COMPREPLY[*]}"
        COMP_WORDS=(dezidu -C /tmp trim --); COMP_CWORD=4; _dezidu; echo "${COMPREPLY[*]}"
        COMP_WORDS=(dezidu repair --from a); COMP_CWORD=3; _dezidu; echo "${COMPREPLY[*]}"' sh "$file")
    expected=$(printf '%s\n%s\n%s' "post edit list remove trim view check repair export door news" "--keep --days --expired --wait --help" "ansi")
    [ "$got" = "$expected" ] || fail "$what: the completion offers '$got'"
}

"$cmake" --install "$build" --prefix "$work/prefix" > "$work/install.log" || {
    cat "$work/install.log" >&2
    fail "cmake --install failed"
}
check_tree "$work/prefix" "install"

# The manual page renders without a warning.
if command -v groff > /dev/null; then
    warnings=$(gzip -dc "$work/prefix/share/man/man1/dezidu.1.gz" | groff -man -Tutf8 -ww -z 2>&1) || fail "groff failed on the manual page"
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
        for file in ./usr/bin/dezidu ./usr/share/man/man1/dezidu.1.gz ./usr/share/dezidu/data1.dat \
                    ./usr/share/bash-completion/completions/dezidu ./usr/share/doc/dezidu/copyright \
                    ./usr/share/doc/dezidu/changelog.gz \
                    ./usr/share/dezidu/data2.dat ./usr/share/dezidu/data1.txt ./usr/share/dezidu/data2.txt; do
            printf '%s\n' "$listing" | grep -qx "$file" || fail "the package does not hold $file"
        done
        [ "$(dpkg-deb -f "$deb" Package)" = dezidu ] || fail "package name: $(dpkg-deb -f "$deb" Package)"
        [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version: $(dpkg-deb -f "$deb" Version)"
        [ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "the package names no maintainer"
        dpkg-deb -f "$deb" Depends | grep -q 'libncursesw6' || fail "the package does not depend on libncursesw6: $(dpkg-deb -f "$deb" Depends)"
        dpkg-deb -x "$deb" "$work/unpacked"
        check_tree "$work/unpacked/usr" "package"
        if command -v lintian > /dev/null; then
            lintian --tag-display-limit 0 "$deb" > "$work/lintian.log" 2>&1 || true
            if grep -q '^E: ' "$work/lintian.log"; then
                cat "$work/lintian.log" >&2
                fail "lintian finds errors in the package"
            fi
        else
            echo "lintian is not installed: the package is not checked by it"
        fi
    fi
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "install and package checked"
