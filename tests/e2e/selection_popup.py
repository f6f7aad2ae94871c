#!/usr/bin/python3
"""The selection popup (划词翻译) in a real X session: another X client (xclip) selects a word
while another window has the focus; the popup shows its entry without taking the focus, its
button shows the entry in the main window, Esc closes it once the pointer has been over it, the
toggle is remembered and switched off shows nothing; words selected with their punctuation or
over a line break are found; then a burst of 200 selections of every kind. A picture of the popup goes to the output folder."""

import os
import random
import subprocess
import time

import desktop
from desktop import Failure, log
from main_window import headword_of, page_files

TIMEOUT = 30  # generous: the sanitizer build is several times slower
TOGGLE = (544, 102)  # the sixth place of the tool bar on the entry frame


def select(s, data):
    """Another X client takes the primary selection with data (bytes)."""
    done = subprocess.run(["xclip", "-selection", "primary", "-i"], input=data, env=s.env,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10)
    if done.returncode != 0:
        raise Failure("xclip could not take the selection")


def wait_popup(s, p, title, step):
    def probe():
        p.check_alive(step)
        found = p.boxes()
        return found[0][0] if len(found) == 1 and found[0][1] == title else None
    try:
        return s.wait("%s: the popup %r" % (step, title), probe, TIMEOUT)
    except Failure:
        raise Failure("%s: the windows are %r" % (step, p.boxes()))


def wait_no_popup(s, p, step):
    s.wait(step + ": the popup to close", lambda: not p.boxes(), TIMEOUT)


def no_error_box(p, step):
    p.check_alive(step)
    if p.shown_boxes():
        raise Failure("%s: a box was shown: %r" % (step, p.shown_boxes()))


def focused(s):
    return s.xdo("getwindowfocus", check=False).strip()


def shown(folder):
    pages = page_files(folder)
    return headword_of(pages[-1][1]) if pages else None


def enter_popup(s, p, word):
    """Selects word away from the popup's place, waits for its popup and moves the pointer into
    it, which then takes the focus."""
    s.xdo("mousemove", 620, 300)
    select(s, word.encode())
    popup = wait_popup(s, p, word, "selecting " + word)
    s.xdo("mousemove", "--window", popup, 60, 60)
    s.wait("the popup to take the focus once entered", lambda: focused(s) == str(popup), TIMEOUT)


def run(s):
    folder = s.program_folder("dict")
    with open(os.path.join(folder, "ado.dll"), "wb") as f:
        f.write(b"ok")
    p = s.launch(folder)
    main = p.window(desktop.MAIN_CAPTION, TIMEOUT)
    s.wait("the start-up entry", lambda: shown(folder), TIMEOUT)
    start_word = shown(folder)

    # The toggle is off at first: a selection shows nothing.
    select(s, b"bank")
    p.no_window("bank", within=1.5)

    p.click(main, TOGGLE)
    settings = os.path.join(folder, "settings.ini")
    s.wait("the toggle's state in settings.ini",
           lambda: os.path.exists(settings) and "Enabled=true" in open(settings).read(), TIMEOUT)

    # The user reads in another program, which keeps the focus.
    reader = s.start(["xclock", "-geometry", "400x300+560+420"], stdout=subprocess.DEVNULL,
                     stderr=subprocess.DEVNULL)
    s.wait("the other program's window", lambda: s.xdo("search", "--onlyvisible", "--pid",
                                                        reader.pid, check=False).split(), TIMEOUT)
    other = s.xdo("search", "--onlyvisible", "--pid", reader.pid).split()[0]
    s.xdo("windowfocus", "--sync", other)
    s.xdo("mousemove", 620, 300)

    select(s, b"studies")
    popup = wait_popup(s, p, "studies", "selecting studies")
    with open(os.path.join(folder, "html", "popup.html"), "rb") as f:
        if b'href="#study"' not in f.read():
            raise Failure("the popup's page does not lead to study")
    time.sleep(0.3)
    if focused(s) != other:
        raise Failure("the popup took the focus (%s, not %s)" % (focused(s), other))
    if shown(folder) != start_word:
        raise Failure("the popup changed the main window's entry to %r" % shown(folder))
    geometry = s.xdo("getwindowgeometry", popup)
    log("popup:", " ".join(geometry.split()))
    s.screenshot(popup, os.path.join(s.build.out, "selection-popup.png"))
    no_error_box(p, "the popup")

    # 在主窗口中查看 (bottom right of the popup) puts the entry into the main window.
    size = s.xdo("getwindowgeometry", "--shell", popup)
    width = int([l for l in size.split() if l.startswith("WIDTH=")][0][6:])
    height = int([l for l in size.split() if l.startswith("HEIGHT=")][0][7:])
    s.xdo("mousemove", "--window", popup, width - 40, height - 16)
    time.sleep(0.2)
    s.xdo("click", 1)
    wait_no_popup(s, p, "在主窗口中查看")
    s.wait("the main window to show studies", lambda: shown(folder) == "studies", TIMEOUT)
    log("在主窗口中查看 -> studies")

    # Words as readers select them in running text: with the comma, over a line break,
    # hyphenated at a line end.
    for data, title in ((b"Children,", "children"), (b"come\nacross", "come across"),
                        ("“frie-\nnds.”".encode(), "friends")):
        select(s, data)
        wait_popup(s, p, title, "selecting %r" % data)
        log("selected %r -> %s" % (data, title))
    no_error_box(p, "words from running text")

    # A click in the other program closes it, though the pointer never entered it.
    s.xdo("mousemove", 620, 300)
    select(s, b"went")
    wait_popup(s, p, "went", "selecting went")
    # Held as a hand holds it: the popup sees other programs' clicks in its pointer's state.
    s.xdo("mousemove", 900, 700, "mousedown", 1)
    time.sleep(0.2)
    s.xdo("mouseup", 1)
    wait_no_popup(s, p, "a click in another program")
    log("a click in another program closed the popup")

    # Esc closes it once the pointer has entered it (and it took the focus).
    enter_popup(s, p, "bank")
    s.xdo("key", "Escape")
    wait_no_popup(s, p, "Esc")
    log("Esc closed the popup")

    # Leaving it after having entered it closes it too.
    enter_popup(s, p, "apple")
    s.xdo("mousemove", 620, 300)
    wait_no_popup(s, p, "leaving it")
    log("leaving the popup closed it")

    # A selection made in the program itself is the user's own: no popup.
    p.click(main, desktop.EDIT1)
    p.key(main, "ctrl+a", "BackSpace")
    p.type(main, "bank")
    s.wait("the main window to show bank", lambda: shown(folder) == "bank", TIMEOUT)
    s.xdo("mousemove", "--window", main, desktop.EDIT1[0] - 60, desktop.EDIT1[1], "click",
          "--repeat", 2, 1)
    s.wait("the program to own the selection", lambda: s.tool(
        "xclip", "-o", "-selection", "primary", check=False) == "bank", TIMEOUT)
    p.no_window("bank", within=1.5)
    if p.boxes():
        raise Failure("a popup for the program's own selection: %r" % p.boxes())
    log("the program's own selection shows no popup")

    # Switched off: nothing; the state is remembered.
    s.xdo("mousemove", 620, 300)
    p.click(main, TOGGLE)
    s.wait("the toggle off in settings.ini", lambda: "Enabled=false" in open(settings).read(),
           TIMEOUT)
    s.xdo("mousemove", 620, 300)
    select(s, b"apple")
    p.no_window("apple", within=1.5)
    if p.boxes():
        raise Failure("a popup while the toggle is off: %r" % p.boxes())
    p.click(main, TOGGLE)
    s.xdo("mousemove", 620, 300)

    # A burst of 200 selections: no crash, no hang, no box, at most one popup.
    rng = random.Random(20)
    kinds = [
        lambda: bytes(rng.randrange(256) for _ in range(rng.randrange(1, 200))),
        lambda: b"x" * 10000,
        lambda: bytes(rng.choice([1, 2, 7, 8, 27, 127]) for _ in range(5)) + b"bank",
        lambda: b"bank",
        lambda: "银行".encode(),
        lambda: "中国 学生 学习".encode(),
        lambda: b"went",
    ]
    started = time.monotonic()
    most = 0
    for n in range(200):
        select(s, kinds[n % len(kinds)]())
        if n % 20 == 0:
            p.check_alive("the burst")
            most = max(most, len(p.boxes()))
    log("200 selections in %.1f s" % (time.monotonic() - started))
    time.sleep(1.2)
    most = max(most, len(p.boxes()))
    if most > 1:
        raise Failure("more than one popup: %r" % p.boxes())
    no_error_box(p, "the burst")
    # Still answering: the next word shows.
    select(s, "学生".encode())
    wait_popup(s, p, "学生", "a selection after the burst")
    no_error_box(p, "after the burst")
    s.stop(reader)
    p.end()


if __name__ == "__main__":
    desktop.main("selection-popup", run)
