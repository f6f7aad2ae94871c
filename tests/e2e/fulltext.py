#!/usr/bin/python3
"""全文: a phrase typed in the quick search with 全文 ticked lists the sentences that hold it;
the first row opens its entry, as enci-query --fulltext ranks it first; a StarDict of the
user's, switched on, is indexed in the background after start-up (词典管理 pictured) and its
sentence opens its article. Nothing typed gets the library's message."""

import os
import time

import desktop
import main_window
from desktop import Failure, log
from user_dicts import LABEL7, MANAGER_CAPTION, write_stardict

FULLTEXT = (636, 53)  # the check box right of the find button
FIRST_ROW = (90, 156)
TIMEOUT = 30


def run(s):
    folder = s.program_folder("dict")
    with open(os.path.join(folder, "ado.dll"), "w") as f:
        f.write("ok")
    if not os.path.isdir(os.path.join(folder, "fulltext", "enci")):
        raise Failure("the dictionary builder wrote no full-text index")
    mine = os.path.join(s.tmp, "mine")
    write_stardict(mine, "phrases", {
        "qinghephrase": "<p>They waved goodbye at the harbour gate.</p>",
    })
    # A larger one first, so that the manager's picture catches an index being built.
    write_stardict(os.path.join(s.tmp, "big"), "examples", {
        "word%06d" % i: "<p>Example %d of a sentence about the river bank and the weather.</p>" % i
        for i in range(30000)})
    with open(os.path.join(folder, "settings.ini"), "w", encoding="utf-8") as f:
        f.write("[UserDictionaries]\n1\\file=%s\n1\\enabled=true\n"
                "2\\file=%s\n2\\enabled=true\nsize=2\n"
                % (os.path.join(s.tmp, "big", "examples.ifo"), os.path.join(mine, "phrases.ifo")))

    phrase = "look forward to"
    out = s.tool(s.build.query, "--fulltext", folder, phrase)
    first = out.split("\n")[0].split("\t")
    if len(first) < 3 or first[0] != desktop.APP_TITLE:
        raise Failure("enci-query --fulltext finds nothing of ours for %r: %r" % (phrase, out[:200]))
    log("enci-query ranks first:", first[1], "/", first[2][:60])

    p = s.launch(folder)
    main = p.window(desktop.MAIN_CAPTION)
    d = main_window.Dictionary(s, p, main)
    s.wait("the start-up entry", lambda: main_window.page_files(folder), TIMEOUT)
    d.settle()

    # The user's StarDict, indexed in the background since start-up.
    p.click(main, LABEL7)
    manager = p.window(MANAGER_CAPTION)
    cache = os.path.join(folder, "cache", "fulltext")  # a portable folder keeps its cache

    def indexes(kind):
        subs = os.listdir(cache) if os.path.isdir(cache) else []
        return sum(os.path.isdir(os.path.join(cache, sub, kind)) for sub in subs)
    try:
        s.wait("an index being built", lambda: indexes("building") > 0, TIMEOUT)
        time.sleep(1)
    except Failure:
        log("no index caught while being built")
    s.screenshot(manager, os.path.join(s.build.out, "dict-manager-fulltext.png"))
    s.wait("both StarDicts' indexes", lambda: indexes("index") == 2, 120)
    p.key(manager, "Escape")
    s.wait("the manager to close", lambda: all(n != MANAGER_CAPTION for _, n in p.windows()),
           TIMEOUT)

    p.click(main, FULLTEXT)
    p.click(main, desktop.ESO)
    p.key(main, "ctrl+a", "BackSpace")
    p.type(main, phrase)
    p.key(main, "Return")
    p.check_alive("the full-text search")
    p.click(main, desktop.EDIT1)  # away from the list, so the picture shows it unselected
    s.screenshot(main, os.path.join(s.build.out, "fulltext.png"))
    p.click(main, FIRST_ROW)
    d.wait_shown(first[1], "the first full-text result")
    p.no_boxes("the first full-text result")

    p.click(main, desktop.ESO)
    p.key(main, "ctrl+a", "BackSpace")
    p.type(main, "harbour gate")
    p.key(main, "Return")
    p.click(main, FIRST_ROW)
    s.wait("the StarDict's article", lambda: b"harbour gate" in desktop.newest_page(folder),
           TIMEOUT)
    p.no_boxes("the StarDict's sentence")

    # Nothing typed: the library says what to type.
    p.click(main, desktop.ESO)
    p.key(main, "ctrl+a", "BackSpace", "Return")
    p.answer("警告", "请输入要在释义和例句中查找的词语或短语")
    p.end()


if __name__ == "__main__":
    desktop.main("fulltext", run)
