#!/usr/bin/env bash
# The install tree and the Debian package, as a user and a packager meet them: a staged
# `cmake --install` of the build holds the programs, a manual page for each, the desktop entry and
# the icon; the programs run from there; the package CPack makes of the same build names only
# run-time packages as its dependencies and holds the same files under /usr.
#
# usage: install_test.sh BUILD_DIR
set -u

build=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "install test: FAILED: $*"
  exit 1
}

# --- The staged install ------------------------------------------------------------------------
stage="$work/stage"
cmake --install "$build" --prefix "$stage" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "cmake --install failed"; }

listed=(
  bin/zentil
  bin/zentil-headless
  bin/zentil-export
  share/man/man1/zentil.1.gz
  share/man/man1/zentil-headless.1.gz
  share/man/man1/zentil-export.1.gz
  share/applications/zentil.desktop
  share/icons/hicolor/256x256/apps/zentil.png
)
for file in "${listed[@]}"; do
  [ -f "$stage/$file" ] || fail "the install tree has no $file"
done
for program in zentil zentil-headless zentil-export; do
  [ -x "$stage/bin/$program" ] || fail "bin/$program is not executable"
  version=$("$stage/bin/$program" --version) || fail "bin/$program --version failed"
  [[ "$version" =~ ^$program\ [0-9]+\.[0-9]+\.[0-9]+$ ]] ||
    fail "bin/$program --version said '$version'"
done

# The program runs from the install tree alone: its fonts and pictures are built in.
mkdir "$work/art"
printf 'installed\r\n' >"$work/art/A.ANS"
"$stage/bin/zentil-headless" --keys "wait 150; screen $work/installed.txt; close" "$work/art/A.ANS" \
  >"$work/run.log" 2>&1 || { cat "$work/run.log"; fail "the installed zentil-headless did not run"; }
grep -q '^installed' "$work/installed.txt" || fail "the installed program did not show the file"

# Each manual page is a compressed roff page that renders without a warning and names its
# program, its options and its exit codes.
for page in zentil zentil-headless zentil-export; do
  gz="$stage/share/man/man1/$page.1.gz"
  gzip -t "$gz" || fail "$page.1.gz is not gzip data"
  warnings=$(zcat "$gz" | groff -man -ww -z 2>&1)
  [ -z "$warnings" ] || fail "$page.1 renders with warnings: $warnings"
  text=$(zcat "$gz" | groff -man -Tutf8 2>/dev/null | sed 's/.\x08//g')
  for part in NAME SYNOPSIS OPTIONS "EXIT STATUS" "--xms" "--help" "--version" PATH; do
    grep -qF -- "$part" <<<"$text" || fail "$page.1 does not mention $part"
  done
done
grep -qF "F12" < <(zcat "$stage/share/man/man1/zentil.1.gz") || fail "zentil.1 does not list F12"
grep -qF "ENVIRONMENT" < <(zcat "$stage/share/man/man1/zentil.1.gz") ||
  fail "zentil.1 has no ENVIRONMENT section"

desktop="$stage/share/applications/zentil.desktop"
grep -qx 'Exec=zentil %f' "$desktop" || fail "the desktop entry does not start zentil"
grep -qx 'Icon=zentil' "$desktop" || fail "the desktop entry does not name the icon"
grep -qx 'Type=Application' "$desktop" || fail "the desktop entry is not an application"
if command -v desktop-file-validate >/dev/null 2>&1; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate refuses the entry"
fi

# The icon is a 256 x 256 PNG: the signature, then the IHDR chunk's width and height.
icon="$stage/share/icons/hicolor/256x256/apps/zentil.png"
[ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] ||
  fail "the icon is not a PNG"
[ "$(od -An -j16 -N8 -tx1 "$icon" | tr -d ' \n')" = "0000010000000100" ] ||
  fail "the icon is not 256 x 256"

# --- The package -------------------------------------------------------------------------------
if ! command -v dpkg-deb >/dev/null 2>&1 || ! command -v dpkg-shlibdeps >/dev/null 2>&1; then
  echo "install test: no dpkg-deb or dpkg-shlibdeps here; the package is not checked"
  echo "install test: passed"
  exit 0
fi
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package") \
  >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$(ls "$work"/package/*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "cpack made no .deb"

[ "$(dpkg-deb -f "$deb" Package)" = "zentil" ] || fail "the package is not called zentil"
depends=$(dpkg-deb -f "$deb" Depends)
[ -n "$depends" ] || fail "the package names no dependencies"
# Packages only a build or the tests need, as scripts/install-deps lists them.
build_only='(^|[ ,|])(build-essential|cmake|ninja-build|pkg-config|clang[^ ,]*|libclang[^ ,]*|llvm[^ ,]*|clang-format|gcc|g\+\+|make|libfreetype[^ ,]*|fonts-pc|fonts-pc-extra|libgtest[^ ,]*|libgmock[^ ,]*|googletest|libbenchmark[^ ,]*|xvfb|xdotool|libcli11[^ ,]*|[a-z0-9.+-]+-dev)([ ,(]|$)'
if grep -Eq "$build_only" <<<"$depends"; then
  fail "the package depends on a build-only package: $depends"
fi
for needed in libsdl2 libpng libarchive liblhasa libc6 libstdc++; do
  grep -q "$needed" <<<"$depends" || fail "the package does not depend on $needed: $depends"
done

contents=$(dpkg-deb -c "$deb")
for file in "${listed[@]}"; do
  grep -q " \./usr/$file\$" <<<"$contents" || fail "the package has no /usr/$file"
done

# The package's own programs run, unpacked where no build tree is.
dpkg-deb -x "$deb" "$work/unpacked" || fail "the package cannot be unpacked"
"$work/unpacked/usr/bin/zentil-headless" --keys "wait 150; screen $work/packaged.txt; close" \
  "$work/art/A.ANS" >"$work/run.log" 2>&1 ||
  { cat "$work/run.log"; fail "the packaged zentil-headless did not run"; }
grep -q '^installed' "$work/packaged.txt" || fail "the packaged program did not show the file"
"$work/unpacked/usr/bin/zentil" --version >/dev/null || fail "the packaged zentil did not run"

echo "install test: passed ($depends)"
