#!/usr/bin/env bash
# Runs a command against a private Xvfb server; exits 77 (skipped) when Xvfb is missing.
set -euo pipefail
if ! command -v Xvfb >/dev/null; then
    echo "Xvfb not installed: skipped"
    exit 77
fi
tmp=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -rf "$tmp"' EXIT
# -displayfd lets the server pick a free display itself, so parallel runs do not race.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/log" &
xvfb=$!
for _ in $(seq 100); do
    [[ -s $tmp/display ]] && break
    sleep 0.1
done
if [[ ! -s $tmp/display ]]; then
    cat "$tmp/log" >&2
    echo "Xvfb did not start" >&2
    exit 1
fi
export DISPLAY=":$(head -n1 "$tmp/display")"
unset WAYLAND_DISPLAY
export SDL_VIDEODRIVER=x11
# Under the sanitizers: what X11, D-Bus and SDL keep until exit is theirs, not a leak of
# ours. LeakSanitizer reads one suppressions file, so ours joins any the caller gave.
cp "$(dirname "$0")/lsan.supp" "$tmp/lsan.supp"
opts=()
IFS=: read -ra given <<<"${LSAN_OPTIONS:-}"
for o in "${given[@]}"; do
    if [[ $o == suppressions=* ]]; then
        cat "${o#suppressions=}" >>"$tmp/lsan.supp" 2>/dev/null || true
    elif [[ -n $o ]]; then
        opts+=("$o")
    fi
done
opts+=("suppressions=$tmp/lsan.supp")
LSAN_OPTIONS=$(IFS=:; echo "${opts[*]}")
export LSAN_OPTIONS
"$@"
