#!/usr/bin/env bash
# Installs the build into a fresh prefix and runs the installed programs with nothing of the
# build tree on PATH: the links in bin/ lead to the program folder, where orvanec finds our
# pdftohtml for a PDF; the desktop file, icon, tutorial and man pages are where a desktop
# looks for them.
#
#   install-layout.sh BUILD_DIR FIXTURES_DIR
set -euo pipefail
build=$1
fixtures=$2
prefix=$(mktemp -d "${TMPDIR:-/tmp}/orvane-install.XXXXXX")
trap 'chmod -R u+w "$prefix"; rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
fail() { echo "FAIL: $*" >&2; exit 1; }

for f in lib/orvane/orvanec lib/orvane/brasko lib/orvane/pdftohtml lib/orvane/tutorial.html \
         share/man/man1/orvanec.1 share/man/man1/brasko.1; do
  [ -e "$prefix/$f" ] || fail "$f is not installed"
done
for p in orvanec brasko; do
  [ -L "$prefix/bin/$p" ] || fail "bin/$p is no link"
  [ "$(readlink -f "$prefix/bin/$p")" = "$(readlink -f "$prefix/lib/orvane/$p")" ] || fail "bin/$p leads elsewhere"
done
[ -e "$prefix/bin/pdftohtml" ] && fail "our pdftohtml must not stand on PATH beside poppler's"
if [ -e "$prefix/lib/orvane/orvane" ]; then
  desktop=$prefix/share/applications/orvane.desktop
  [ -e "$desktop" ] || fail "no desktop file"
  grep -q '^MimeType=.*text/plain' "$desktop" || fail "the desktop file does not open .txt files"
  grep -q '^MimeType=.*application/pdf' "$desktop" || fail "the desktop file does not open .pdf files"
  grep -q '^Exec=orvane %f$' "$desktop" || fail "the desktop file does not hand the file over"
  [ -e "$prefix/share/icons/hicolor/scalable/apps/orvane.svg" ] || fail "no icon"
  if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$desktop"; fi
fi

# Run as an installed program is: from PATH, in a folder of its own, the program folder
# read-only, a home of its own.
home=$prefix/home
mkdir -p "$home" "$prefix/work"
cp "$fixtures/pdf/two-pages.pdf" "$prefix/work/exam.pdf"
chmod -R a-w "$prefix/lib/orvane"
cd "$prefix/work"
env -i PATH="$prefix/bin:/usr/bin:/bin" HOME="$home" orvanec exam.pdf out.txt >/dev/null \
  || fail "the installed orvanec could not convert a PDF"
[ -s out.txt ] || fail "orvanec wrote nothing"
env -i PATH="$prefix/bin:/usr/bin:/bin" HOME="$home" orvanec --help | grep -q '^usage: orvanec' \
  || fail "orvanec --help"
echo "installed layout OK"
