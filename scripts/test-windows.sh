#!/usr/bin/env bash
# The Windows build, tested on this machine: cross-builds it (scripts/build-windows.sh), checks
# that the bundle and the programs import Windows' own DLLs only and that the bundle exports the
# VST3 entry point, then under Wine (a fresh prefix in a temporary folder, on a virtual display)
# runs the unit tests and the host-level tests, and renders the demo phrase through
# examples/Showcase.hcnpreset with the Windows renderer, which must equal the Linux renderer's.
#
#   scripts/test-windows.sh [LINUX_BUILD_DIR]     default build/ (or $HALCYNE_BUILD_DIR)
#
# The Linux renderer comes from LINUX_BUILD_DIR; $HALCYNE_WINDOWS_BUILD_DIR (default
# build-windows/) is the Windows build folder.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
LINUX_BUILD="${1:-${HALCYNE_BUILD_DIR:-$ROOT/build}}"
WIN_BUILD="${HALCYNE_WINDOWS_BUILD_DIR:-$ROOT/build-windows}"

bash "$ROOT/scripts/build-windows.sh" "$WIN_BUILD"

BUNDLE="$WIN_BUILD/Halcyne_artefacts/Release/VST3/Halcyne.vst3"
MODULE="$BUNDLE/Contents/x86_64-win/Halcyne.vst3"
RENDER="$WIN_BUILD/bin/halcyne-render.exe"
TESTS="$WIN_BUILD/tests/halcyne_tests.exe"
HOST_TESTS="$WIN_BUILD/tests/host/halcyne_host_tests_artefacts/Release/halcyne_host_tests.exe"

# --- What the binaries need from Windows -----------------------------------------------------
SYSTEM_DLLS="advapi32 comdlg32 dxgi gdi32 imm32 kernel32 msvcrt ole32 oleaut32 shell32 shlwapi
             user32 version wininet winmm ws2_32 wsock32"
status=0
for binary in "$MODULE" "$RENDER" "$TESTS" "$HOST_TESTS"; do
  imports="$(x86_64-w64-mingw32-objdump -p "$binary" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sed 's/\.dll$//' | sort -u)"
  for dll in $imports; do
    case " $(echo $SYSTEM_DLLS) " in
      *" $dll "*) ;;
      *) echo "test-windows: $(basename "$binary") imports $dll.dll, which Windows does not provide"; status=1 ;;
    esac
  done
  echo "test-windows: $(basename "$binary") imports" $(echo $imports)
done
exports="$(x86_64-w64-mingw32-objdump -p "$MODULE")"
if ! grep -qE '^\s*\[ *[0-9]+\] GetPluginFactory$' <<<"$exports"; then
  echo "test-windows: the bundle does not export GetPluginFactory"; status=1
fi
[ "$status" -eq 0 ] || exit "$status"

# --- Under Wine ------------------------------------------------------------------------------
WINE="$(command -v wine || command -v wine64 || echo /usr/lib/wine/wine64)"
SCRATCH="$(mktemp -d "${TMPDIR:-/tmp}/halcyne-wine.XXXXXX")"
WINESERVER="$(command -v wineserver || echo /usr/lib/wine/wineserver)"
cleanup() { WINEPREFIX="$SCRATCH/prefix" "$WINESERVER" -k 2>/dev/null || true; rm -rf "$SCRATCH"; }
trap cleanup EXIT
# A new prefix links the Windows user's Documents and Desktop to HOME: an empty one of its own,
# so that nothing a test or the plug-in writes there reaches the real home folder.
mkdir -p "$SCRATCH/home"
export HOME="$SCRATCH/home" WINEPREFIX="$SCRATCH/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
"$WINE" wineboot -i >/dev/null 2>&1
"$WINESERVER" -w

# The editor's tests open windows, on a virtual display. Wine's desktop process keeps the display
# it was started on, so each run waits for the Wine server to end before the next display.
in_display() {
  local rc=0
  xvfb-run -a -s "-screen 0 1600x1000x24" "$@" || rc=$?
  "$WINESERVER" -w
  return "$rc"
}

echo "test-windows: unit tests under Wine"
in_display "$WINE" "$TESTS" --gtest_brief=1 || status=1

echo "test-windows: host-level tests under Wine"
in_display "$WINE" "$HOST_TESTS" --gtest_brief=1 || status=1

# The demo phrase through the showcase preset: the same dry phrase into both renderers.
echo "test-windows: the demo phrase, Windows renderer against Linux renderer"
"$LINUX_BUILD/bin/halcyne-render" --make-demo "$SCRATCH/dry.wav"
"$WINE" "$RENDER" --make-demo "$SCRATCH/dry-windows.wav"
python3 "$ROOT/scripts/compare-renders.py" "$SCRATCH/dry.wav" "$SCRATCH/dry-windows.wav" || status=1
RENDER_ARGS=(--preset "$ROOT/examples/Showcase.hcnpreset" --bpm 100 --tail 4 --quiet)
"$LINUX_BUILD/bin/halcyne-render" --in "$SCRATCH/dry.wav" --out "$SCRATCH/wet-linux.wav" "${RENDER_ARGS[@]}"
(cd "$SCRATCH" && "$WINE" "$RENDER" --in dry.wav --out wet-windows.wav "${RENDER_ARGS[@]}")
# The space stage's golden tolerance: -90 dB of the peak.
python3 "$ROOT/scripts/compare-renders.py" "$SCRATCH/wet-linux.wav" "$SCRATCH/wet-windows.wav" --within-db -90 || status=1

exit "$status"
