#!/usr/bin/env bash
# Sets up and builds, then runs the two programs:
#   linkwatch    against the simulated modem driver;
#   installer    the Installer in a sandbox under build/run/sandbox (its own Applications,
#                kernel-extensions, Modem Scripts, temporary and Desktop folders), through
#                the install, its relaunch with administrator rights, and then the removal
#                by the uninstaller that the installation wrote;
#   uninstaller  only that uninstaller, in the sandbox an earlier run left;
#   all          (the default) linkwatch, then the Installer.
# With a display each program opens in a real window. Without one they run headless and
# snapshots of every page and wizard panel they reach go to build/run/snapshots/.
# The programs' standard output goes to build/run/linkwatch.log and build/run/installer.log.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
here="$root/scripts"

what=${1:-all}
case $what in
linkwatch | installer | uninstaller | all) ;;
*)
    echo "usage: $0 [linkwatch|installer|uninstaller|all]" >&2
    exit 2
    ;;
esac

build="$root/build/run"
box="$build/sandbox"
out="$build/snapshots"
headless=1
[[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]] && headless=0

bash "$root/scripts/setup.sh"
if [[ $what != uninstaller ]]; then
    targets=(linkwatch modemsim)
    [[ $what != linkwatch ]] && targets+=(Installer installer_package)
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$build" -j "$(($(nproc) < 6 ? $(nproc) : 6))" --target "${targets[@]}"
fi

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
    local log="$build/linkwatch.log"

    export IOKIT_REGISTRY_DIR="$work/registry"
    mkdir -p "$IOKIT_REGISTRY_DIR"
    "$sim" >/dev/null &
    sim_pid=$!
    for _ in $(seq 100); do
        compgen -G "$IOKIT_REGISTRY_DIR/*.sock" >/dev/null && break
        sleep 0.05
    done
    echo "simulated modem driver running (registry $IOKIT_REGISTRY_DIR)"
    # Every driver request prints two lines: they go to the log, not the terminal.
    echo "linkwatch's standard output goes to $log"

    if ((!headless)); then
        echo "opening linkwatch; press Control-1 for the advanced pages;"
        echo "quit with File > Quit or Command-Q (Command is the Super key unless PP_KEYMAP says otherwise)"
        "$app" >"$log" || true
    else
        # Headless: drive the program through its automation socket.
        mkdir -p "$out"
        local auto="$work/automation-linkwatch"
        mkdir -p "$auto"
        PP_DISPLAY=headless PP_AUTOMATION_DIR="$auto" "$app" >"$log" &
        app_pid=$!
        python3 "$here/drive_linkwatch.py" "$auto/$app_pid.sock" "$out"
        wait "$app_pid" || true
        app_pid=""
    fi
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    sim_pid=""
}

# The program and the copies it starts with administrator rights all see the sandbox;
# the restart request goes to no real process.
sandbox_env() {
    export TOOLBOX_ROOT="$box/root" XDG_DESKTOP_DIR="$box/Desktop"
    export APPLE_EVENTS_DIR="$box/events" PP_AUTOMATION_DIR="$box/automation"
    ((headless)) && export PP_DISPLAY=headless
    return 0
}

make_sandbox() {
    rm -rf "$box"
    mkdir -p "$box/root/Applications" "$box/root/System/Library/Extensions" \
        "$box/root/Library/Modem Scripts" "$box/root/tmp" "$box/Desktop" "$box/events" \
        "$box/automation"
    chmod 1777 "$box/root/tmp"
    chmod 0700 "$box/automation"
}

list_sandbox() {
    (cd "$box" && find root/Applications root/System/Library/Extensions "root/Library/Modem Scripts" \
        Desktop -mindepth 1 -maxdepth 1 -not -name '._*' | sort | sed 's/^/  /')
}

# The uninstaller bundle that an installation wrote, if there is one.
find_uninstaller() {
    local marker
    marker=$(find "$box/root/Applications" -mindepth 4 -maxdepth 4 -path '*.app/Contents/IsUninstaller' |
        head -n 1)
    [[ -n $marker ]] || return 1
    local contents=${marker%/IsUninstaller}
    local bundle=${contents%/Contents}
    local name=${bundle##*/}
    echo "$contents/MacOS/${name%.app}"
}

# A program with a window ends by starting its privileged copy and returning; wait for
# that copy (if one comes within a few seconds) and for whatever it starts in turn.
wait_for_copies() {
    for _ in $(seq 50); do
        compgen -G "$PP_AUTOMATION_DIR/*.sock" >/dev/null && break
        sleep 0.1
    done
    while compgen -G "$PP_AUTOMATION_DIR/*.sock" >/dev/null; do
        sleep 0.5
    done
}

# Runs one program of the package (the Installer or its uninstaller) to its end.
# Headless it walks the wizard and returns 0 when the walk reached a restart panel.
run_wizard() {
    local exe=$1 prefix=$2 log=$3
    shift 3
    if ((!headless)); then
        "$exe" >>"$log" || true
        wait_for_copies
        return 0
    fi
    mkdir -p "$out"
    "$exe" >>"$log" &
    app_pid=$!
    local rc=0
    python3 "$here/drive_installer.py" "$PP_AUTOMATION_DIR" "$app_pid" "$prefix" "$out" "$@" || rc=$?
    wait "$app_pid" || true
    app_pid=""
    return $rc
}

run_uninstaller() {
    local exe=$1 log=$2
    echo "running the uninstaller $exe"
    if ((!headless)); then
        echo "quit with File > Quit or Command-Q (Command is the Super key unless PP_KEYMAP says otherwise)"
    fi
    if run_wizard "$exe" uninstaller "$log" && ((headless)); then
        echo "removed; left in the sandbox (a removal keeps the desktop alias):"
    else
        echo "the uninstaller has ended; the sandbox holds:"
    fi
    list_sandbox
}

run_installer() {
    local log="$build/installer.log"
    : >"$log"
    make_sandbox
    sandbox_env
    echo "Installer sandbox: $TOOLBOX_ROOT"
    echo "the Installer's standard output goes to $log"
    if ((!headless)); then
        echo "opening the Installer; it starts again with administrator rights after Welcome;"
        echo "quit with File > Quit or Command-Q (Command is the Super key unless PP_KEYMAP says otherwise)"
    fi
    run_wizard "$build/Installer.app/Contents/MacOS/Installer" installer "$log" --about || true

    local uninstaller
    if ! uninstaller=$(find_uninstaller); then
        echo "no installation was completed; the sandbox holds:"
        list_sandbox
        return 0
    fi
    echo "installed in the sandbox:"
    list_sandbox
    run_uninstaller "$uninstaller" "$log"
}

run_installed_uninstaller() {
    local log="$build/installer.log"
    local uninstaller
    if [[ ! -d $box/root/Applications ]] || ! uninstaller=$(find_uninstaller); then
        echo "no installation in $box: run 'bash scripts/run.sh installer' first" >&2
        exit 1
    fi
    sandbox_env
    echo "Installer sandbox: $TOOLBOX_ROOT"
    echo "the uninstaller's standard output goes to $log"
    run_uninstaller "$uninstaller" "$log"
}

case $what in
linkwatch) run_linkwatch ;;
installer) run_installer ;;
uninstaller) run_installed_uninstaller ;;
all)
    run_linkwatch
    run_installer
    ;;
esac
((headless)) && echo "snapshots: $out"
exit 0
