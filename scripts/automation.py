"""A client of the programs' automation sockets, for the run script's drivers.

Each request is one line of JSON and each answer one line of JSON with "ok"."""
import json
import os
import socket
import time


class Program:
    """One connection to a running program's automation socket."""

    def __init__(self, path, wait_s=20.0):
        deadline = time.time() + wait_s
        while True:
            try:
                self.s = socket.socket(socket.AF_UNIX)
                self.s.connect(path)
                break
            except OSError:
                self.s.close()
                if time.time() > deadline:
                    raise SystemExit("%s: no program answers there" % path)
                time.sleep(0.05)
        self.f = self.s.makefile("rw")

    @classmethod
    def of_pid(cls, auto_dir, pid, wait_s=20.0):
        return cls(os.path.join(auto_dir, "%d.sock" % pid), wait_s)

    def ask(self, **req):
        """The answer, or None once the program has gone away."""
        try:
            self.f.write(json.dumps(req) + "\n")
            self.f.flush()
            line = self.f.readline()
        except OSError:
            return None
        return json.loads(line) if line else None

    def send(self, **req):
        """A request that ends the program, so its answer may never come."""
        try:
            self.f.write(json.dumps(req) + "\n")
            self.f.flush()
        except OSError:
            pass

    def must(self, **req):
        answer = self.ask(**req)
        if answer is None:
            raise SystemExit("the program ended before answering %s" % req)
        if not answer.get("ok"):
            raise SystemExit("the program refused %s: %s" % (req, answer.get("error")))
        return answer


def find(panes, pane_id):
    """The pane with this ID anywhere in a dump's pane tree, or None."""
    for p in panes:
        if p["id"] == pane_id:
            return p
        found = find(p.get("children", []), pane_id)
        if found:
            return found
    return None
