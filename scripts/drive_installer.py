"""Walks a headless Installer (or the uninstaller it wrote) through its wizard, and
follows each copy that it starts with administrator rights: every panel reached is
saved as a snapshot, "restart later" is chosen on the restart panels and "yes" on the
removal question. Exits 0 when the walk reached a restart panel (the installation or
the removal is done), 1 when it ended elsewhere.

usage: drive_installer.py AUTOMATION_DIR PID PREFIX OUT_DIR [--about]"""
import glob
import os
import sys
import time

from automation import Program, find

auto, first, prefix, out = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
about = "--about" in sys.argv[5:]

# The panels, told apart by a text pane that only they have.
PANELS = [(1011, "welcome"), (1013, "licence"), (1014, "installing"),
          (1015, "install-restart"), (1016, "install-failed"), (1018, "remove-confirm"),
          (1020, "removing"), (1021, "remove-restart"), (1022, "remove-failed")]
NEXT, RESTART_LATER, YES, FAILURE_TEXT = 1051, 1006, 1008, 1007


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


def started_copy(gone):
    """The copy that a process started with administrator rights before it ended."""
    for _ in range(200):
        for sock in glob.glob(os.path.join(auto, "*.sock")):
            pid = int(os.path.basename(sock)[:-5])
            if pid not in gone:
                return pid
        time.sleep(0.05)
    return None


def walk(pid):
    gone = set()
    step = 0
    done = False
    while pid:
        program = Program.of_pid(auto, pid)
        if about and pid == first:
            # The About box, once, then back to the wizard.
            program.ask(cmd="menu", command=1)
            snapshot(program, "%s-0-about" % prefix)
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
                pane = find(window["panes"], FAILURE_TEXT) or {}
                print("failed: %s" % pane.get("text", ""))
            if name.endswith("-restart"):
                done = True
                program.ask(cmd="click", pane=RESTART_LATER)
            if name == "remove-confirm":
                program.ask(cmd="click", pane=YES)
            if name in ("installing", "removing"):
                time.sleep(0.2)
                continue
            program.ask(cmd="click", pane=NEXT)
            time.sleep(0.2)
        gone.add(pid)
        while os.path.exists(os.path.join(auto, "%d.sock" % pid)):
            time.sleep(0.05)
        pid = None if done else started_copy(gone)
    return done


sys.exit(0 if walk(first) else 1)
