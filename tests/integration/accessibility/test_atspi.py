#!/usr/bin/python3
# Walks and operates the app's window through AT-SPI, as a screen reader does: from the
# application object down (never by widget pointers), with the accessibility actions the tree
# offers and real key presses sent to the X server. The app under test prints what its handlers
# asked of the device, so an action that only flips a state behind the handler shows up.
# Usage (under an X server and a private session bus): test_atspi.py <pellora-a11y-app>
import queue
import subprocess
import sys
import threading
import time

SKIP = 77
try:
    import pyatspi
except ImportError as e:
    print(f"SKIPPED: pyatspi is not available ({e})")
    sys.exit(SKIP)

failures = []
cases = 0


def check(ok, what):
    global cases
    cases += 1
    print(("PASS  " if ok else "FAIL  ") + what, flush=True)
    if not ok:
        failures.append(what)
    return ok


def walk(acc):
    # What a screen reader presents: objects that are showing (a hidden panel may stay in the
    # tree, marked as not showing).
    yield acc
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None and pyatspi.STATE_SHOWING in child.getState().getStates():
            yield from walk(child)


def role(acc):
    return acc.getRoleName()


def find(root, role_name, name):
    for acc in walk(root):
        if role(acc) == role_name and acc.name == name:
            return acc
    return None


def wait_for(condition, timeout=5.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    return condition()


def states(acc):
    return set(acc.getState().getStates())


def do_action(acc, name):
    action = acc.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if name not in names:
        print(f"no action {name!r} on {acc.name!r}, only {names}")
        return False
    return action.doAction(names.index(name))


def related(acc, relation_type):
    targets = []
    for relation in acc.getRelationSet():
        if relation.getRelationType() == relation_type:
            targets += [relation.getTarget(i) for i in range(relation.getNTargets())]
    return targets


def labels_of(acc):
    return [t.name for t in related(acc, pyatspi.RELATION_LABELLED_BY)]


def key(*keys):
    subprocess.run(["xdotool", "key", "--clearmodifiers", *keys], check=True)


class App:
    def __init__(self, binary):
        self.proc = subprocess.Popen([binary], stdout=subprocess.PIPE, text=True)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line.strip())

    def drain(self):
        seen = []
        while not self.lines.empty():
            seen.append(self.lines.get())
        return seen

    def expect(self, line, timeout=3.0):
        # The first matching line within the timeout; the lines before it are dropped.
        end = time.monotonic() + timeout
        seen = []
        while time.monotonic() < end:
            try:
                got = self.lines.get(timeout=0.05)
            except queue.Empty:
                continue
            seen.append(got)
            if got == line:
                return True, seen
        return False, seen


def main():
    desktop = pyatspi.Registry.getDesktop(0)
    app = App(sys.argv[1])
    try:
        run(app, desktop)
    finally:
        app.proc.terminate()
        app.proc.wait(10)
    print(f"{cases} cases tried / {cases - len(failures)} passed")
    sys.exit(1 if failures else 0)


def run(app, desktop):
    ok, _ = app.expect("ready", timeout=20)
    if not ok:
        check(False, "the app under test started")
        return
    root = wait_for(lambda: next((a for a in desktop if a and a.name == "Pellora Companion"), None))
    if not check(root is not None, "the app is on the accessibility bus as 'Pellora Companion'"):
        return
    frame = wait_for(lambda: find(root, "frame", "Pellora Companion"))
    check(frame is not None, "its main window is a frame of the application")

    # --- Nothing decorative or nameless is in the tree -------------------------------------
    images = [a for a in walk(root) if role(a) in ("image", "icon")]
    check(not images, f"decorative pictures are left out of the tree (found {len(images)})")
    nameless = [role(a) for a in walk(root)
                if role(a) in ("push button", "toggle button", "label", "combo box") and not a.name]
    check(not nameless, f"every control and label has a name (nameless: {nameless})")

    # --- The settings popover, reached from the application ---------------------------------
    settings_button = find(root, "push button", "Settings")
    do_action(settings_button, "Press")
    settings = wait_for(lambda: find(root, "frame", "Settings"))
    if check(settings is not None, "pressing Settings puts a window 'Settings' under the main window"):
        # On AT-SPI a combo box's name is its current item; its label comes by relation.
        combos = sorted(labels_of(a) for a in walk(settings) if role(a) == "combo box")
        check(combos == [["Frame rate (fps)"], ["Resolution"]],
              f"the Settings window holds its two choices, each labelled: {combos}")
    key("Escape")
    check(wait_for(lambda: find(root, "frame", "Settings") is None), "Escape closes the Settings popover")

    # --- The device list: rows, keyboard pick, Escape ----------------------------------------
    # As a keyboard user opens it: the focus on the Devices button, then Space.
    devices_button = find(root, "push button", "Devices")
    devices_button.queryComponent().grabFocus()
    check(wait_for(lambda: pyatspi.STATE_FOCUSED in states(devices_button)), "the Devices button takes the focus")
    key("space")
    devices = wait_for(lambda: find(root, "frame", "Devices"))
    if not check(devices is not None, "pressing Devices puts a window 'Devices' (not 'Homepage') under the main window"):
        return
    rows = wait_for(lambda: [(a.name, a.description) for a in walk(devices) if role(a) == "table cell"]
                    if len([a for a in walk(devices) if role(a) == "table cell"]) == 2 else None)
    check(rows == [("Meeting Room Panel", "C000020A, not connected"),
                   ("Studio Display", "C000020B, not connected")],
          f"each row reads as its display name, identifier and connection state: {rows}")
    table = find(devices, "table", "Devices")
    check(table is not None and wait_for(lambda: pyatspi.STATE_FOCUSED in states(table)),
          "opening the list moves the keyboard focus into it")

    for keys, expected_hex, row in [(["Return"], "C000020A", 0), (["Down", "space"], "C000020B", 1)]:
        key(*keys)
        status = wait_for(lambda: find(root, "label", f"Paired to {expected_hex}"))
        check(status is not None, f"{' then '.join(keys)} in the list pairs with row {row} ({expected_hex})")
        cells = [a for a in walk(devices) if role(a) == "table cell"]
        check(cells[row].description == f"{expected_hex}, connected",
              f"row {row} now reads as connected: {cells[row].description!r}")
    key("Escape")
    check(wait_for(lambda: find(root, "frame", "Devices") is None), "Escape closes the device list")
    check(wait_for(lambda: pyatspi.STATE_FOCUSED in states(devices_button)),
          "closing the list gives the focus back to the Devices button")
    app.drain()

    # --- The touch switch: its label, and its actions run its handler -----------------------
    switch = wait_for(lambda: find(root, "check box", "HDMI touch"))
    if not check(switch is not None, "the touch switch is an on/off control (check box) named 'HDMI touch'"):
        return
    label = find(root, "label", "HDMI touch")
    targets = related(label, pyatspi.RELATION_LABEL_FOR) if label is not None else []
    check(any(t.name == "HDMI touch" and role(t) == "check box" for t in targets)
          and labels_of(switch) == ["HDMI touch"],
          "the text 'HDMI touch' is the switch's label (label-for), not a control of its own")

    for action, on in [("Toggle", True), ("Toggle", False), ("Press", True), ("Press", False)]:
        app.drain()
        do_action(switch, action)
        flag = "true" if on else "false"
        sent, seen = app.expect(f"enable({flag},true,192.0.2.11)")
        check(sent, f"the switch's {action} action turns touch {'on' if on else 'off'} through its handler (saw {seen})")
        check(wait_for(lambda: (pyatspi.STATE_CHECKED in states(switch)) == on),
              f"after {action}, the switch reads as {'checked' if on else 'unchecked'}")
        message = wait_for(lambda: (find(root, "label", "Touch is on") is not None) == on)
        check(message, f"after {action}, the 'Touch is on' message is {'shown' if on else 'gone'}")

    # --- The cast button says whether a cast is in progress ---------------------------------
    # A checkable button has the check-box role, which carries its checked state.
    cast = find(root, "check box", "Cast screen")
    if not check(cast is not None, "the cast button is a checkable control named 'Cast screen'"):
        return
    for on in [True, False]:
        app.drain()
        do_action(cast, "Press")
        flag = "true" if on else "false"
        sent, seen = app.expect(f"enable({flag},false,192.0.2.11)")
        check(sent, f"pressing the cast button {'starts' if on else 'stops'} casting (saw {seen})")
        check(wait_for(lambda: (pyatspi.STATE_CHECKED in states(cast)) == on),
              f"while {'casting' if on else 'not casting'}, the cast button reads as {'checked' if on else 'unchecked'}")


if __name__ == "__main__":
    main()
