#!/usr/bin/python3
"""The look-up key where nothing can watch the selection: Mutter without XWayland offers no
data-control protocol and no X display, so the compositor hands the primary selection only to a
focused window of the program. A native reader holds the focus and a word is selected;
`qinghe-dict --lookup-selection` brings the popup up, which takes the focus, is handed the
selection and shows the word's entry. The times from the key to each are logged.

A piece that cannot run here is a skip (exit 77), said as such."""

import os
import shutil
import time

from desktop import Failure, log
from main_window import headword_of
import wayland_popup as w

POPUP_CAPTION = "青禾英语词典"  # the popup's title while it shows no entry


class Session(w.Session):
    def _mutter(self):
        if not shutil.which("mutter"):
            raise w.Skip("mutter is not installed")
        # Mutter will not run without a session bus.
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.session_bus()
        proc = self._compositor(["mutter", "--wayland", "--headless", "--no-x11",
                                 "--virtual-monitor", "%dx%d" % w.SIZE,
                                 "--wayland-display", "wayland-q"], {})
        self._socket(proc, "wayland-q", 40)
        self.env["XDG_CURRENT_DESKTOP"] = "GNOME"
        self.env["XDG_SESSION_TYPE"] = "wayland"
        self.lend_keyboard()


def globals_offered(s):
    """The compositor's global interfaces, or None where wayland-info is not installed."""
    if not shutil.which("wayland-info"):
        return None
    status, out, err = s.run(["wayland-info"])
    if status != 0:
        raise Failure("wayland-info failed: " + err)
    return {line.split("'")[1] for line in out.splitlines() if "interface: '" in line}


def run(s):
    s.open()
    if "DISPLAY" in s.env:
        raise Failure("an X display in a session without XWayland")
    offered = globals_offered(s)
    if offered is None:
        log("wayland-info is not installed: the compositor's globals are not checked")
    else:
        if "zwp_primary_selection_device_manager_v1" not in offered:
            raise w.Skip("mutter offers no primary selection without XWayland")
        watching = [name for name in offered if "data_control" in name]
        if watching:
            raise Failure("mutter offers %r: the selection could be watched" % watching)
        log("mutter offers the primary selection and no data-control protocol")

    s.env["DBUS_SESSION_BUS_ADDRESS"] = s.session_bus()
    folder, p = w.start_native(s, enabled=False)

    reader = w.Reader(s)
    since, started = w.key_after_selection(s, p, reader, folder, "went", 1.0)
    # First the popup, saying it reads: it is shown before the selection can be read.
    reading = p.wait_painted("SelectionPopup", POPUP_CAPTION, since, "--lookup-selection")
    log("--lookup-selection to the reading popup painted: %.0f ms" % (reading["t"] - started))

    # Then, given the focus, it is handed the selection and shows the word's entry in place (a
    # new title; the probe reports paints only after a show).
    def entry():
        p.check_alive("the hand-over")
        titled = [r for r in p.reports()[since:] if r["object"] == "SelectionPopup"
                  and r["event"] == "title" and r["title"] == "went" and r["visible"]]
        path = os.path.join(folder, "html", "popup.html")
        return titled and os.path.exists(path) and headword_of(path) == "went" and titled[0]
    try:
        shown = s.wait("the popup to show went", entry)
    except Failure:
        raise Failure("the windows reported %r" % p.reports()[since:])
    log("--lookup-selection to went in the popup: %.0f ms" % (shown["t"] - started))
    # The focus it took, as the reader tells it (its word may come after the hand-over).
    s.wait("the reader to lose the focus to the popup", lambda: not reader.still_active())
    log("the popup took the focus")
    p.check_alive("--lookup-selection")
    time.sleep(0.8)  # the probe keeps its picture once the page is in
    w.keep_picture(s, "popup-1.png", "wayland-mutter-no-x11-popup-window.png")
    if os.path.exists(os.path.join(s.reports, "boxes.jsonl")):
        with open(os.path.join(s.reports, "boxes.jsonl"), encoding="utf-8") as f:
            raise Failure("a box was shown: %s" % f.read())
    s.stop(p.proc)


if __name__ == "__main__":
    w.run_in_session("mutter", "the look-up key in mutter without XWayland", run, Session)
