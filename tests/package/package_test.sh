#!/bin/sh
# The Debian package as a user gets it: built with cpack, unpacked with dpkg -x into a
# temporary root, its fields and files checked, and the installed lumo run on a file with
# piped keys and on the end-to-end cases, every byte of the output compared; lintian checks
# it where it is installed. The build makes no tarball of its own.
# Usage: package_test.sh SOURCE_DIR BUILD_DIR E2E_TESTS VERSION MAINTAINER static|dynamic
set -eu
export LC_ALL=C  # one sort order everywhere
source=$1 build=$2 e2e_tests=$3 version=$4 maintainer=$5 linking=$6

for tool in cpack dpkg-deb; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIPPED: $tool is missing (Debian's dpkg and cmake packages)"
        exit 77
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/lumo-package-XXXXXX")
trap 'rm -rf "$work"' EXIT

# shellcheck source=tests/package/compare.sh
. "$(dirname "$0")/compare.sh"

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/out/lumo_*.deb)
same "package file name" "lumo_${version}_$(dpkg --print-architecture).deb" "$(basename "$deb")"

fields=$(dpkg-deb -f "$deb" Package Version Section Priority Maintainer Architecture)
same "control fields" "Package: lumo
Version: $version
Section: text
Priority: optional
Maintainer: $maintainer
Architecture: $(dpkg --print-architecture)" "$fields"

# The dependencies are computed from the binary where dpkg-shlibdeps and file exist; every
# dynamic build needs the C library (a sanitized one needs its runtimes too), a static one nothing.
if command -v dpkg-shlibdeps >/dev/null && command -v file >/dev/null; then
    depends=$(dpkg-deb -f "$deb" Depends)
    case "$linking:$depends" in
    "dynamic:libc6 ("* | "dynamic:"*", libc6 ("* | "static:") ;;
    *) echo "FAILED: a $linking build's Depends should not be \"$depends\""; exit 1 ;;
    esac
fi

files=$(dpkg-deb -c "$deb" | awk '{ print $NF, $1 }' | sort | awk '{ print $2, $1 }')
# A static build tells lintian that it is static on purpose.
overrides=""
[ "$linking" = static ] && overrides="
drwxr-xr-x ./usr/share/lintian/
drwxr-xr-x ./usr/share/lintian/overrides/
-rw-r--r-- ./usr/share/lintian/overrides/lumo"
same "package contents" "drwxr-xr-x ./usr/
drwxr-xr-x ./usr/bin/
-rwxr-xr-x ./usr/bin/lumo
drwxr-xr-x ./usr/share/
drwxr-xr-x ./usr/share/doc/
drwxr-xr-x ./usr/share/doc/lumo/
-rw-r--r-- ./usr/share/doc/lumo/CHANGELOG.md
-rw-r--r-- ./usr/share/doc/lumo/README.md
-rw-r--r-- ./usr/share/doc/lumo/changelog.gz
-rw-r--r-- ./usr/share/doc/lumo/copyright$overrides
drwxr-xr-x ./usr/share/man/
drwxr-xr-x ./usr/share/man/man1/
-rw-r--r-- ./usr/share/man/man1/lumo.1.gz" "$files"

# Debian's own checks, errors and warnings fatal.
if command -v lintian >/dev/null; then
    lintian --fail-on error,warning "$deb" || { echo "FAILED: lintian, above"; exit 1; }
else
    echo "lintian is not installed: the package is not checked by it (apt-get install lintian)"
fi

dpkg-deb -x "$deb" "$work/root"
doc=$work/root/usr/share/doc/lumo
# The version and the date of its heading in CHANGELOG.md: "## 1.0.0 (2026-12-22), ...".
date=$(sed -n "s/^## $version (\([0-9-]*\)), .*/\1/p" "$source/CHANGELOG.md")
same "man page title line" ".TH LUMO 1 $date \"lumo $version\" \"User Commands\"" \
    "$(gzip -dc "$work/root/usr/share/man/man1/lumo.1.gz" | grep '^\.TH')"
same "Debian changelog's first line" "lumo ($version) unstable; urgency=medium" \
    "$(gzip -dc "$doc/changelog.gz" | head -n 1)"
# The copyright file holds LICENSE's terms, each line indented, an empty one as " .".
same "copyright file's licence" "$(sed -n '/^Copyright (c) /,$p' "$source/LICENSE" | sed '1,2d; s/^$/./; s/^/ /')" \
    "$(sed -n '/^License: Expat$/,$p' "$doc/copyright" | sed '1,3d')"

# One run by hand: a file, Ctrl-X and Ctrl-C piped in, every byte of the output compared.
printf 'one\r\ntwo\n' >"$work/file.txt"
printf '\030\003' | "$work/root/usr/bin/lumo" "$work/file.txt" >"$work/out.bin"
esc=$(printf '\033')
{
    printf '%s' "${esc}[01;01H${esc}[J${esc}[01;01H${esc}[Kone"
    printf '\r\n%s' "${esc}[Ktwo"
    printf '\r\n%s' "${esc}[Kshow() failed"
    printf '\r\n%s' "${esc}[01;01H${esc}[B<03>"
} >"$work/expected.bin"
if ! cmp "$work/expected.bin" "$work/out.bin"; then
    echo "expected:"; od -c "$work/expected.bin"
    echo "actual:"; od -c "$work/out.bin"
    exit 1
fi

# The build's one package is the .deb: a dynamic tarball would be taken for the static
# release's, lumo-VERSION-linux-x86_64.tar.gz, so cpack makes none and says where it is.
rm -rf "$work/out"
cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; exit 1; }
same "the packages cpack makes" "lumo_${version}_$(dpkg --print-architecture).deb" \
    "$(find "$work/out" -maxdepth 1 -type f -printf '%f\n' | sort)"
if cpack --config "$build/CPackConfig.cmake" -G TGZ -B "$work/tgz" >"$work/cpack.log" 2>&1 ||
    ! grep -q 'target package' "$work/cpack.log" || [ -n "$(find "$work/tgz" -name '*.tar.gz')" ]; then
    cat "$work/cpack.log"
    echo "FAILED: cpack -G TGZ made a tarball, or did not point to the release's"
    exit 1
fi

# Every end-to-end case against the installed program.
LC_ALL=C.UTF-8 LUMO="$work/root/usr/bin/lumo" "$e2e_tests" --gtest_brief=1
