"""Drives a headless linkwatch: waits for the line, opens the advanced pages with
Control-1, saves a snapshot of each of the five pages and quits.

usage: drive_linkwatch.py SOCKET OUT_DIR"""
import os
import sys
import time

from automation import Program, find

sock, out = sys.argv[1], sys.argv[2]
program = Program(sock)


def text(pane_id):
    pane = find(program.must(cmd="dump")["windows"][0]["panes"], pane_id)
    return pane.get("text") if pane else None


# Let the simulated line train, as the window's poll shows it.
for _ in range(60):
    if text(1006) == "Showtime":
        break
    time.sleep(0.5)

# Control-1 adds the advanced pages and rebuilds the status page with its buttons.
program.must(cmd="key", char="1", modifiers=["control"])
names = ["status", "system-info", "configuration", "atm-statistics", "advanced"]
for tab, name in enumerate(names, 1):
    if tab > 1:
        program.must(cmd="click", pane="SMPT", tab=tab)
    png = os.path.join(out, "page-%d-%s.png" % (tab, name))
    program.must(cmd="snapshot", path=png)
    print(png)
program.send(cmd="menu", command=10)  # File > Quit
