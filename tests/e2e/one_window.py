#!/usr/bin/python3
"""One window per session, on a private session bus: a second start with a word hands it to
the running window and ends; a second start without one brings the window to the front;
--selection hands in the primary selection; the command line's own answers. Without a
session bus two starts give two working windows, neither waits for the other and no bus is
started for them."""

import os
import select
import shutil
import subprocess
import time

import desktop
from desktop import Failure, log
from main_window import headword_of, page_files

TIMEOUT = 30  # generous: the sanitizer build starts several times slower


def session_bus(s):
    """Starts a private session bus daemon for this display; returns its address."""
    bus = s.start(["dbus-daemon", "--session", "--nofork", "--print-address"],
                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=s.env)
    ready, _, _ = select.select([bus.stdout], [], [], 10)
    if not ready:
        raise Failure("the session bus did not start")
    address = bus.stdout.readline().decode().strip()
    if not address:
        raise Failure("the session bus gave no address")
    log("session bus at", address)
    return address


def shown(folder):
    pages = page_files(folder)
    return headword_of(pages[-1][1]) if pages else None


def wait_shown(s, program, word, step):
    def probe():
        program.check_alive(step)
        return shown(program.folder) == word
    try:
        s.wait("%s to show %r" % (step, word), probe, TIMEOUT)
    except Failure:
        raise Failure("%s: the page written shows %r, expected %r" % (
            step, shown(program.folder), word))
    program.no_boxes(step)
    log(step, "->", word)


def ended(program, step):
    """Waits for a start that hands over: it must end at once by itself, with status 0."""
    try:
        status = program.proc.wait(TIMEOUT)
    except subprocess.TimeoutExpired:
        raise Failure("%s: the second process did not end" % step)
    if status != 0:
        raise Failure("%s: the second process ended with %d\n%s" % (step, status,
                                                                   program.output()))
    if desktop.sanitizer_report(program.output()):
        raise Failure("%s: %s" % (step, desktop.sanitizer_report(program.output())))


def stacking(s):
    """Top-level window ids, the topmost first."""
    out = s.tool("xwininfo", "-root", "-children")
    return [int(line.split()[0], 16) for line in out.splitlines()
            if line.strip().startswith("0x")]


def bus_programs(s):
    """(pid, name) of the dbus-launch and dbus-daemon processes on this display."""
    found = set()
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                name = os.path.basename(f.read().split(b"\0")[0]).decode(errors="replace")
            if name not in ("dbus-launch", "dbus-daemon"):
                continue
            with open("/proc/%s/environ" % pid, "rb") as f:
                env = f.read().split(b"\0")
        except OSError:
            continue
        if ("DISPLAY=" + s.display).encode() in env:
            found.add((int(pid), name))
    return found


def command_line(s, folder):
    for args, status in ((["--version"], 0), (["--help"], 0), (["--bogus"], 2),
                         (["--selection", "x"], 2)):
        done = subprocess.run(["./qinghe-dict"] + args, cwd=folder, env=s.env,
                              capture_output=True, timeout=TIMEOUT, stdin=subprocess.DEVNULL)
        if done.returncode != status:
            raise Failure("%r ended with %d" % (args, done.returncode))
        if status == 2:
            err = done.stderr.decode()
            if not err.startswith("usage: qinghe-dict") or err.count("\n") != 1 or done.stdout:
                raise Failure("%r printed %r / %r" % (args, done.stdout, err))
        elif not done.stdout.decode().startswith(("qinghe-dict ", "usage: qinghe-dict")):
            raise Failure("%r printed %r" % (args, done.stdout))
    log("--version, --help, an unknown option")


def run(s):
    folder = s.program_folder("dict")
    with open(os.path.join(folder, "ado.dll"), "wb") as f:
        f.write(b"ok")
    command_line(s, folder)

    bus = {"DBUS_SESSION_BUS_ADDRESS": session_bus(s)}
    p = s.launch(folder, bus)
    main = p.window(desktop.MAIN_CAPTION, TIMEOUT)
    s.wait("the start-up entry", lambda: shown(folder), TIMEOUT)

    # A second start with a word: the running window shows it and the new process ends.
    second = s.launch(folder, bus, args=["studies"])
    ended(second, "a second start with a word")
    wait_shown(s, p, "studies", "a second start with a word")
    if [w for w, name in p.windows() if name == desktop.MAIN_CAPTION] != [main]:
        raise Failure("not one main window: %r" % p.windows())

    # Two words are one text; Chinese arrives whole.
    ended(s.launch(folder, bus, args=["bank", "account"]), "a second start with two words")
    wait_shown(s, p, "bank account", "two words joined by a space")
    ended(s.launch(folder, bus, args=["学生"]), "a second start with Chinese")
    wait_shown(s, p, "学生", "a second start with Chinese")

    # A second start without a word raises the window over another one and activates it.
    cover = s.start(["xclock", "-geometry", "1024x768+0+0"], stdout=subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL)
    s.wait("the covering window", lambda: s.xdo("search", "--onlyvisible", "--pid", cover.pid,
                                                check=False).split(), TIMEOUT)
    covering = int(s.xdo("search", "--onlyvisible", "--pid", cover.pid).split()[0])
    s.xdo("windowfocus", "--sync", covering)
    if stacking(s).index(covering) > stacking(s).index(main):
        raise Failure("the covering window is not above the main window")
    ended(s.launch(folder, bus), "a second start without a word")
    s.wait("the main window on top", lambda: stacking(s).index(main) < stacking(s).index(covering),
           TIMEOUT)
    s.wait("the main window to have the focus",
           lambda: s.xdo("getwindowfocus", check=False).strip() == str(main), TIMEOUT)
    p.no_boxes("a second start without a word")
    log("a second start without a word raised and activated the window")
    s.stop(cover)

    # --selection hands in what another program selected.
    clip = subprocess.run(["xclip", "-selection", "primary", "-i"], input=b"went\n", env=s.env,
                          timeout=10)
    if clip.returncode != 0:
        raise Failure("xclip could not take the selection")
    ended(s.launch(folder, bus, args=["--selection"]), "--selection")
    wait_shown(s, p, "went", "--selection")

    # A word whose look-up fails in the running window: its error box is the running
    # window's, and the second start still ends at once instead of opening a window of its own.
    index = os.path.join(folder, "enci.edt")
    os.rename(index, index + ".away")
    ended(s.launch(folder, bus, args=["bank"]), "a second start whose look-up fails")
    wid, _ = p.box(desktop.APP_TITLE, timeout=TIMEOUT)
    p.close_box(wid, "Return")
    os.rename(index + ".away", index)
    log("a look-up that failed in the running window: one error box there, the second start ended")
    p.end()

    # Without a session bus: two starts, two working windows, no waiting, and no bus started
    # for them (libdbus would autolaunch one through dbus-launch where that is installed).
    if not shutil.which("dbus-launch"):
        log("note: dbus-launch is not installed; the start without a bus cannot autolaunch one")
    two = [s.program_folder("alone-1"), s.program_folder("alone-2")]
    for f in two:
        with open(os.path.join(f, "ado.dll"), "wb") as marker:
            marker.write(b"ok")
    before = bus_programs(s)
    started = time.monotonic()
    runs = [s.launch(two[0], args=["bank"]), s.launch(two[1], args=["went"])]
    for program, word in zip(runs, ["bank", "went"]):
        program.window(desktop.MAIN_CAPTION, TIMEOUT)
        log("a window without a session bus after %.1f s" % (time.monotonic() - started))
        wait_shown(s, program, word, "a start without a session bus")
    log("two windows without a session bus in %.1f s" % (time.monotonic() - started))
    started_buses = bus_programs(s) - before
    if started_buses:
        raise Failure("a start without a session bus started one: %r" % sorted(started_buses))
    for program in runs:
        program.end()


if __name__ == "__main__":
    desktop.main("one-window", run)
