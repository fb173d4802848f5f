#!/usr/bin/env bash
# Fails when a built plug-in binary has undefined symbols (ldd -r) or the LV2 bundle's
# manifest and binary disagree on the plug-in URI.
set -euo pipefail
BUILD_DIR="${1:-build}"
ART="$BUILD_DIR/Halcyne_artefacts/Release"
status=0

check() {
    local bin="$1"
    if [ ! -f "$bin" ]; then echo "check-bundles: missing $bin"; status=1; return; fi
    local out
    out="$(ldd -r "$bin" 2>&1 || true)"
    if echo "$out" | grep -E "undefined symbol|not found" >/dev/null; then
        echo "check-bundles: $bin has unresolved symbols:"; echo "$out" | grep -E "undefined symbol|not found" | head -20
        status=1
    else
        echo "check-bundles: $bin ok"
    fi
}

check "$ART/VST3/Halcyne.vst3/Contents/x86_64-linux/Halcyne.so"
check "$ART/LV2/Halcyne.lv2/libHalcyne.so"
check "$ART/Standalone/Halcyne"

# The plug-in's subject is the line before "a lv2:Plugin".
uri="$(grep -B1 'a lv2:Plugin' "$ART/LV2/Halcyne.lv2/manifest.ttl" | head -1 | tr -d '<> \t')"
expected="$(grep -o 'HALCYNE_LV2_URI "[^"]*"' "$(dirname "$0")/../CMakeLists.txt" | cut -d'"' -f2)"
if [ "$uri" != "$expected" ]; then
    echo "check-bundles: manifest URI '$uri' differs from the configured '$expected'"; status=1
fi
if ! grep -a -q "$uri" "$ART/LV2/Halcyne.lv2/libHalcyne.so"; then
    echo "check-bundles: LV2 URI $uri from manifest.ttl is not in the binary"; status=1
else
    echo "check-bundles: LV2 URI $uri ok"
fi
exit $status
