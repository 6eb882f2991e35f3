#!/usr/bin/python3
# The real screen reader (Orca) reading the app's window: what it speaks is taken from its debug
# log's SPEECH OUTPUT lines (it logs them with no speech server). The window is paired with a
# loopback display, touch is turned on and a file is sent; each change must be spoken once, as
# a notification. Skipped where Orca is missing or does not start.
# Usage (under an X server and a private session bus): test_orca.py <pellora-a11y-app>
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_atspi import SKIP, App, check, do_action, failures, find, key, wait_for  # noqa: E402
import test_atspi  # noqa: E402

import pyatspi  # noqa: E402


class Orca:
    def __init__(self, folder):
        self.log = os.path.join(folder, "orca.log")
        self.err = os.path.join(folder, "orca.err")
        # A home and runtime folder of its own: nothing of the user's is read or changed.
        runtime = os.path.join(folder, "runtime")
        os.mkdir(runtime, 0o700)
        env = dict(os.environ, HOME=folder, XDG_CONFIG_HOME=os.path.join(folder, "config"),
                   XDG_DATA_HOME=os.path.join(folder, "data"), XDG_RUNTIME_DIR=runtime)
        with open(self.err, "w") as err:
            self.proc = subprocess.Popen(
                ["orca", "-u", os.path.join(folder, "prefs"), "--debug-file", self.log,
                 # No speech server (none may run here): what it would say is logged all the same.
                 "--disable", "speech"],
                env=env, stdout=subprocess.DEVNULL, stderr=err)

    def spoken(self):
        try:
            with open(self.log, errors="replace") as f:
                lines = [line for line in f if "SPEECH OUTPUT: '" in line]
        except FileNotFoundError:
            return []
        # "SPEECH OUTPUT: 'text'" and then the voice: {...}, [...] or nothing.
        said = (re.search(r"SPEECH OUTPUT: '(.*?)'(?:\{|\[|\s*$)", line) for line in lines)
        return [m.group(1) for m in said if m]

    def flat_review(self):
        # What its flat review of the window found on screen, the last time it was asked.
        try:
            with open(self.log, errors="replace") as f:
                text = f.read()
        except FileNotFoundError:
            return ""
        at = text.rfind("Handler is Move flat review")
        return text[at:] if at >= 0 else ""

    def started(self):
        try:
            with open(self.log, errors="replace") as f:
                return "ORCA: Starting registry" in f.read()
        except FileNotFoundError:
            return False

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


def main():
    if shutil.which("orca") is None:
        print("SKIPPED: Orca is not installed")
        sys.exit(SKIP)
    folder = tempfile.mkdtemp()
    orca = Orca(folder)
    try:
        if not wait_for(orca.started, timeout=20) or orca.proc.poll() is not None:
            with open(orca.err, errors="replace") as f:
                reason = f.read()[-800:]
            print(f"SKIPPED: Orca did not start here (exit {orca.proc.poll()}): {reason}")
            sys.exit(SKIP)
        # Listening by now.
        time.sleep(2)
        app = App(sys.argv[1], "--uploads")
        try:
            drive(app, folder)
        finally:
            app.proc.terminate()
            app.proc.wait(10)
    finally:
        # Its debug file is written in blocks: read once it has ended.
        orca.stop()
    spoken = orca.spoken()
    print("Orca spoke:", spoken)
    judge(spoken, orca.flat_review())
    print(f"{test_atspi.cases} cases tried / {test_atspi.cases - len(failures)} passed")
    sys.exit(1 if failures else 0)


SENT = "notification \u201ctalk.pdf\u201d was sent to the display."


def drive(app, folder):
    ok, seen = app.expect("ready", timeout=20)
    if not check(ok, f"the app under test started (said {seen})"):
        return
    desktop = pyatspi.Registry.getDesktop(0)
    root = wait_for(lambda: next((a for a in desktop if a and a.name == "Pellora Companion"), None))
    if not check(root is not None, "the app is on the accessibility bus"):
        return
    time.sleep(2)
    app.tell("pair 127.0.0.28 7F00001C Meeting Room Panel")
    switch = wait_for(lambda: find(root, "check box", "HDMI touch"))
    if check(switch is not None, "the touch switch is shown once paired"):
        time.sleep(1)
        do_action(switch, "Toggle")
        time.sleep(2)
        do_action(switch, "Toggle")
        wait_for(lambda: find(root, "check box", "Cast screen") is not None)
        # Flat review (the keypad's Home, desktop layout) of the body shown again.
        time.sleep(1)
        key("KP_Home")
        time.sleep(1)
    path = os.path.join(folder, "talk.pdf")
    with open(path, "wb") as f:
        f.write(b"%PDF-1.4\n" + b"0" * 1000)
    time.sleep(1)
    app.tell("upload " + path)
    # Half a second before it goes, three before the display answers.
    time.sleep(6)


def judge(spoken, review):
    def at(text):
        return spoken.index(text) if text in spoken else -1

    check(at("Pellora Companion frame.") >= 0, "Orca says the window as it opens")
    check(at("Connect a display push button.") > at("Pellora Companion frame."),
          "then the first control, 'Connect a display', not a filler")
    for text, what in [("notification Paired to 7F00001C.", "the pairing"),
                       ("notification Touch is on.", "that touch is on"),
                       (SENT, "that the file was sent")]:
        check(spoken.count(text) == 1, f"Orca says {what} once, as a notification: {text!r}")
    check(bool(review), "Orca's flat review ran")
    for shown in ["[check box | Cast screen]", "[filler | File drop area]", "[check box | HDMI touch]"]:
        check(f"Extents for {shown}" in review and f"{shown} is not showing" not in review,
              f"flat review finds {shown} on screen")


if __name__ == "__main__":
    main()
