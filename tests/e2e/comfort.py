#!/usr/bin/python3
"""Dark mode, zoom and screen-reader names in a real X session with a session bus of the test's
own: a settings portal (portal.py) says dark, the window and the entry page come up dark and
follow the portal back to light; the accessibility bus of at-spi2-core carries the names of
the controls as a screen reader reads them; the zoom keys make the page larger and the zoom is
written to the settings file. Pictures of the dark window and of the page at 150% go to the
output folder."""

import collections
import json
import os
import struct
import subprocess
import zlib

import desktop
from desktop import Failure, log

HERE = os.path.dirname(os.path.abspath(__file__))

# Lists every object of the program's accessible tree: [role, name, description].
ATSPI_DUMP = r"""
import json, sys, time
import gi
gi.require_version("Atspi", "2.0")
from gi.repository import Atspi
Atspi.init()
pid = int(sys.argv[1])
deadline = time.monotonic() + 20
app = None
while app is None and time.monotonic() < deadline:
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        child = desktop.get_child_at_index(i)
        if child is not None and child.get_process_id() == pid:
            app = child
    if app is None:
        time.sleep(0.2)
if app is None:
    sys.exit("the program is not on the accessibility bus")
found = []
def walk(node, depth):
    if node is None or depth > 14 or len(found) > 800:
        return
    role = node.get_role_name()
    found.append([role, node.get_name() or "", node.get_description() or ""])
    # A list's rows are its own business; thousands of them would only slow the walk.
    if role == "table":
        return
    for i in range(node.get_child_count()):
        walk(node.get_child_at_index(i), depth + 1)
walk(app, 0)
print(json.dumps(found, ensure_ascii=False))
"""


def png_pixels(path):
    """The rows of RGB triples of a PNG that desktop.xwd_to_png wrote (filter 0 on each row)."""
    with open(path, "rb") as f:
        data = f.read()
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width = struct.unpack(">I", body[:4])[0]
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    row = 1 + 3 * width
    return [[tuple(raw[y * row + 1 + 3 * x:y * row + 4 + 3 * x]) for x in range(width)]
            for y in range(len(raw) // row)]


def lightness(rgb):
    return (max(rgb) + min(rgb)) / 2


def start_bus(s):
    """A session bus of the test's own and the accessibility bus beside it."""
    bus = s.start(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    address = bus.stdout.readline().decode().strip()
    if not address:
        raise Failure("the session bus did not start")
    s.env["DBUS_SESSION_BUS_ADDRESS"] = address
    s.start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
            stdout=subprocess.DEVNULL, stderr=open(os.path.join(s.tmp, "at-spi.log"), "wb"))


def start_portal(s, scheme, *options):
    portal = s.start(["/usr/bin/python3", os.path.join(HERE, "portal.py"), str(scheme)] +
                     list(options),
                     stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                     stderr=open(os.path.join(s.tmp, "portal.log"), "wb"))
    if portal.stdout.readline().strip() != b"ready":
        raise Failure("the settings portal did not start")
    return portal


def say(portal, scheme):
    portal.stdin.write(b"%d\n" % scheme)
    portal.stdin.flush()
    if portal.stdout.readline().split() != [b"said", b"%d" % scheme]:
        raise Failure("the settings portal did not announce %d" % scheme)


def view_lightness(s, main, name):
    """The lightness of the page's background: the commonest colour inside the entry view."""
    path = os.path.join(s.tmp, name)
    s.screenshot(main, path)
    rows = png_pixels(path)
    counts = collections.Counter(rows[y][x] for y in range(130, 500, 7) for x in range(220, 650, 7))
    return lightness(counts.most_common(1)[0][0])


def accessible_tree(s, pid):
    done = subprocess.run(["/usr/bin/python3", "-c", ATSPI_DUMP, str(pid)], env=s.env,
                          capture_output=True, timeout=40, stdin=subprocess.DEVNULL)
    if done.returncode != 0:
        raise Failure("reading the accessibility bus failed: " +
                      done.stderr.decode(errors="replace")[-2000:])
    return json.loads(done.stdout.decode())


def run(s):
    start_bus(s)
    portal = start_portal(s, 1)
    folder = s.program_folder("dict")
    with open(os.path.join(folder, "ado.dll"), "wb") as f:
        f.write(b"ok")
    # Qt's bridge joins the accessibility bus when asked to, as it does when a screen reader
    # is running.
    p = s.launch(folder, extra_env={"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
    main = p.window(desktop.MAIN_CAPTION)
    s.wait("the start-up entry", lambda: os.path.exists(os.path.join(folder, "html", "1.html")),
           10)
    # One entry for the pictures, whatever the start-up listing showed.
    p.click(main, desktop.EDIT1)
    p.type(main, "bank")
    s.wait("the entry of bank", lambda: desktop.newest_page(folder).find(b'<p class="word">bank</p>') >= 0,
           10)

    # Dark from the first paint: the portal said so before the window was built.
    s.wait("the dark page", lambda: view_lightness(s, main, "dark.png") < 60, 10)
    s.screenshot(main, os.path.join(s.build.out, "main-window-dark.png"))
    log("dark window and page")

    tree = accessible_tree(s, p.proc.pid)
    named = {(role, name): description for role, name, description in tree}
    wanted = [("push button", "朗读单词"), ("push button", "复制整个词条"),
              ("push button", "查找"), ("radio button", "词首"), ("radio button", "精确")]
    for key in wanted:
        if key not in named:
            raise Failure("the accessibility bus has no %s named %r; it has %r" % (
                key[0], key[1], [t for t in tree if t[1]][:60]))
    if named[("radio button", "词首")] != "检索方式":
        raise Failure("the mode button's description is %r" % named[("radio button", "词首")])
    unnamed = [t for t in tree if t[0] in ("push button", "radio button", "text", "table")
               and not t[1]]
    if unnamed:
        raise Failure("controls without a name on the accessibility bus: %r" % unnamed)
    log("accessible names:", ", ".join(n for r, n in wanted))

    # The desktop goes light: window and page follow without a restart.
    say(portal, 2)
    s.wait("the light page", lambda: view_lightness(s, main, "light.png") > 200, 10)
    log("followed the desktop back to light")

    # Three steps of zoom from the search box: 110, 125, 150.
    p.click(main, desktop.EDIT1)
    for _ in range(3):
        p.key(main, "ctrl+equal")
    settings = os.path.join(folder, "settings.ini")

    def remembered():
        if not os.path.exists(settings):
            return False
        with open(settings, encoding="utf-8") as f:
            return "zoom=150" in f.read()
    s.wait("the zoom in the settings file", remembered, 10)
    p.no_boxes("zoom")
    s.screenshot(main, os.path.join(s.build.out, "main-window-zoom150.png"))
    log("zoomed to 150%")
    p.end()

    # An older portal without ReadOne: its Read answers in a variant within a variant.
    s.stop(portal)
    portal = start_portal(s, 1, "--no-read-one")
    p = s.launch(folder)
    main = p.window(desktop.MAIN_CAPTION)
    s.wait("the start-up entry", lambda: desktop.newest_page(folder), 10)
    s.wait("the dark page from Read", lambda: view_lightness(s, main, "old.png") < 60, 10)
    log("dark through the older Read")
    p.end()


if __name__ == "__main__":
    desktop.main("comfort", run)
