#!/usr/bin/python3
# Walks and operates the app's window through AT-SPI, as a screen reader does: from the
# application object down (never by widget pointers), with the accessibility actions the tree
# offers and real key presses sent to the X server. The app under test prints what its handlers
# asked of the device, so an action that only flips a state behind the handler shows up.
# Usage (under an X server and a private session bus): test_atspi.py <pellora-a11y-app>
import os
import queue
import subprocess
import sys
import tempfile
import threading
import time

SKIP = 77
try:
    import pyatspi
except ImportError as e:
    print(f"SKIPPED: pyatspi is not available ({e})")
    sys.exit(SKIP)

try:
    from gi.repository import GLib
except ImportError as e:
    print(f"SKIPPED: GLib's Python bindings are not available ({e})")
    sys.exit(SKIP)

failures = []
cases = 0
# What a screen reader hears: (type, role, name, detail1), in order, from a listener on the bus.
events = []


def on_event(event):
    try:
        events.append((event.type, event.source.getRoleName(), event.source.name, event.detail1))
    except Exception:  # the source went while the event travelled
        events.append((event.type, "", "", event.detail1))


def pump():
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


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


def walk_all(acc):
    # Everything in the tree, shown or not.
    yield acc
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            yield from walk_all(child)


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
        pump()
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    pump()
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


def focused(root):
    return next((a for a in walk(root) if pyatspi.STATE_FOCUSED in states(a)), None)


def focused_name(root):
    acc = wait_for(lambda: focused(root), timeout=2)
    return acc.name if acc is not None else None


def timed_action(acc, name):
    # How long the screen reader's call takes to come back.
    start = time.monotonic()
    do_action(acc, name)
    return time.monotonic() - start


def notifications(text):
    return [e for e in events if e == ("object:state-changed:showing", "notification", text, 1)]


class App:
    def __init__(self, binary, *args):
        self.proc = subprocess.Popen([binary, *args], stdout=subprocess.PIPE, stdin=subprocess.PIPE,
                                     text=True)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line.strip())

    def tell(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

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
    pyatspi.Registry.registerEventListener(
        on_event, "object:state-changed:showing", "object:state-changed:focused", "window:activate",
        "window:deactivate", "object:state-changed:active")
    desktop = pyatspi.Registry.getDesktop(0)
    for args, driver in [((), run), (("--uploads",), run_uploads)]:
        app = App(sys.argv[1], *args)
        try:
            driver(app, desktop)
        finally:
            app.proc.terminate()
            app.proc.wait(10)
        wait_for(lambda: not any(a and a.name == "Pellora Companion" for a in desktop), timeout=5)
    print(f"{cases} cases tried / {cases - len(failures)} passed")
    sys.exit(1 if failures else 0)


def start(app, desktop):
    ok, seen = app.expect("ready", timeout=20)
    if not check(ok, f"the app under test started (said {seen})"):
        return None
    root = wait_for(lambda: next((a for a in desktop if a and a.name == "Pellora Companion"), None))
    if not check(root is not None, "the app is on the accessibility bus as 'Pellora Companion'"):
        return None
    return root


def run(app, desktop):
    root = start(app, desktop)
    if root is None:
        return
    frame = wait_for(lambda: find(root, "frame", "Pellora Companion"))
    check(frame is not None, "its main window is a frame of the application")

    # --- Nothing decorative or nameless is in the tree -------------------------------------
    images = [a for a in walk_all(root) if role(a) in ("image", "icon")]
    check(not images, f"decorative pictures are left out of the tree (found {len(images)})")
    nameless = [role(a) for a in walk_all(root)
                if role(a) in ("push button", "toggle button", "check box", "label", "combo box",
                               "notification") and not a.name]
    check(not nameless, f"every control and label in the tree, shown or not, has a name (nameless: {nameless})")

    # --- Where the keyboard starts, and Tab while unpaired -----------------------------------
    check(wait_for(lambda: focused_name(root) == "Connect a display"),
          f"the focus starts on 'Connect a display' while unpaired (on {focused_name(root)!r})")

    # --- The settings popover, reached from the application ---------------------------------
    settings_button = find(root, "push button", "Settings")
    settings_button.queryComponent().grabFocus()
    wait_for(lambda: pyatspi.STATE_FOCUSED in states(settings_button))
    key("Return")
    settings = wait_for(lambda: find(root, "frame", "Settings"))
    if check(settings is not None, "Return on Settings puts a window 'Settings' under the main window"):
        # On AT-SPI a combo box's name is its current item; its label comes by relation.
        combos = sorted(labels_of(a) for a in walk(settings) if role(a) == "combo box")
        check(combos == [["Frame rate (fps)"], ["Resolution"]],
              f"the Settings window holds its two choices, each labelled: {combos}")
        # The control that has the focus is said after the window, so it is heard.
        activated = [i for i, e in enumerate(events) if e[0] == "window:activate" and e[2] == "Settings"]
        focus_after = activated and any(e[0] == "object:state-changed:focused" and e[3] == 1
                                        and e[1] == "combo box" for e in events[activated[-1]:])
        check(bool(focus_after), "opening Settings says its focused choice after the window is active")
        # Escape in an open choice list closes the list, not the popover.
        key("alt+Down")
        wait_for(lambda: any(role(a) == "list" and pyatspi.STATE_SHOWING in states(a)
                             for a in walk_all(settings)), timeout=2)
        key("Escape")
        time.sleep(0.5)
        check(find(root, "frame", "Settings") is not None,
              "Escape in an open choice list leaves the Settings popover open")
    key("Escape")
    check(wait_for(lambda: find(root, "frame", "Settings") is None), "Escape closes the Settings popover")
    check(wait_for(lambda: pyatspi.STATE_FOCUSED in states(settings_button)),
          "closing Settings gives the focus back to the Settings button")

    # --- The device list: opened by Return on "Connect a display", rows, pick, Escape ---------
    connect = find(root, "push button", "Connect a display")
    connect.queryComponent().grabFocus()
    wait_for(lambda: pyatspi.STATE_FOCUSED in states(connect))
    key("Return")
    devices = wait_for(lambda: find(root, "frame", "Devices"))
    if not check(devices is not None, "Return on 'Connect a display' puts a window 'Devices' (not 'Homepage') under the main window"):
        return
    rows = wait_for(lambda: [(a.name, a.description) for a in walk(devices) if role(a) == "table cell"]
                    if len([a for a in walk(devices) if role(a) == "table cell"]) == 2 else None)
    check(rows == [("Meeting Room Panel", "C000020A, not connected"),
                   ("Studio Display", "C000020B, not connected")],
          f"each row reads as its display name, identifier and connection state: {rows}")
    table = find(devices, "table", "Devices")
    check(table is not None and wait_for(lambda: pyatspi.STATE_FOCUSED in states(table)),
          "opening the list moves the keyboard focus into it")
    check(table is not None and table.description == "Select a device to pair with",
          f"the list's subtitle is its description: {table.description if table else None!r}")

    for keys, expected_hex, row in [(["Return"], "C000020A", 0), (["Down", "space"], "C000020B", 1)]:
        events.clear()
        key(*keys)
        status = wait_for(lambda: find(root, "label", f"Paired to {expected_hex}"))
        check(status is not None, f"{' then '.join(keys)} in the list pairs with row {row} ({expected_hex})")
        cells = [a for a in walk(devices) if role(a) == "table cell"]
        check(cells[row].description == f"{expected_hex}, connected",
              f"row {row} now reads as connected: {cells[row].description!r}")
        wait_for(lambda: notifications(f"Paired to {expected_hex}"), timeout=2)
        time.sleep(0.3)
        pump()
        check(len(notifications(f"Paired to {expected_hex}")) == 1,
              f"the pairing with {expected_hex} is announced once as a notification "
              f"(saw {[e for e in events if e[1] == 'notification']})")

    # Tab leaves the list for its next control; it never cycles the rows.
    key("Tab")
    time.sleep(0.3)
    now = [(role(a), a.name) for a in walk(devices) if pyatspi.STATE_FOCUSED in states(a)]
    # (Qt keeps the current cell marked focused after the list has lost the focus.)
    check(any(r == "push button" for r, _ in now),
          f"Tab from a row reaches the control after the list (focused: {now})")
    key("Escape")
    check(wait_for(lambda: find(root, "frame", "Devices") is None), "Escape closes the device list")
    devices_button = find(root, "push button", "Devices")
    check(wait_for(lambda: pyatspi.STATE_FOCUSED in states(devices_button)),
          "closing the list opened from the now hidden 'Connect a display' gives the focus to the Devices button "
          f"(focus on {focused_name(root)!r})")

    # --- Tab goes header, body, bottom bar ----------------------------------------------------
    order = []
    for _ in range(6):
        key("Tab")
        time.sleep(0.15)
        order.append(focused_name(root))
    check(order == ["Settings", "About Pellora Companion", "Cast screen", "Choose a file",
                    "HDMI touch", "Devices"],
          f"Tab from Devices goes through the header, the body, then the bottom bar: {order}")
    app.drain()

    # --- Return on the toolbar's Devices button -------------------------------------------------
    devices_button.queryComponent().grabFocus()
    wait_for(lambda: pyatspi.STATE_FOCUSED in states(devices_button))
    key("Return")
    check(wait_for(lambda: find(root, "frame", "Devices")) is not None, "Return on Devices opens the list")
    key("Escape")
    wait_for(lambda: find(root, "frame", "Devices") is None)

    # --- The touch switch: its label, and its actions run its handler -----------------------
    switch = wait_for(lambda: find(root, "check box", "HDMI touch"))
    if not check(switch is not None, "the touch switch is an on/off control (check box) named 'HDMI touch'"):
        return
    label = find(root, "label", "HDMI touch")
    targets = related(label, pyatspi.RELATION_LABEL_FOR) if label is not None else []
    check(any(t.name == "HDMI touch" and role(t) == "check box" for t in targets)
          and labels_of(switch) == ["HDMI touch"],
          "the text 'HDMI touch' is the switch's label (label-for), not a control of its own")

    for action, on in [("Toggle", True), ("Toggle", False), ("Press", True), ("Press", False),
                       ("Return", True), ("Return", False)]:
        app.drain()
        events.clear()
        if action == "Return":
            switch.queryComponent().grabFocus()
            wait_for(lambda: pyatspi.STATE_FOCUSED in states(switch))
            key("Return")
        else:
            do_action(switch, action)
        flag = "true" if on else "false"
        sent, seen = app.expect(f"enable({flag},true,192.0.2.11)")
        check(sent, f"the switch's {action} turns touch {'on' if on else 'off'} through its handler (saw {seen})")
        check(wait_for(lambda: (pyatspi.STATE_CHECKED in states(switch)) == on),
              f"after {action}, the switch reads as {'checked' if on else 'unchecked'}")
        message = wait_for(lambda: (find(root, "label", "Touch is on") is not None) == on)
        check(message, f"after {action}, the 'Touch is on' message is {'shown' if on else 'gone'}")
        if on:
            wait_for(lambda: notifications("Touch is on"), timeout=2)
            check(len(notifications("Touch is on")) == 1, "'Touch is on' is announced once as a notification")

    # --- The cast button opens a modal alert, and the screen reader's call still returns -----
    # A checkable button has the check-box role, which carries its checked state.
    cast = find(root, "check box", "Cast screen")
    if not check(cast is not None, "the cast button is a checkable control named 'Cast screen'"):
        return
    # Casting starts once its alert is closed; stopping comes first, then its alert.
    for on, how, alert in [(True, "Press", "Touchback is enabled now."),
                           (False, "Return", "Touchback is disabled now.")]:
        app.drain()
        cast.queryComponent().grabFocus()
        wait_for(lambda: pyatspi.STATE_FOCUSED in states(cast))
        if how == "Press":
            took = timed_action(cast, "Press")
            check(took < 2.0, f"pressing 'Cast screen' through AT-SPI returns at once while its alert opens ({took:.2f} s)")
        else:
            key("Return")
        shown, seen = app.expect(f"alert:{alert}")
        check(shown, f"{how} on the cast button opens the alert '{alert}' (saw {seen})")
        box = wait_for(lambda: next((a for a in walk(root) if role(a) == "alert"), None))
        check(box is not None, "the alert is in the application's tree")
        key("Return")
        flag = "true" if on else "false"
        if on:
            sent, seen = app.expect(f"enable({flag},false,192.0.2.11)")
        else:
            sent = f"enable({flag},false,192.0.2.11)" in seen
        check(sent, f"with the alert, the cast {'starts' if on else 'stops'} (saw {seen})")
        check(wait_for(lambda: (pyatspi.STATE_CHECKED in states(cast)) == on),
              f"while {'casting' if on else 'not casting'}, the cast button reads as {'checked' if on else 'unchecked'}")
        check(wait_for(lambda: pyatspi.STATE_FOCUSED in states(cast)),
              f"after the alert the focus is back on the cast button (on {focused_name(root)!r})")


def run_uploads(app, desktop):
    root = start(app, desktop)
    if root is None:
        return
    folder = tempfile.mkdtemp()
    paths = {}
    for name in ["talk.pdf", "notes.pdf"]:
        paths[name] = os.path.join(folder, name)
        with open(paths[name], "wb") as f:
            f.write(b"%PDF-1.4\n" + b"0" * 200000)
    events.clear()
    app.tell("pair 127.0.0.28 7F00001C Meeting Room Panel")
    choose = wait_for(lambda: find(root, "push button", "Choose a file"))
    if not check(choose is not None, "once paired, 'Choose a file' is shown"):
        return
    frame = find(root, "frame", "Pellora Companion")

    def choose_file(how, path):
        choose.queryComponent().grabFocus()
        wait_for(lambda: pyatspi.STATE_FOCUSED in states(choose))
        if how == "Press":
            took = timed_action(choose, "Press")
            check(took < 2.0, f"pressing 'Choose a file' through AT-SPI returns at once while the chooser opens ({took:.2f} s)")
        else:
            key("Return")
        dialog = wait_for(lambda: next((a for a in root if a and role(a) == "dialog"
                                        and pyatspi.STATE_SHOWING in states(a)), None))
        if not check(dialog is not None, f"{how} on 'Choose a file' opens the file chooser"):
            return False
        time.sleep(0.5)
        subprocess.run(["xdotool", "type", "--delay", "5", path], check=True)
        events.clear()
        key("Return")
        check(wait_for(lambda: next((a for a in root if a and role(a) == "dialog"
                                     and pyatspi.STATE_SHOWING in states(a)), None) is None),
              "accepting a file closes the chooser")
        check(wait_for(lambda: pyatspi.STATE_ACTIVE in states(frame)),
              "after the chooser's accept the main window is active again for the screen reader")
        check(wait_for(lambda: pyatspi.STATE_FOCUSED in states(choose)),
              f"after the chooser's accept the focus is back on 'Choose a file' (on {focused_name(root)!r})")
        check(wait_for(lambda: any(e[0] == "object:state-changed:focused" and e[2] == "Choose a file"
                                   and e[3] == 1 for e in events)),
              "the focus given back is told to the screen reader")
        return True

    # A finished upload: its row's Cancel sits between the link and the bottom bar, and as the
    # row goes the focus stays in the upload area; the word that it arrived is announced.
    if choose_file("Press", paths["talk.pdf"]):
        cancel = wait_for(lambda: find(root, "push button", "Cancel upload of talk.pdf"))
        if check(cancel is not None, "the upload shows a row with 'Cancel upload of talk.pdf'"):
            order = []
            for _ in range(2):
                key("Tab")
                time.sleep(0.15)
                order.append(focused_name(root))
            check(order == ["Cancel upload of talk.pdf", "HDMI touch"],
                  f"Tab from 'Choose a file' goes to the upload's Cancel, then to the bottom bar: {order}")
            key("shift+Tab")
            wait_for(lambda: pyatspi.STATE_FOCUSED in states(cancel))
            events.clear()
            sent = "\u201ctalk.pdf\u201d was sent to the display."
            check(wait_for(lambda: notifications(sent), timeout=10),
                  "the finished upload is announced as a notification")
            check(wait_for(lambda: focused_name(root) == "Choose a file"),
                  f"as the finished upload's row goes, the focus stays in the upload area (on {focused_name(root)!r})")
            time.sleep(0.3)
            pump()
            check(len(notifications(sent)) == 1, "the finished upload is announced once")
            # The strip's word goes after a while; the announcement stays readable.
            wait_for(lambda: find(root, "label", sent) is None, timeout=8)
            check(any(role(a) == "notification" and a.name == sent for a in walk(root)),
                  "the word that the file arrived stays readable in the window's tree")

    # Cancel from the keyboard: the focus stays in the upload area.
    if choose_file("Return", paths["notes.pdf"]):
        cancel = wait_for(lambda: find(root, "push button", "Cancel upload of notes.pdf"))
        if check(cancel is not None, "the second upload shows its row"):
            key("Tab")
            wait_for(lambda: pyatspi.STATE_FOCUSED in states(cancel))
            key("Return")
            check(wait_for(lambda: find(root, "push button", "Cancel upload of notes.pdf") is None),
                  "Return on the upload's Cancel ends it")
            check(wait_for(lambda: focused_name(root) == "Choose a file"),
                  f"after Cancel the focus stays in the upload area (on {focused_name(root)!r})")


if __name__ == "__main__":
    main()
