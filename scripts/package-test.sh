#!/usr/bin/env bash
# Checks a built Debian package from the outside. It unpacks the package into a temporary root
# (dpkg -x), checks that every file is in place, stripped and able to find its libraries, loads
# the unpacked VST3 and LV2 through the host-level tests (the loader's trace must show that those
# copies, and no others, were loaded), renders the demo phrase with the unpacked renderer (the
# result must equal the build's renderer's bit for bit) and checks the man page against --help.
#
#   scripts/package-test.sh --deb FILE.deb --host-tests HOST_TEST_BINARY --renderer BUILT_RENDERER
#                           --preset FILE.hcnpreset
#
# Exits 77 (skipped) when there is no package, or when it is older than the built renderer: run
# scripts/package.sh first. CTest runs it as package.install_and_run (ctest -L package).
set -uo pipefail

DEB="" HOST_TESTS="" BUILT_RENDERER="" PRESET=""
while [ $# -gt 0 ]; do
    case "$1" in
        --deb)        DEB="$2"; shift 2 ;;
        --host-tests) HOST_TESTS="$2"; shift 2 ;;
        --renderer)   BUILT_RENDERER="$2"; shift 2 ;;
        --preset)     PRESET="$2"; shift 2 ;;
        *) echo "package-test: unknown argument $1" >&2; exit 2 ;;
    esac
done
for arg in DEB HOST_TESTS BUILT_RENDERER PRESET; do
    if [ -z "${!arg}" ]; then echo "package-test: missing --$(echo "$arg" | tr 'A-Z_' 'a-z-')" >&2; exit 2; fi
done

if [ ! -f "$DEB" ]; then
    echo "package-test: skipped: there is no $DEB; build it with scripts/package.sh"
    exit 77
fi
if [ "$DEB" -ot "$BUILT_RENDERER" ]; then
    echo "package-test: skipped: $DEB is older than the build; rebuild it with scripts/package.sh"
    exit 77
fi

WORK="$(mktemp -d "${TMPDIR:-/tmp}/halcyne-package-test.XXXXXX")"
trap 'rm -rf "$WORK"' EXIT
ROOT="$WORK/root"
failures=0
fail() { echo "package-test: FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "package-test: ok: $*"; }

dpkg-deb -x "$DEB" "$ROOT" || { echo "package-test: dpkg -x failed" >&2; exit 1; }

# 1. The files, where the package promises them.
VST3_BUNDLE="$ROOT/usr/lib/vst3/Halcyne.vst3"
LV2_BUNDLE="$ROOT/usr/lib/lv2/Halcyne.lv2"
RENDERER="$ROOT/usr/bin/halcyne-render"
STANDALONE="$ROOT/usr/bin/halcyne"
expected=(
    "$VST3_BUNDLE/Contents/x86_64-linux/Halcyne.so"
    "$LV2_BUNDLE/manifest.ttl"
    "$LV2_BUNDLE/libHalcyne.so"
    "$STANDALONE"
    "$RENDERER"
    "$ROOT/usr/share/applications/halcyne.desktop"
    "$ROOT/usr/share/icons/hicolor/48x48/apps/halcyne.png"
    "$ROOT/usr/share/icons/hicolor/128x128/apps/halcyne.png"
    "$ROOT/usr/share/icons/hicolor/256x256/apps/halcyne.png"
    "$ROOT/usr/share/man/man1/halcyne.1.gz"
    "$ROOT/usr/share/man/man1/halcyne-render.1.gz"
    "$ROOT/usr/share/doc/halcyne/copyright"
    "$ROOT/usr/share/doc/halcyne/changelog.gz"
    "$ROOT/usr/share/doc/halcyne/MANUAL.md"
    "$ROOT/usr/share/doc/halcyne/PRESETS.md"
    "$ROOT/usr/share/doc/halcyne/signal-flow.svg"
)
missing=0
for f in "${expected[@]}"; do
    [ -f "$f" ] || { fail "missing ${f#"$ROOT"}"; missing=1; }
done
[ $missing -eq 0 ] && pass "all ${#expected[@]} expected files are in place"

package="$(dpkg-deb -f "$DEB" Package)"
version="$(dpkg-deb -f "$DEB" Version)"
depends="$(dpkg-deb -f "$DEB" Depends)"
[ "$package" = "halcyne" ] || fail "package name is '$package'"
case "$(basename "$DEB")" in
    "halcyne_${version}_"*.deb) pass "package $package $version" ;;
    *) fail "file name $(basename "$DEB") does not carry the version $version" ;;
esac
for lib in libc6 libx11-6 libfreetype6; do
    echo "$depends" | grep -q "\b$lib\b" || fail "Depends lacks $lib: $depends"
done

# 2. The binaries: stripped, and every library they link resolves on this machine.
for binary in "$VST3_BUNDLE/Contents/x86_64-linux/Halcyne.so" "$LV2_BUNDLE/libHalcyne.so" "$STANDALONE" "$RENDERER"; do
    [ -f "$binary" ] || continue
    name="${binary#"$ROOT"}"
    if readelf -S "$binary" | grep -q '\.symtab'; then fail "$name is not stripped"; fi
    unresolved="$(ldd "$binary" 2>&1 | grep 'not found' || true)"
    if [ -n "$unresolved" ]; then fail "$name needs libraries that are not found: $unresolved"; else pass "$name links"; fi
done

# 3. The unpacked plug-ins through a host. HOME is empty, so no user-installed copy is visible;
#    the loader's trace names every shared object the process opened.
mkdir -p "$WORK/home"
if HOME="$WORK/home" LD_DEBUG=files LD_DEBUG_OUTPUT="$WORK/loader" \
   HALCYNE_VST3_BUNDLE="$VST3_BUNDLE" HALCYNE_LV2_BUNDLE="$LV2_BUNDLE" \
   "$HOST_TESTS" > "$WORK/host-tests.log" 2>&1; then
    pass "host tests with the unpacked VST3 and LV2 ($(grep -c '^\[       OK' "$WORK/host-tests.log") passed)"
else
    fail "host tests with the unpacked bundles:"; sed 's/^/    /' "$WORK/host-tests.log" | tail -40
fi
loaded="$(cat "$WORK"/loader.* 2>/dev/null | sed -n 's/.*file=\([^ ]*\(Halcyne\.so\|libHalcyne\.so\)\) .*/\1/p' | sort -u)"
for bundle in "$VST3_BUNDLE/Contents/x86_64-linux/Halcyne.so" "$LV2_BUNDLE/libHalcyne.so"; do
    echo "$loaded" | grep -qxF "$bundle" || fail "the host tests did not load ${bundle#"$ROOT"} from the package"
done
others="$(echo "$loaded" | grep -v "^$ROOT/" || true)"
if [ -n "$others" ]; then
    fail "the host tests loaded plug-in binaries from outside the package: $others"
else
    pass "the host tests loaded the plug-ins from the unpacked package only"
fi

# 4. The unpacked renderer: its help, and a render that equals the build's bit for bit.
if "$RENDERER" --help > "$WORK/help.txt" 2>&1; then pass "halcyne-render --help"; else fail "halcyne-render --help"; fi
render_args=(--preset "$PRESET" --bpm 100 --tail 2 --quiet)
if "$RENDERER" --make-demo "$WORK/dry.wav" \
   && "$RENDERER" --in "$WORK/dry.wav" --out "$WORK/packaged.wav" "${render_args[@]}" \
   && "$BUILT_RENDERER" --in "$WORK/dry.wav" --out "$WORK/built.wav" "${render_args[@]}"; then
    if [ "$(head -c 4 "$WORK/packaged.wav")" != "RIFF" ]; then
        fail "the packaged renderer wrote no WAV file"
    elif cmp -s "$WORK/packaged.wav" "$WORK/built.wav"; then
        pass "the packaged renderer's output equals the build's ($(stat -c %s "$WORK/packaged.wav") bytes)"
    else
        fail "the packaged renderer's output differs from the build's"
    fi
else
    fail "rendering with the packaged renderer"
fi

# 5. The man page says what --help says: every option --help lists is in it.
if [ -f "$ROOT/usr/share/man/man1/halcyne-render.1.gz" ]; then
    zcat "$ROOT/usr/share/man/man1/halcyne-render.1.gz" | sed 's/\\-/-/g' > "$WORK/man.txt"
    absent=""
    for option in $(grep -o -- '--[a-z][a-z0-9-]*[a-z0-9]' "$WORK/help.txt" | sort -u); do
        grep -qF -- "$option" "$WORK/man.txt" || absent="$absent $option"
    done
    if [ -n "$absent" ]; then fail "the man page lacks$absent"; else pass "the man page names every option of --help"; fi
fi

# 6. The menu entry.
if command -v desktop-file-validate > /dev/null; then
    if desktop-file-validate "$ROOT/usr/share/applications/halcyne.desktop"; then pass "desktop entry"; else fail "desktop entry"; fi
fi

if [ $failures -gt 0 ]; then
    echo "package-test: $failures check(s) failed for $DEB"
    exit 1
fi
echo "package-test: $DEB passed"
