#!/usr/bin/env bash
# Sets up a fresh machine with what the build needs (scripts/setup.sh build), builds the VST3,
# LV2 and Standalone and the renderer in Release (no tests or benchmarks: scripts/test.sh adds
# those), installs them for the current user and renders the demo phrase through the real
# processor.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${HALCYNE_BUILD_DIR:-$ROOT/build}"
ART="$BUILD_DIR/Halcyne_artefacts/Release"

bash "$ROOT/scripts/setup.sh" build
bash "$ROOT/scripts/build.sh" products

mkdir -p "$HOME/.vst3" "$HOME/.lv2" "$HOME/.local/bin"
rm -rf "$HOME/.vst3/Halcyne.vst3" "$HOME/.lv2/Halcyne.lv2"
cp -R "$ART/VST3/Halcyne.vst3" "$HOME/.vst3/"
cp -R "$ART/LV2/Halcyne.lv2" "$HOME/.lv2/"
install -m 755 "$ART/Standalone/Halcyne" "$HOME/.local/bin/Halcyne"
install -m 755 "$BUILD_DIR/bin/halcyne-render" "$HOME/.local/bin/halcyne-render"

echo
echo "Installed:"
echo "  VST3        $HOME/.vst3/Halcyne.vst3"
echo "  LV2         $HOME/.lv2/Halcyne.lv2"
echo "  Standalone  $HOME/.local/bin/Halcyne"
echo "  Renderer    $HOME/.local/bin/halcyne-render"

# The main job: render the demo phrase through a setting that shows the chain off.
DEMO_DIR="$ROOT/out"
mkdir -p "$DEMO_DIR"
RENDER="$HOME/.local/bin/halcyne-render"
"$RENDER" --make-demo "$DEMO_DIR/demo-dry.wav"
CMD=("$RENDER" --in "$DEMO_DIR/demo-dry.wav" --out "$DEMO_DIR/demo-halcyne.wav"
     --preset "$ROOT/examples/Showcase.hcnpreset" --bpm 100 --tail 4 --quiet)
"${CMD[@]}"

echo
echo "Rendered the demo phrase through Halcyne:"
echo "  dry   $DEMO_DIR/demo-dry.wav"
echo "  wet   $DEMO_DIR/demo-halcyne.wav"
echo "Reproduce with:"
printf '  %q' "${CMD[@]}"; echo
