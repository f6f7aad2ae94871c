#!/usr/bin/python3
"""Did you mean: a misspelling typed into the search box opens the list of close headwords
under it while typing goes on in the box; the keyboard picks one and looks it up, Esc closes
the list, and no message box is shown."""

import os

import desktop
import main_window
from desktop import Failure, log


def run(s):
    folder = s.program_folder("dict")
    p = s.launch(folder)
    p.answer("确认", "初次运行青禾英语词典,是否生成桌面快捷方式?", key="Escape")
    main = p.window(desktop.MAIN_CAPTION)
    d = main_window.Dictionary(s, p, main)
    s.wait("the start-up entry", lambda: main_window.page_files(folder), 10)
    d.wait_shown(d.shown(), "start-up")

    # "ohuse": "o" finds rows, "oh" none; from "ohu" on the list is open, and the keys after
    # it still reach the box: the list ends up offering house first.
    want = s.tool(s.build.query, "--suggest", os.path.join(folder, "enci.edt"), "ohuse").split()
    if len(want) < 2 or want[0] != "house":
        raise Failure("the sample suggests %r for ohuse" % want)
    d.type_search("ohuse", "typing ohuse")
    shown = d.shown()
    if shown in want:
        raise Failure("typing ohuse already shows %r" % shown)
    s.screenshot(main, os.path.join(s.build.out, "suggestions.png"))

    # Down moves to the second word; Enter looks it up as if typed.
    p.key(main, "Down", "Return")
    d.wait_shown(want[1], "Down, Enter in the list")
    log("picked with the keyboard ->", want[1])

    # The box kept the focus: typing goes on there. Esc closes the list, so Enter then
    # picks nothing and the entry stays.
    d.type_search("dog", "typing dog after the pick")
    d.type_search("ohuse", "typing ohuse again")
    before = d.shown()
    p.key(main, "Escape", "Return")
    d.settle()
    p.no_boxes("Esc, Enter")
    if d.shown() != before:
        raise Failure("Enter after Esc looked %r up" % d.shown())
    p.end()


if __name__ == "__main__":
    desktop.main("suggest", run)
