#!/usr/bin/env bash
# The install tree and the Debian package, as a user and a packager meet them: a staged
# `cmake --install` of the build holds the programs, a manual page for each, the desktop entry,
# the file types, the icons and the licences; the programs run from there; the desktop's own tools
# take the entry and give the scene's files their types; the package CPack makes of the same build
# names only run-time packages as its dependencies, holds the same files under /usr with its
# copyright file and changelog, and passes lintian without an error or a warning.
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
  share/mime/packages/zentil.xml
  share/doc/zentil/copyright
)
icon_sizes=(16 32 48 64 128 256)
for size in "${icon_sizes[@]}"; do
  listed+=("share/icons/hicolor/${size}x${size}/apps/zentil.png")
done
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
# Each manual page lists exactly the options its program's --help lists: the option names of the
# tag lines of its OPTIONS section against those of the help's option lines.
for page in zentil zentil-headless zentil-export; do
  text=$(zcat "$stage/share/man/man1/$page.1.gz" | groff -man -Tutf8 2>/dev/null | sed 's/.\x08//g')
  documented=$(awk '/^[A-Z]/ { options = ($0 == "OPTIONS") } options && /^       -/' <<<"$text" |
    grep -oE '(^|[ ,])--?[a-z][a-z0-9-]*' | tr -d ' ,' | sort -u)
  offered=$("$stage/bin/$page" --help | grep -E '^  -' | awk '{ print $1 }' | tr ',' '\n' |
    grep -E '^--?[a-z]' | sort -u)
  [ -n "$offered" ] || fail "$page --help lists no options"
  [ "$documented" = "$offered" ] || fail "$page.1 and $page --help list different options:
$(diff <(echo "$documented") <(echo "$offered"))"
done
# zentil(1) holds every key of the browser and the viewer, what the settings are, and names all
# three programs.
# (Rendered in long lines without hyphenation, so that no phrase is broken over two.)
zentil_text=$(zcat "$stage/share/man/man1/zentil.1.gz" |
  groff -man -Tutf8 -rLL=1000n -rHY=0 2>/dev/null | sed 's/.\x08//g')
for part in F1 F2 F3 F4 F5 F6 F7 F8 F9 F10 F12 Alt+Enter PgUp PgDn Home End Ins Del Esc Enter \
  SETTINGS "Display kinds" "Text modes" Palettes Scrollers MODEMulate EGA43 VGA50 \
  "last until the program ends" "zentil-headless(1)" "zentil-export(1)"; do
  grep -qF -- "$part" <<<"$zentil_text" || fail "zentil.1 does not mention $part"
done
for page in zentil-headless zentil-export; do
  for other in zentil zentil-headless zentil-export; do
    [ "$other" = "$page" ] && continue
    zcat "$stage/share/man/man1/$page.1.gz" | grep -qF ".BR ${other//-/\\-} (1)" ||
      fail "$page.1 does not name $other(1) in SEE ALSO"
  done
done
grep -qF "ENVIRONMENT" < <(zcat "$stage/share/man/man1/zentil.1.gz") ||
  fail "zentil.1 has no ENVIRONMENT section"

desktop="$stage/share/applications/zentil.desktop"
grep -qx 'Exec=zentil %f' "$desktop" || fail "the desktop entry does not start zentil on the file"
grep -qx 'Icon=zentil' "$desktop" || fail "the desktop entry does not name the icon"
grep -qx 'Type=Application' "$desktop" || fail "the desktop entry is not an application"
art_types=(text/x-ansi image/x-xbin image/x-icedraw image/x-tundradraw text/x-avatar)
listed_types=$(sed -n 's/^MimeType=//p' "$desktop")
for type in "${art_types[@]}"; do
  grep -q "\(^\|;\)$type;" <<<"$listed_types" || fail "the desktop entry does not list $type"
done
if command -v desktop-file-validate >/dev/null 2>&1; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate refuses the entry"
else
  echo "install test: no desktop-file-validate here; the desktop entry is not validated"
fi

# Each icon is a PNG of its folder's size: the signature, then the IHDR chunk's width and height.
for size in "${icon_sizes[@]}"; do
  icon="$stage/share/icons/hicolor/${size}x${size}/apps/zentil.png"
  [ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] ||
    fail "the $size x $size icon is not a PNG"
  [ "$(od -An -j16 -N8 -tx1 "$icon" | tr -d ' \n')" = "$(printf '%08x%08x' "$size" "$size")" ] ||
    fail "the icon in ${size}x${size}/ is not $size x $size"
done

# The file types, as the desktop finds them: the staged share first in XDG_DATA_DIRS, its MIME
# database built by the desktop's own tool, and each file asked for its type as a file manager
# asks (xdg-mime through GIO, which reads that database). The scene's files are ZENTiL's by their
# extension in any case, XBin and TundraDraw also by their signature alone; BIN, ADF and PCB stay
# with whatever else owns them.
if command -v update-mime-database >/dev/null 2>&1 && command -v xdg-mime >/dev/null 2>&1 &&
  command -v gio >/dev/null 2>&1; then
  update-mime-database "$stage/share/mime" >"$work/mime.log" 2>&1 ||
    { cat "$work/mime.log"; fail "update-mime-database refuses share/mime/packages/zentil.xml"; }
  types="$work/types"
  mkdir "$types"
  printf '\033[1;33mart\r\n' >"$types/PIECE.ANS"
  printf '\033[1;33mart\r\n' >"$types/lower.ans"
  printf '\033[1;33mart\r\n' >"$types/GROUP.ICE"
  printf 'XBIN\032\120\000\031\000\020\000' >"$types/PIECE.XB"
  printf 'XBIN\032\120\000\031\000\020\000' >"$types/xbin-without-extension"
  printf '\004\061\056\064\000\000\000\000\117\000\030\000' >"$types/PIECE.IDF"
  printf '\030TUNDRA24\001' >"$types/PIECE.TND"
  printf '\030TUNDRA24\001' >"$types/tundra-without-extension"
  printf '\026\001\017art\r\n' >"$types/PIECE.AVT"
  printf 'art\r\n' >"$types/PIECE.BIN"
  printf 'art\r\n' >"$types/PIECE.ADF"
  printf '@X0Fart\r\n' >"$types/PIECE.PCB"
  mkdir "$work/data-home"
  type_of() {
    XDG_CURRENT_DESKTOP=GNOME XDG_DATA_HOME="$work/data-home" \
      XDG_DATA_DIRS="$stage/share:/usr/local/share:/usr/share" xdg-mime query filetype "$types/$1"
  }
  while read -r file expected; do
    found=$(type_of "$file")
    [ "$found" = "$expected" ] || fail "$file has the type '$found', not $expected"
  done <<'EOF_TYPES'
PIECE.ANS text/x-ansi
lower.ans text/x-ansi
GROUP.ICE text/x-ansi
PIECE.XB image/x-xbin
xbin-without-extension image/x-xbin
PIECE.IDF image/x-icedraw
PIECE.TND image/x-tundradraw
tundra-without-extension image/x-tundradraw
PIECE.AVT text/x-avatar
EOF_TYPES
  for file in PIECE.BIN PIECE.ADF PIECE.PCB; do
    found=$(type_of "$file")
    for type in "${art_types[@]}"; do
      [ "$found" != "$type" ] || fail "$file, which other programs own, was claimed as $type"
    done
  done
else
  echo "install test: no update-mime-database, xdg-mime or gio here; the file types are not checked"
fi

# The copyright file is in Debian's machine-readable format: the parser Debian's tools use reads
# it, every licence it names has its text, and it names the fonts' licences.
copyright="$stage/share/doc/zentil/copyright"
head -n 1 "$copyright" |
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file does not name its format"
for licence in Expat CC-BY-SA-4.0 OFL-1.1; do
  grep -qx "License: $licence" "$copyright" || fail "the copyright file has no text of $licence"
done
for credit in "VileR" "fonts-pc-extra" "fonts-amiga" "Jens Kutilek"; do
  grep -qF "$credit" "$copyright" || fail "the copyright file does not credit $credit"
done
if /usr/bin/python3 -c 'import debian.copyright' 2>/dev/null; then
  /usr/bin/python3 - "$copyright" <<'EOF_PY' || fail "the copyright file is not machine-readable"
import sys
from debian import copyright

with open(sys.argv[1], encoding="utf-8") as f:
    parsed = copyright.Copyright(f, strict=True)
texts = {p.license.synopsis for p in parsed.all_license_paragraphs() if p.license.text}
files = list(parsed.all_files_paragraphs())
assert files and files[0].files == ("*",), "the first Files paragraph is not *"
for paragraph in files:
    assert paragraph.copyright, f"{paragraph.files} has no Copyright"
    for name in paragraph.license.synopsis.replace(" and ", ",").replace(" or ", ",").split(","):
        name = name.strip()
        assert name in texts or paragraph.license.text, f"{name} has no licence text"
EOF_PY
else
  echo "install test: no python3-debian here; the copyright file's format is not parsed"
fi

# --- The package -------------------------------------------------------------------------------
if ! command -v dpkg-deb >/dev/null 2>&1 || ! command -v dpkg-shlibdeps >/dev/null 2>&1; then
  echo "install test: no dpkg-deb or dpkg-shlibdeps here; the package is not checked"
  echo "install test: passed"
  exit 0
fi
# The maintainer is the build's (ZENTIL_MAINTAINER); a build that names none cannot make a package
# and says how to name one, and this test then gives one of its own.
cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
maintainer=$(cached ZENTIL_MAINTAINER)
homepage=$(cached ZENTIL_HOMEPAGE)
cpack_options=()
if [ -z "$maintainer" ]; then
  (cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/refused") \
    >"$work/refused.log" 2>&1 && fail "cpack made a package without a maintainer"
  grep -q 'The Debian package needs a maintainer as "Name <address>"' "$work/refused.log" ||
    { cat "$work/refused.log"; fail "cpack did not say that the package needs a maintainer"; }
  maintainer="ZENTiL install test <install-test@example.org>"
  cpack_options=(-D "CPACK_DEBIAN_PACKAGE_MAINTAINER=$maintainer")
fi
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" \
  "${cpack_options[@]}") >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$(ls "$work"/package/*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "cpack made no .deb"

# The control data.
version=$("$stage/bin/zentil" --version | sed 's/^zentil //')
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Version)" = "$version" ] || fail "the package's version is '$(field Version)', not $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] ||
  fail "the package is for '$(field Architecture)'"
[ "$(field Maintainer)" = "$maintainer" ] ||
  fail "the package's maintainer is '$(field Maintainer)', not '$maintainer'"
[ "$(field Homepage)" = "$homepage" ] ||
  fail "the package's home page is '$(field Homepage)', not '$homepage'"
[ "$(field Section)" = "graphics" ] || fail "the package's section is '$(field Section)'"
[ "$(field Description | head -n 1)" = "browser and viewer of BBS text-mode art" ] ||
  fail "the package's description begins '$(field Description | head -n 1)'"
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

# The documentation Debian asks of every package: the copyright file as installed, and the
# changelog, compressed without a time stamp, whose first entry is this version's, signed by the
# maintainer.
doc="$work/unpacked/usr/share/doc/zentil"
cmp -s "$doc/copyright" "$copyright" || fail "the package's copyright file is not the installed one"
gzip -t "$doc/changelog.gz" || fail "the package's changelog is not gzip data"
[ "$(od -An -j4 -N4 -tx1 "$doc/changelog.gz" | tr -d ' \n')" = "00000000" ] ||
  fail "the package's changelog.gz carries a time stamp"
zcat "$doc/changelog.gz" | head -n 1 | grep -q "^zentil ($version) [a-z]*; urgency=" ||
  fail "the changelog does not begin with version $version"
zcat "$doc/changelog.gz" | grep -qF -- " -- $maintainer  " ||
  fail "the changelog is not signed by $maintainer"

# Built with Debian's hardening flags (ZENTIL_HARDENING): position-independent, relro and bindnow,
# the stack protector and the fortified C library calls, in every program of the package.
if [ "$(cached ZENTIL_HARDENING)" = "ON" ]; then
  for program in zentil zentil-headless zentil-export; do
    binary="$work/unpacked/usr/bin/$program"
    readelf -h "$binary" | grep -q 'Type: *DYN' || fail "$program is not position-independent"
    readelf -lW "$binary" | grep -q 'GNU_RELRO' || fail "$program has no relro segment"
    readelf -dW "$binary" | grep -Eq '\(BIND_NOW\)|\(FLAGS_1\).*NOW' ||
      fail "$program is not linked with bindnow"
    symbols=$(readelf --dyn-syms -W "$binary")
    grep -q '__stack_chk_fail' <<<"$symbols" || fail "$program has no stack protector"
    grep -Eq '__[a-z0-9_]+_chk(@| |$)' <<<"$symbols" || fail "$program calls no fortified function"
  done
fi

# What a distribution checks: lintian, pedantic, finds no error and no warning.
if command -v lintian >/dev/null 2>&1; then
  lintian --pedantic --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1
  if grep -Eq '^[EW]: ' "$work/lintian.log"; then
    cat "$work/lintian.log"
    fail "lintian finds errors or warnings in the package"
  fi
else
  echo "install test: no lintian here; the package is not checked as a distribution checks it"
fi

echo "install test: passed ($depends)"
