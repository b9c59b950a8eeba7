#!/usr/bin/env bash
# Sets up and builds, starts the simulated modem driver and opens linkwatch against it:
# in a real window when there is a display, otherwise headless, saving a snapshot of
# each of its five pages.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"

build="$root/build/run"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(( $(nproc) < 6 ? $(nproc) : 6 ))" --target linkwatch modemsim

app="$build/linkwatch.app/Contents/MacOS/linkwatch"
sim="$build/tools/modemsim/modemsim"

work=$(mktemp -d)
sim_pid=""
app_pid=""
cleanup() {
    [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null || true
    [[ -n $sim_pid ]] && kill "$sim_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

export IOKIT_REGISTRY_DIR="$work/registry"
mkdir -p "$IOKIT_REGISTRY_DIR"
"$sim" &
sim_pid=$!
for _ in $(seq 100); do
    compgen -G "$IOKIT_REGISTRY_DIR/*.sock" >/dev/null && break
    sleep 0.05
done
echo "simulated modem driver running (registry $IOKIT_REGISTRY_DIR)"

if [[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]]; then
    echo "opening linkwatch; press Control-1 for the advanced pages, close the window to end"
    "$app"
    exit 0
fi

# Headless: drive the program through its automation socket.
out="$root/build/run/snapshots"
mkdir -p "$out"
export PP_DISPLAY=headless PP_AUTOMATION_DIR="$work/automation"
mkdir -p "$PP_AUTOMATION_DIR"
"$app" >"$work/linkwatch.log" &
app_pid=$!
python3 - "$PP_AUTOMATION_DIR/$app_pid.sock" "$out" <<'PY'
import json, os, socket, sys, time

path, out = sys.argv[1], sys.argv[2]
for _ in range(200):
    try:
        s = socket.socket(socket.AF_UNIX)
        s.connect(path)
        break
    except OSError:
        time.sleep(0.05)
else:
    sys.exit("linkwatch did not open its automation socket")
f = s.makefile("rw")

def ask(**req):
    f.write(json.dumps(req) + "\n")
    f.flush()
    answer = json.loads(f.readline())
    if not answer.get("ok"):
        sys.exit("linkwatch refused %s: %s" % (req, answer.get("error")))
    return answer

def text(pane_id):
    def walk(panes):
        for p in panes:
            if p["id"] == pane_id:
                return p.get("text")
            found = walk(p.get("children", []))
            if found is not None:
                return found
    return walk(ask(cmd="dump")["windows"][0]["panes"])

# Let the simulated line train, as the window's poll shows it.
for _ in range(60):
    if text(1006) == "Showtime":
        break
    time.sleep(0.5)

# Control-1 adds the advanced pages and rebuilds the status page with its buttons.
ask(cmd="key", char="1", modifiers=["control"])
names = ["status", "system-info", "configuration", "atm-statistics", "advanced"]
for tab, name in enumerate(names, 1):
    if tab > 1:
        ask(cmd="click", pane="SMPT", tab=tab)
    png = os.path.join(out, "page-%d-%s.png" % (tab, name))
    ask(cmd="snapshot", path=png)
    print(png)
f.write(json.dumps({"cmd": "menu", "command": 10}) + "\n")
f.flush()
PY
wait "$app_pid" || true
app_pid=""
