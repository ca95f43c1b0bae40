#!/bin/sh
# Installs the program into a scratch root and checks it as a user of an
# installed copy meets it: the desktop files validate, the program starts on
# a book named on the command line from an unrelated folder, keeps its
# settings in the user's configuration folder, and the Debian package builds
# and holds a program that runs.
#
#   test_install.sh BUILD_DIR
set -eu
build=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

root="$scratch/root"
DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null
exe="$root/usr/bin/sarmalkent"
[ -x "$exe" ] || fail "the program was not installed"
[ -x "$root/usr/bin/sarmalkent-import" ] || fail "the converter of old books was not installed"

desktop=$(ls "$root"/usr/share/applications/*.desktop)
metainfo=$(ls "$root"/usr/share/metainfo/*.metainfo.xml)
desktop-file-validate "$desktop" || fail "desktop entry does not validate"
appstreamcli validate --no-net --pedantic "$metainfo" || fail "metainfo does not validate"
id=$(basename "$desktop" .desktop)
for f in "$root/usr/share/icons/hicolor/scalable/apps/$id.svg" \
         "$root/usr/share/icons/hicolor/48x48/apps/$id.png" \
         "$root/usr/share/sarmalkent/Sarmalkent.ini" \
         "$root/usr/share/sarmalkent/ornek-kitap/Data.mdb"; do
    [ -f "$f" ] || fail "missing $f"
done

# Help, version and a wrong command line, without any window system.
env -u DISPLAY QT_QPA_PLATFORM= "$exe" --version | grep -q '^Sarmalkent ' || fail "--version"
env -u DISPLAY QT_QPA_PLATFORM= "$exe" --help | grep -q 'Kullanım: sarmalkent' || fail "--help"
status=0
QT_QPA_PLATFORM=offscreen "$exe" --bilinmeyen 2>/dev/null || status=$?
[ "$status" -eq 2 ] || fail "an unknown option ends with status $status, not 2"

# A user's book in a folder of its own, without settings beside it; the
# program is started from an unrelated folder with the book named.
mkdir -p "$scratch/kitaplar" "$scratch/baska" "$scratch/config" "$scratch/home"
cp "$root/usr/share/sarmalkent/ornek-kitap/Data.mdb" "$scratch/kitaplar/Kitabim.mdb"
out=$(cd "$scratch/baska" && HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" \
      QT_QPA_PLATFORM=offscreen SARMALKENT_SMOKE_TEST=1 \
      "$exe" "$scratch/kitaplar/Kitabim.mdb" 2>"$scratch/stderr") || {
    cat "$scratch/stderr" >&2; fail "the installed program did not end cleanly"; }
echo "$out"
echo "$out" | grep -q 'Toplam' || fail "the record counter was not shown: $out"
echo "$out" | grep -q 'Toplam *0 ' && fail "the tree is empty: $out"
grep -q 'Unable to write' "$scratch/stderr" && fail "a settings write failed"
[ -f "$scratch/config/sarmalkent/Sarmalkent.ini" ] ||
    fail "the settings file was not made in the configuration folder"
# Closing wrote the view settings there, beside the default's password entry.
grep -q '^\[Araclar\]' "$scratch/config/sarmalkent/Sarmalkent.ini" ||
    fail "closing did not write the view settings into the configuration folder"
grep -q '^Sifre=' "$scratch/config/sarmalkent/Sarmalkent.ini" ||
    fail "the password entry was lost from the settings file"
perm=$(stat -c %a "$scratch/config/sarmalkent/Sarmalkent.ini")
[ "$perm" = 600 ] || fail "the settings file (it holds a password) is mode $perm"
[ ! -e "$root/usr/bin/Sarmalkent.ini" ] || fail "settings were written beside the executable"
[ ! -e "$scratch/kitaplar/Sarmalkent.ini" ] || fail "settings were created beside the book"
# The book went into the user's own recent list, in the configuration folder.
grep -q 'Kitabim.mdb' "$scratch/config/sarmalkent/kitaplar.ini" ||
    fail "the book is not in the recent list"

# Started from a folder without a book and with none named: the start page,
# no error, a clean end.
out=$(cd "$scratch/baska" && HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" \
      QT_QPA_PLATFORM=offscreen SARMALKENT_SMOKE_TEST=1 "$exe" 2>"$scratch/stderr") || {
    cat "$scratch/stderr" >&2; fail "the program without a book did not end cleanly"; }
echo "$out" | grep -q '^start page$' || fail "no start page without a book: $out"
echo "$out" | grep -q 'Toplam' && fail "a book was opened without one: $out"

# A second start on the book a running copy has open brings that copy up and
# ends at once (it shows no window of its own: no record counter).
(cd "$scratch/baska" && HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" \
    QT_QPA_PLATFORM=offscreen exec "$exe" "$scratch/kitaplar/Kitabim.mdb" >/dev/null 2>&1) &
first=$!
handed=no
for try in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15; do
    sleep 1
    out=$(cd "$scratch/baska" && HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" \
          QT_QPA_PLATFORM=offscreen SARMALKENT_SMOKE_TEST=1 \
          "$exe" "$scratch/kitaplar/Kitabim.mdb" 2>/dev/null) || continue
    if [ -z "$out" ]; then handed=yes; break; fi
done
kill "$first" 2>/dev/null || true
wait "$first" 2>/dev/null || true
[ "$handed" = yes ] || fail "a second start on an open book was not handed to the running copy"

# The Debian package: it builds, names the packages it needs and its program runs.
( cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/pkg" >/dev/null ) ||
    fail "the package did not build"
deb=$(ls "$scratch"/pkg/*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for need in libqt6widgets6 libsqlcipher libsodium libmdb libqt6keychain qt6-qpa-plugins; do
    echo "$depends" | grep -q "$need" || fail "the package does not depend on $need: $depends"
done
dpkg-deb -f "$deb" Recommends | grep -q libsecret ||
    fail "the package does not recommend libsecret, through which the password store is reached"
dpkg-deb -f "$deb" Recommends | grep -q hunspell-tr ||
    fail "the package does not recommend hunspell-tr, the dictionary of spell checking"
dpkg-deb -x "$deb" "$scratch/debroot"
env -u DISPLAY "$scratch/debroot/usr/bin/sarmalkent" --version | grep -q '^Sarmalkent ' ||
    fail "the packaged program does not run"
echo "PASS"
