#!/usr/bin/python3
"""The learner's own dictionaries: a folder added in 词典管理 through its file dialog, holding
an MDict and two StarDict dictionaries; a word looked up shows the StarDict articles under the
entry and the MDict article in its browser frame; an entry:// link in an article looks its
word up; a word only a StarDict has is offered in the list while its first letters are typed;
nothing is asked of the network (a listener on every proxy and in an article's
picture counts any request). A picture of the entry goes to the output folder."""

import os
import shutil
import socket
import subprocess
import struct
import threading
import time

import desktop
import main_window
from desktop import Failure, log

LABEL7 = (445, 534)
# Near the bottom of the entry view: a short MDict article scrolled to ends there.
MDICT_AT_END = (440, 505)
MANAGER_CAPTION = "词典管理 - 青禾英语词典"
TIMEOUT = 30  # generous: the sanitizer build is several times slower


class Listener:
    """Keeps the first line of every request made to a port of this machine."""

    def __init__(self):
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(8)
        self.port = self.sock.getsockname()[1]
        self.requests = []
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            conn.settimeout(2)
            try:
                line = conn.recv(4096).split(b"\r\n")[0].decode("latin-1")
            except OSError:
                line = "(nothing read)"
            self.requests.append(line)
            conn.close()


def write_stardict(folder, name, articles):
    """A StarDict 2.4.2 dictionary of HTML articles (word -> html)."""
    os.makedirs(folder, exist_ok=True)
    words = sorted(articles, key=lambda w: (w.lower(), w))
    idx, data = b"", b""
    for w in words:
        body = articles[w].encode("utf-8")
        idx += w.encode("utf-8") + b"\0" + struct.pack(">II", len(data), len(body))
        data += body
    with open(os.path.join(folder, name + ".idx"), "wb") as f:
        f.write(idx)
    with open(os.path.join(folder, name + ".dict"), "wb") as f:
        f.write(data)
    with open(os.path.join(folder, name + ".ifo"), "w", encoding="utf-8") as f:
        f.write("StarDict's dict ifo file\nversion=2.4.2\nwordcount=%d\nidxfilesize=%d\n"
                "bookname=%s\nsametypesequence=h\n" % (len(words), len(idx), name))


def settings_titles(folder):
    path = os.path.join(folder, "settings.ini")
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    return sorted(l.split("=", 1)[1] for l in lines if "\\title=" in l and l.split("=", 1)[1])


def sanitizer_build(program):
    """True for a program built with AddressSanitizer, where the browser engine's step is left
    out: Chromium's own processes and allocator do not run under the sanitizer's runtime."""
    out = subprocess.run(["ldd", program], capture_output=True, text=True).stdout
    return "libasan" in out


def engine_loaded(pid):
    with open("/proc/%d/maps" % pid) as f:
        return "libQt6WebEngineCore" in f.read()


def run(s):
    listener = Listener()
    proxy = "http://127.0.0.1:%d" % listener.port
    folder = s.program_folder("dict")
    with open(os.path.join(folder, "ado.dll"), "w") as f:
        f.write("ok")

    # The user's folder: the tests' own MDict and StarDict files, and one written here whose
    # articles link to other words and name a picture on the network.
    mine = os.path.join(s.tmp, "my dicts")
    fixtures = os.path.join(s.tmp, "fixtures")
    s.tool(s.build.fixtures, fixtures, timeout=60)
    os.makedirs(mine)
    frame = not sanitizer_build(s.build.app)
    if not frame:
        log("sanitizer build: the MDict frame's step is left out")
    for name in ("v20-zlib-utf8.mdx", "v20-zlib-utf8.mdd") if frame else ():
        shutil.copy2(os.path.join(fixtures, name), mine)
    shutil.copytree(os.path.join(fixtures, "stardict-plain"), os.path.join(mine, "plain"))
    write_stardict(os.path.join(mine, "links"), "links", {
        "apple": '<p>see also <a href="entry://go">go</a>'
                 '<img src="http://127.0.0.1:%d/p.png"></p>' % listener.port,
        "qinghelink": '<p>only here: <a href="entry://child">child</a></p>',
        "qinghelongheadwordsareelidedbeforetheirmark": "<p>long</p>",
    })

    env = {"http_proxy": proxy, "https_proxy": proxy, "all_proxy": proxy,
           "HTTP_PROXY": proxy, "HTTPS_PROXY": proxy, "ALL_PROXY": proxy}
    p = s.launch(folder, extra_env=env)
    main = p.window(desktop.MAIN_CAPTION)
    d = main_window.Dictionary(s, p, main)
    s.wait("the start-up entry", lambda: main_window.page_files(folder), TIMEOUT)
    d.settle()
    if engine_loaded(p.proc.pid):
        raise Failure("the browser engine was loaded at start-up")

    # The folder through the file dialog, typed as a path.
    p.click(main, LABEL7)
    manager = p.window(MANAGER_CAPTION)
    p.key(manager, "Tab", "Tab", "space")
    dialog = p.window("添加文件夹中的词典", timeout=20)
    p.key(dialog, "ctrl+a")
    p.type(dialog, mine)
    p.key(dialog, "Return")
    count = 3 if frame else 2
    s.wait("the dictionaries opened and kept", lambda: len(settings_titles(folder)) == count, 60)
    log("kept:", settings_titles(folder))
    s.screenshot(manager, os.path.join(s.build.out, "dict-manager.png"))
    p.key(manager, "Escape")
    s.wait("the manager to close", lambda: all(n != MANAGER_CAPTION for _, n in p.windows()), TIMEOUT)

    # A word of ours: the StarDict articles under the entry, the MDict one in its frame.
    d.quick("r4", "apple", "look up apple")
    page = desktop.newest_page(folder)
    for wanted in (("%d 部词典" % count).encode("gbk"), b"a round fruit", b"see also"):
        if wanted not in page:
            raise Failure("the page of apple lacks %r" % wanted)
    if "苹果公司".encode("gbk") in page:
        raise Failure("the MDict article went into our page, not its frame")
    if frame:
        s.wait("the browser engine loaded for the MDict article",
               lambda: engine_loaded(p.proc.pid), 20)
    p.no_boxes("apple with the user's dictionaries")
    if frame:
        # One page: the strip's keys reach the MDict article, which reads on under our entry
        # at the bottom of the view (it is short); copied from there it is the article.
        time.sleep(2)  # the engine measures the article on its own schedule
        p.click(main, desktop.EDIT1)
        p.key(main, *["alt+Down"] * 5)
        time.sleep(1)
        s.screenshot(main, os.path.join(s.build.out, "user-dictionaries.png"))
        p.click(main, MDICT_AT_END)
        p.key(main, "ctrl+a", "ctrl+c")
        s.wait("the MDict article copied from the bottom of the page",
               lambda: "苹果公司" in (s.clipboard() or ""), TIMEOUT)
        # The wheel over the article turns the whole page back to our entry: one scroll.
        for button in [4] * 40:
            p.click(main, MDICT_AT_END, button=button)
        p.click(main, (440, 200))
        p.key(main, "ctrl+a", "ctrl+c")
        s.wait("our entry copied after the wheel over the article",
               lambda: "a round fruit" in (s.clipboard() or "") and
               "苹果公司" not in (s.clipboard() or ""), TIMEOUT)

    # A word only the user's dictionaries have, typed; its entry:// link looks child up.
    p.click(main, desktop.EDIT1)
    p.key(main, "ctrl+a")
    p.type(main, "qinghelink")
    s.wait("the page of a word only the user has",
           lambda: b"only here" in desktop.newest_page(folder), TIMEOUT)
    p.click(main, desktop.VIEW)
    p.key(main, "Tab", "Tab", "Return")
    d.wait_shown("child", "the entry:// link")

    # Its first letters, which no headword of ours begins with, offer it at the top of the
    # list; the page stays until it is chosen.
    p.click(main, desktop.EDIT1)
    p.key(main, "ctrl+a")
    p.type(main, "qinghel")
    d.settle()
    if b"only here" in desktop.newest_page(folder):
        raise Failure("the article of qinghelink was shown before it was chosen")
    s.screenshot(main, os.path.join(s.build.out, "typing-offers.png"))
    d.click_row(0, "the offered qinghelink")
    s.wait("the offered word's article when chosen",
           lambda: b"only here" in desktop.newest_page(folder), TIMEOUT)
    p.no_boxes("a word of the user's offered while typing")

    # The about window's page is the program's own request, made at start-up.
    others = [r for r in listener.requests if "/softtj.php" not in r]
    if others:
        raise Failure("requests reached the network: %r" % others)
    log("requests through the proxy, all the about page's:", len(listener.requests))
    p.end()


if __name__ == "__main__":
    desktop.main("user_dicts", run)
