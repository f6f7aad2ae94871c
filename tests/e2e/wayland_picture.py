#!/usr/bin/python3
"""A picture of the screen piped in on sway, as the user guide binds it: in a headless sway a
native window shows a line of English text; `grim -g "X,Y WxH" -` takes a box around one of its
words and pipes it into `qinghe-dict --lookup-in-picture -`, which hands it to the running
program; the popup shows that word's entry. slurp, with which the user draws the box, waits for
a pointer: the test gives grim the box itself. The program and the window run as the other
Wayland tests run them, by an unprivileged user from copies in the session's folder.

A piece that cannot run here is a skip (exit 77), said as such."""

import os
import shutil
import subprocess
import time

from desktop import Failure, log
from main_window import headword_of
import wayland_popup as w

TEXT = "Children come across the bank."
PIXELS = 22
# The words boxed, and the entry each must show; the box reaches this far past the word's ink.
BOXED = [("Children", "children"), ("bank.", "bank")]
MARGIN = (4, 10)


def drawn_words(reader):
    """The words the reader drew, by their text: (x, y, width, height) in its window."""
    words = {}
    for line in reader.lines:
        if line.startswith("word "):
            x, y, width, height, text = line.split(" ", 5)[1:]
            words[text] = (int(x), int(y), int(width), int(height))
    return words


def window_origin(s, reader):
    """Where the reader's window content starts on the screen, from sway's tree."""
    views = [v for v in w.sway_tree(s) if v.get("pid") == reader.proc.pid]
    if len(views) != 1:
        raise Failure("sway shows %r" % [(v.get("app_id"), v.get("pid")) for v in w.sway_tree(s)])
    rect, inner = views[0]["rect"], views[0]["window_rect"]
    return rect["x"] + inner["x"], rect["y"] + inner["y"]


def check_uncovered(s, reader, box):
    """Fails when another window (the program's own, say) lies over the box on the screen."""
    x, y, width, height = box
    for view in w.sway_tree(s):
        r = view["rect"]
        if view.get("pid") != reader.proc.pid and view.get("visible") and (
                r["x"] < x + width and x < r["x"] + r["width"] and
                r["y"] < y + height and y < r["y"] + r["height"]):
            raise Failure("the box %r is covered by %s at %r" % (box, view.get("app_id"), r))


def grim_into_program(s, folder, geometry):
    """grim's picture of geometry, piped into a second start of the program."""
    grim = s.start(["grim", "-g", geometry, "-"], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    ask = s.start(["./qinghe-dict", "--lookup-in-picture", "-"], cwd=folder, stdin=grim.stdout,
                  stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    grim.stdout.close()
    out, err = ask.communicate(timeout=w.TIMEOUT)
    grim_err = grim.stderr.read().decode(errors="replace")
    if grim.wait(w.TIMEOUT) != 0:
        raise Failure("grim -g %r ended with %d: %s" % (geometry, grim.returncode, grim_err))
    if ask.returncode != 0:
        raise Failure("--lookup-in-picture - ended with %d: %s%s" % (
            ask.returncode, out.decode(errors="replace"), err.decode(errors="replace")))


def popup_with(s, p, folder, entry, since, step):
    """The popup's report once it shows entry: it may be shown first saying that it reads, and
    then take the entry in place (a new title; the probe reports paints only after a show)."""
    def probe():
        p.check_alive(step)
        titled = [r for r in p.reports()[since:] if r["object"] == "SelectionPopup"
                  and r["event"] in ("title", "painted") and r["title"] == entry and r["visible"]]
        page = os.path.join(folder, "html", "popup.html")
        return titled and os.path.exists(page) and headword_of(page) == entry and titled[0]
    try:
        return s.wait("%s: the popup to show %s" % (step, entry), probe)
    except Failure:
        raise Failure("%s: the windows reported %r" % (step, p.reports()[since:]))


def run(s):
    if not shutil.which("grim"):
        raise w.Skip("grim is not installed")
    s.open()
    s.env["DBUS_SESSION_BUS_ADDRESS"] = s.session_bus()
    # The toggle off: the picture is asked for, whatever the toggle says.
    folder, p = w.start_native(s, enabled=False)

    reader = w.Reader(s, [TEXT, str(PIXELS)])
    words = drawn_words(reader)
    left, top = window_origin(s, reader)
    for text, entry in BOXED:
        x, y, width, height = words[text]
        box = (left + x - MARGIN[0], top + y - MARGIN[1], width + 2 * MARGIN[0],
               height + 2 * MARGIN[1])
        check_uncovered(s, reader, box)
        geometry = "%d,%d %dx%d" % box
        since = len(p.reports())
        started = time.monotonic() * 1000.0
        grim_into_program(s, folder, geometry)
        shown = popup_with(s, p, folder, entry, since, "grim's box around " + text)
        log("grim -g %r (%s) -> %s in the popup in %.0f ms" % (
            geometry, text, entry, shown["t"] - started))
    p.check_alive("the pictures")
    if os.path.exists(os.path.join(s.reports, "boxes.jsonl")):
        with open(os.path.join(s.reports, "boxes.jsonl"), encoding="utf-8") as f:
            raise Failure("a box was shown: %s" % f.read())
    status, _, err = s.run(["grim", os.path.join(s.reports, "screen.png")])
    if status == 0:
        w.keep_picture(s, "screen.png", "wayland-sway-picture-screen.png")
    s.stop(p.proc)


if __name__ == "__main__":
    w.run_in_session("sway", "a picture piped in on sway", run)
