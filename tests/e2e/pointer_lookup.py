#!/usr/bin/python3
"""The look-up of the word under the pointer and of a picture's words, in a real X session with
a session bus and an accessibility bus of the test's own: a GTK text window read through the
accessibility bus (the program has no OCR data then, so the word cannot come from pixels, and
the picture beside it says which package is missing); a picture of text shown by feh, read from
the pixels, the popup below the line and never over the word, a word under our own popup; a
terminal (xterm); a picture piped to --lookup-in-picture -; a file that is not a picture, a huge
picture, a blank place. A picture of the popup over the picture of text goes to the output
folder."""

import json
import os
import struct
import subprocess
import zlib

import desktop
from comfort import start_bus
from desktop import Failure, log

TIMEOUT = 30
LINES = ["Children read the dictionary, every day;",
         "its pages teach the language of computers."]
# The words pointed at on the picture, and the entry each must show.
POINTED = [("Children", "children"), ("dictionary,", "dictionary"),
           ("language", "language"), ("computers.", "computers")]


class Popup:
    """What the probe reports of the popup: its title, its page's text, its place."""

    def __init__(self, path):
        self.path = path
        self.seen = 0

    def reports(self):
        if not os.path.exists(self.path):
            return []
        with open(self.path, encoding="utf-8") as f:
            lines = [json.loads(line) for line in f if line.endswith("\n")]
        return [r for r in lines if r.get("object") == "SelectionPopup"]

    def wait(self, s, p, step, title=None, text=None):
        """The first report after the last one waited for with that title or that text."""
        def probe():
            p.check_alive(step)
            found = self.reports()
            for i, report in enumerate(found[self.seen:], self.seen):
                if not report.get("visible"):
                    continue
                if (title and report["title"] == title) or (text and text in report["text"]):
                    self.seen = i + 1
                    return report
            return None
        try:
            return s.wait("%s: the popup %s" % (step, title or text), probe, TIMEOUT)
        except Failure:
            raise Failure("%s: the popup said %r" % (step, [(r["title"], r["text"][:60])
                                                           for r in self.reports()[-4:]]))

    def last(self):
        found = self.reports()
        self.seen = len(found)


def ask(s, folder, *args):
    """A second start: hands the look-up to the running program and ends at once."""
    done = subprocess.run(["./qinghe-dict"] + list(args), cwd=folder, env=s.env,
                          capture_output=True, timeout=TIMEOUT, stdin=subprocess.DEVNULL)
    if done.returncode != 0:
        raise Failure("qinghe-dict %s: %s" % (" ".join(args), done.stderr.decode()))


def window_of(s, proc):
    return s.wait("a window of %d" % proc.pid, lambda: s.xdo(
        "search", "--onlyvisible", "--pid", proc.pid, check=False).split(), TIMEOUT)[0]


def huge_png(path):
    """A PNG whose header claims 20000 x 20000 pixels, with nothing behind it."""
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" +
                chunk(b"IHDR", struct.pack(">IIBBBBB", 20000, 20000, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(b"\0" * 1000)) + chunk(b"IEND", b""))


def launch(s, folder, windows, extra=None):
    env = {"QINGHE_E2E_WINDOWS": windows}
    env.update(extra or {})
    p = s.launch(folder, extra_env=env)
    p.window(desktop.MAIN_CAPTION, TIMEOUT)
    return p


def accessible_and_no_data(s, folder, picture, words):
    """Without OCR data: the GTK window's word comes from the accessibility bus; the picture's
    pixels cannot be read and the popup names the package."""
    empty = os.path.join(s.tmp, "no-tessdata")
    os.makedirs(empty)
    popup = Popup(os.path.join(s.tmp, "windows-1.jsonl"))
    p = launch(s, folder, popup.path, {"TESSDATA_PREFIX": empty})
    gtk = s.start(["/usr/bin/python3", os.path.join(os.path.dirname(__file__), "gtk_text.py"),
                   "0", "420", "dictionary dictionary dictionary dictionary"],
                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    if gtk.stdout.readline().strip() != b"ready":
        raise Failure("the GTK window did not start")
    window_of(s, gtk)
    s.xdo("mousemove", 40, 430)
    ask(s, folder, "--lookup-at-pointer")
    popup.wait(s, p, "the GTK window's word", title="dictionary")
    log("GTK text window, accessibility bus -> dictionary")
    s.stop(gtk)

    viewer = s.start(["feh", "--borderless", "--geometry", "+0+0", picture],
                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    window_of(s, viewer)
    word = words[0]
    s.xdo("mousemove", word["x"] + word["w"] // 2, word["y"] + word["h"] // 2)
    ask(s, folder, "--lookup-at-pointer")
    popup.wait(s, p, "no OCR data", text="tesseract-ocr-eng")
    log("no OCR data -> the popup names tesseract-ocr-eng")
    s.stop(viewer)
    s.stop(p.proc)


def pixels(s, folder, picture, words, size):
    popup = Popup(os.path.join(s.tmp, "windows-2.jsonl"))
    p = launch(s, folder, popup.path)
    viewer = s.start(["feh", "--borderless", "--geometry", "+0+0", picture],
                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    window_of(s, viewer)
    by_text = {w["text"]: w for w in words}
    for text, title in POINTED:
        w = by_text[text]
        s.xdo("mousemove", w["x"] + w["w"] // 2, w["y"] + w["h"] // 2)
        ask(s, folder, "--lookup-at-pointer")
        report = popup.wait(s, p, "pointing at " + text, title=title)
        x, y, width, height = report["geometry"]
        box = (w["x"], w["y"], w["x"] + w["w"], w["y"] + w["h"])
        if x < box[2] and x + width > box[0] and y < box[3] and y + height > box[1]:
            raise Failure("the popup %r covers %s %r" % (report["geometry"], text, box))
        if y < box[3] and y + height > box[1] - 1:
            raise Failure("the popup %r is neither below nor above the line of %s" %
                          (report["geometry"], text))
        log("feh, %s -> %s, popup at %r" % (text, title, report["geometry"]))
        if text == "dictionary,":
            # The picture for the guide: the popup below the line, the word left free.
            path = os.path.join(s.tmp, "screen.xwd")
            s.tool("xwd", "-silent", "-root", "-out", path)
            desktop.xwd_to_png(path, os.path.join(s.build.out, "pointer-popup.png"),
                               crop=(0, 0, max(x + width, 520) + 8, y + height + 8))
            # Under our own popup now: the next line's word it covers is read, not the popup.
            under = by_text["language"]
            if not (x < under["x"] + under["w"] and y < under["y"] + under["h"]):
                log("note: the popup does not cover 'language'; the word is read all the same")
    s.stop(viewer)

    # A terminal with ordinary English text.
    text = "the language of children " * 3
    term = s.start(["xterm", "-geometry", "80x8+0+300", "-fa", "DejaVu Sans Mono", "-fs", "11",
                    "-e", "sh", "-c", "for i in 1 2 3 4 5 6; do echo '%s'; done; sleep 600" % text],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    window_of(s, term)
    popup.last()
    s.xdo("mousemove", 120, 300 + 40)
    ask(s, folder, "--lookup-at-pointer")

    def any_word():
        p.check_alive("the terminal")
        for report in popup.reports()[popup.seen:]:
            if report.get("visible") and report["title"] in ("language", "children", "the", "of"):
                return report["title"]
        return None
    log("xterm ->", s.wait("the terminal's word", any_word, TIMEOUT))
    s.stop(term)

    # A place with no text (Xvfb's bare root).
    popup.last()
    s.xdo("mousemove", 900, 700)
    ask(s, folder, "--lookup-at-pointer")
    popup.wait(s, p, "a blank place", text="指针下没有可查的文字")

    # A picture piped in; the word nearest its centre is looked up first.
    popup.last()
    with open(picture, "rb") as f:
        done = subprocess.run(["./qinghe-dict", "--lookup-in-picture", "-"], cwd=folder,
                              env=s.env, input=f.read(), capture_output=True, timeout=TIMEOUT)
    if done.returncode != 0:
        raise Failure("--lookup-in-picture -: " + done.stderr.decode())
    cx, cy = size[0] / 2, size[1] / 2
    # The engine's boxes are not the drawn ones: one of the three words nearest the centre.
    nearest = sorted(words, key=lambda w: (w["x"] + w["w"] / 2 - cx) ** 2 +
                     (w["y"] + w["h"] / 2 - cy) ** 2)[:3]
    meant = [w["text"].strip(",.;") for w in nearest]

    def centre_word():
        p.check_alive("a picture piped in")
        for report in popup.reports()[popup.seen:]:
            if report.get("visible") and (report["title"] in meant or
                                          any("没有找到：" + m in report["text"] for m in meant)):
                return report["title"]
        return None
    log("picture on standard input ->", s.wait("the picture's centre word", centre_word, TIMEOUT))

    # Bad pictures: each a sentence in the popup, the program still there.
    not_picture = os.path.join(s.tmp, "notes.txt")
    with open(not_picture, "w") as f:
        f.write("not a picture\n")
    huge = os.path.join(s.tmp, "huge.png")
    huge_png(huge)
    for path, says in ((not_picture, "这不是图片"), (huge, "图片太大")):
        popup.last()
        ask(s, folder, "--lookup-in-picture", path)
        popup.wait(s, p, os.path.basename(path), text=says)
        log(os.path.basename(path), "->", says)
    if p.shown_boxes():
        raise Failure("a message box was shown: %r" % p.shown_boxes())


def run(s):
    if not s.build.text_picture:
        raise Failure("--text-picture is needed")
    start_bus(s)
    folder = s.program_folder("dict")
    with open(os.path.join(folder, "ado.dll"), "wb") as f:
        f.write(b"ok")
    picture = os.path.join(s.tmp, "text.png")
    drawn = json.loads(s.tool(s.build.text_picture, picture, "DejaVu Serif", "15", "#202020",
                              "#fdfdf8", *LINES))
    accessible_and_no_data(s, folder, picture, drawn["words"])
    pixels(s, folder, picture, drawn["words"], drawn["size"])


if __name__ == "__main__":
    desktop.main("pointer_lookup", run)
