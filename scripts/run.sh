#!/usr/bin/env bash
# Sets up and builds, then runs the two programs:
#   linkwatch  against the simulated modem driver;
#   installer  the Installer in a sandbox under build/run/sandbox (its own Applications,
#              kernel-extensions, Modem Scripts, temporary and Desktop folders), through
#              the install, its relaunch with administrator rights, and the removal by the
#              uninstaller it wrote;
#   all        (the default) linkwatch, then the Installer.
# With a display each program opens in a real window. Without one they run headless and
# snapshots of every page and wizard panel they reach go to build/run/snapshots/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

what=${1:-all}
case $what in
linkwatch | installer | all) ;;
*)
    echo "usage: $0 [linkwatch|installer|all]" >&2
    exit 2
    ;;
esac

bash "$root/scripts/setup.sh"

build="$root/build/run"
targets=(linkwatch modemsim)
[[ $what != linkwatch ]] && targets+=(Installer installer_package)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(($(nproc) < 6 ? $(nproc) : 6))" --target "${targets[@]}"

out="$build/snapshots"
headless=1
[[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]] && headless=0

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

run_linkwatch() {
    local app="$build/linkwatch.app/Contents/MacOS/linkwatch"
    local sim="$build/tools/modemsim/modemsim"

    export IOKIT_REGISTRY_DIR="$work/registry"
    mkdir -p "$IOKIT_REGISTRY_DIR"
    "$sim" &
    sim_pid=$!
    for _ in $(seq 100); do
        compgen -G "$IOKIT_REGISTRY_DIR/*.sock" >/dev/null && break
        sleep 0.05
    done
    echo "simulated modem driver running (registry $IOKIT_REGISTRY_DIR)"

    if ((!headless)); then
        echo "opening linkwatch; press Control-1 for the advanced pages, close the window to end"
        "$app" || true
    else
        # Headless: drive the program through its automation socket.
        mkdir -p "$out"
        local auto="$work/automation-linkwatch"
        mkdir -p "$auto"
        PP_DISPLAY=headless PP_AUTOMATION_DIR="$auto" "$app" >"$work/linkwatch.log" &
        app_pid=$!
        python3 - "$auto/$app_pid.sock" "$out" <<'PY'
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
    fi
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    sim_pid=""
}

run_installer() {
    local bundle="$build/Installer.app"
    local box="$build/sandbox"
    rm -rf "$box"
    mkdir -p "$box/root/Applications" "$box/root/System/Library/Extensions" \
        "$box/root/Library/Modem Scripts" "$box/root/tmp" "$box/Desktop" "$box/events" \
        "$box/automation"
    chmod 1777 "$box/root/tmp"
    chmod 0700 "$box/automation"
    # The program and the copies it starts with administrator rights all see this sandbox;
    # the restart request goes to no real process.
    export TOOLBOX_ROOT="$box/root" XDG_DESKTOP_DIR="$box/Desktop"
    export APPLE_EVENTS_DIR="$box/events" PP_AUTOMATION_DIR="$box/automation"
    echo "Installer sandbox: $TOOLBOX_ROOT"

    if ((!headless)); then
        echo "opening the Installer; it starts again with administrator rights after Welcome"
        "$bundle/Contents/MacOS/Installer" || true
        # Its privileged copy and the uninstaller's run on their own: wait for them.
        while compgen -G "$PP_AUTOMATION_DIR/*.sock" >/dev/null; do
            sleep 0.5
        done
    else
        mkdir -p "$out"
        export PP_DISPLAY=headless
        "$bundle/Contents/MacOS/Installer" >"$work/installer.log" &
        app_pid=$!
        python3 - "$PP_AUTOMATION_DIR" "$app_pid" "$out" "$TOOLBOX_ROOT" "$XDG_DESKTOP_DIR" <<'PY'
import glob, json, os, socket, subprocess, sys, time

auto, first, out, toolbox, desktop = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5]
# The panels, told apart by a text pane that only they have.
PANELS = [(1011, "welcome"), (1013, "licence"), (1014, "installing"), (1015, "install-restart"),
          (1016, "install-failed"), (1018, "remove-confirm"), (1020, "removing"),
          (1021, "remove-restart"), (1022, "remove-failed")]
seen = set()

class Program:
    def __init__(self, pid):
        self.pid = pid
        path = os.path.join(auto, "%d.sock" % pid)
        for _ in range(400):
            try:
                self.s = socket.socket(socket.AF_UNIX)
                self.s.connect(path)
                break
            except OSError:
                time.sleep(0.05)
        else:
            sys.exit("process %d did not open its automation socket" % pid)
        self.f = self.s.makefile("rw")

    def ask(self, **req):
        try:
            self.f.write(json.dumps(req) + "\n")
            self.f.flush()
            line = self.f.readline()
        except OSError:
            return None
        return json.loads(line) if line else None

def find(panes, pane_id):
    for p in panes:
        if p["id"] == pane_id:
            return p
        found = find(p.get("children", []), pane_id)
        if found:
            return found

def panel_of(dump):
    for window in dump["windows"]:
        if window["classId"] == "Cmox":
            for pane_id, name in PANELS:
                if find(window["panes"], pane_id):
                    return name, window
    return None, None

def snapshot(program, name):
    png = os.path.join(out, "%s.png" % name)
    if program.ask(cmd="snapshot", path=png):
        print(png)

def relaunched(gone):
    # The copy that a process started with administrator rights before it ended.
    for _ in range(200):
        for sock in glob.glob(os.path.join(auto, "*.sock")):
            pid = int(os.path.basename(sock)[:-5])
            if pid not in gone:
                return pid
        time.sleep(0.05)

def walk(pid, prefix):
    gone = set()
    step = 0
    while pid:
        program = Program(pid)
        if pid == first:
            # The About box, once, then back to the wizard.
            program.ask(cmd="menu", command=1)
            snapshot(program, "installer-0-about")
            program.ask(cmd="close")
        last = None
        deadline = time.time() + 120
        while time.time() < deadline:
            dump = program.ask(cmd="dump")
            if dump is None:
                break
            if dump.get("alert"):
                print("alert: %s" % dump["alert"]["text"])
                program.ask(cmd="alert", item=1)
                continue
            name, window = panel_of(dump)
            if name is None:
                time.sleep(0.1)
                continue
            if name != last:
                step += 1
                snapshot(program, "%s-%d-%s" % (prefix, step, name))
                last = name
            if name.endswith("failed"):
                print("failed: %s" % (find(window["panes"], 1007) or {}).get("text", ""))
            if name.endswith("-restart"):
                program.ask(cmd="click", pane=1006)  # restart later
            if name == "remove-confirm":
                program.ask(cmd="click", pane=1008)  # yes
            if name in ("installing", "removing"):
                time.sleep(0.2)
                continue
            program.ask(cmd="click", pane=1051)
            time.sleep(0.2)
        gone.add(pid)
        while os.path.exists(os.path.join(auto, "%d.sock" % pid)):
            time.sleep(0.05)
        pid = relaunched(gone)

walk(first, "installer")
print("installed in the sandbox:")
for top in ("Applications", "System/Library/Extensions", "Library/Modem Scripts"):
    for item in sorted(os.listdir(os.path.join(toolbox, top))):
        print("  %s/%s" % (top, item))
for item in sorted(i for i in os.listdir(desktop) if not i.startswith("._")):
    print("  Desktop/%s" % item)
uninstaller = glob.glob(os.path.join(toolbox, "Applications", "*", "*.app", "Contents", "IsUninstaller"))
if uninstaller:
    contents = os.path.dirname(uninstaller[0])
    name = os.path.basename(os.path.dirname(contents))[:-4]
    print("installed; running %s" % os.path.dirname(contents))
    p = subprocess.Popen([os.path.join(contents, "MacOS", name)], stdout=subprocess.DEVNULL)
    walk(p.pid, "uninstaller")
    p.wait()
PY
        wait "$app_pid" || true
        app_pid=""
    fi
    echo "left in the sandbox (the desktop alias stays):"
    (cd "$box" && find root/Applications root/System/Library/Extensions "root/Library/Modem Scripts" \
        Desktop -mindepth 1 -maxdepth 1 -not -name '._*' | sort)
}

[[ $what != installer ]] && run_linkwatch
[[ $what != linkwatch ]] && run_installer
exit 0
