#!/usr/bin/python3
"""Back and forward, the history and the wordbook as a learner uses them: three words looked
up (one a form), each starred; back and forward with the keys and the buttons; the program
killed outright and started again: nothing saved is lost, the form is saved as its headword.
Both exports are written through the window and read back. A picture of the wordbook window
goes to the output folder."""

import csv
import io
import os
import sqlite3

import desktop
import main_window
from desktop import Failure, log

BACK = (475, 102)
FORWARD = (498, 102)
STAR = (521, 102)
LABEL6 = (502, 534)
WORDBOOK_CAPTION = "生词本 - 青禾英语词典"


def user_db(folder, sql):
    """Rows of a query on the user's database, read as another program would while it runs."""
    path = os.path.join(folder, "user.db")
    if not os.path.exists(path):
        return []
    db = sqlite3.connect("file:%s?mode=ro" % path, uri=True, timeout=5)
    try:
        return db.execute(sql).fetchall()
    except sqlite3.Error:
        return []
    finally:
        db.close()


def words(folder):
    return sorted(r[0] for r in user_db(folder, "SELECT word FROM words"))


def history(folder):
    return sorted(r[0] for r in user_db(folder, "SELECT word FROM history"))


def export(p, book, path):
    """Export through the button and the file dialog; the file's ending chooses the format."""
    p.key(book, "Tab", "Tab", "space")
    dialog = p.window("导出生词本", timeout=20)
    p.key(dialog, "ctrl+a")
    p.type(dialog, path)
    p.key(dialog, "Return")
    p.answer("提示", "已导出 3 个单词到 " + path, timeout=20)
    if not os.path.exists(path):
        raise Failure("no file at " + path)
    leftovers = [n for n in os.listdir(os.path.dirname(path))
                 if n.startswith(os.path.basename(path)) and n != os.path.basename(path)]
    if leftovers:
        raise Failure("temporary files left beside the export: %r" % leftovers)


def check_anki(path):
    with open(path, "rb") as f:
        text = f.read().decode("utf-8")  # strict: the file is UTF-8 throughout
    lines = text.split("\n")
    headers = [l for l in lines if l.startswith("#")]
    for wanted in ("#separator:tab", "#html:true", "#columns:Front\tBack\tTags", "#tags column:3"):
        if wanted not in headers:
            raise Failure("the Anki file lacks the header %r: %r" % (wanted, headers))
    notes = [l.split("\t") for l in lines if l and not l.startswith("#")]
    if len(notes) != 3 or any(len(n) != 3 for n in notes):
        raise Failure("the Anki file's notes: %r" % notes)
    fronts = sorted(n[0].split("<br>")[0] for n in notes)
    if fronts != ["apple", "child", "go"]:
        raise Failure("the Anki notes are for %r" % fronts)
    go = [n for n in notes if n[0].startswith("go<br>")][0]
    if "去" not in go[1] or "[" not in go[0]:
        raise Failure("the note for go lacks its phonetics or Chinese: %r" % go)
    if not go[2]:
        raise Failure("the note for go has no exam tags")
    log("Anki file:", len(notes), "notes, go tagged", go[2])


def check_csv(path):
    with open(path, "rb") as f:
        data = f.read()
    if not data.startswith(b"\xef\xbb\xbf"):
        raise Failure("the CSV has no byte-order mark")
    rows = list(csv.reader(io.StringIO(data[3:].decode("utf-8"), newline="")))
    if rows[0][0] != "单词" or len(rows) != 4 or any(len(r) != len(rows[0]) for r in rows):
        raise Failure("the CSV rows: %r" % rows)
    if sorted(r[0] for r in rows[1:]) != ["apple", "child", "go"]:
        raise Failure("the CSV words: %r" % [r[0] for r in rows[1:]])
    log("CSV:", len(rows) - 1, "rows")


def run(s):
    folder = s.program_folder("dict")
    with open(os.path.join(folder, "ado.dll"), "w") as f:
        f.write("ok")
    p = s.launch(folder)
    main = p.window(desktop.MAIN_CAPTION)
    d = main_window.Dictionary(s, p, main)
    s.wait("the start-up entry", lambda: main_window.page_files(folder), 10)
    d.settle()

    # Three look-ups, each starred: Ctrl+D, the button, the button on a form.
    d.quick("r4", "apple", "look up apple")
    p.key(main, "ctrl+d")
    d.quick("r4", "child", "look up child")
    p.click(main, STAR)
    d.quick("r4", "went", "look up went")
    p.click(main, STAR)
    s.wait("the three words saved", lambda: words(folder) == ["apple", "child", "go"], 10)
    p.no_boxes("starring")

    # Back and forward, keys and buttons; the entry follows each step.
    p.click(main, desktop.VIEW)
    p.key(main, "alt+Left")
    d.wait_shown("child", "Alt+Left")
    p.click(main, BACK)
    d.wait_shown("apple", "the back button")
    p.click(main, desktop.EDIT1)
    p.key(main, "alt+Right")
    d.wait_shown("child", "Alt+Right in the search box")
    p.click(main, FORWARD)
    d.wait_shown("went", "the forward button")
    s.wait("the history written", lambda: history(folder) == ["apple", "child", "went"], 10)

    # Killed outright: no chance to close the file.
    p.proc.kill()
    p.proc.wait(10)
    log("killed with SIGKILL")

    p = s.launch(folder)
    main = p.window(desktop.MAIN_CAPTION)
    p.no_boxes("the start after the kill")
    if words(folder) != ["apple", "child", "go"]:
        raise Failure("the wordbook after the kill holds %r" % words(folder))
    if history(folder) != ["apple", "child", "went"]:
        raise Failure("the history after the kill holds %r" % history(folder))
    integrity = user_db(folder, "PRAGMA integrity_check")
    if integrity != [("ok",)]:
        raise Failure("integrity check: %r" % integrity)

    p.click(main, LABEL6)
    book = p.window(WORDBOOK_CAPTION)
    s.screenshot(book, os.path.join(s.build.out, "wordbook-window.png"))

    out = os.path.join(s.tmp, "exports")
    os.makedirs(out)
    anki = os.path.join(out, "words.txt")
    export(p, book, anki)
    check_anki(anki)
    # Esc closes the window; opened again, the focus is back in its filter box.
    book = p.window(WORDBOOK_CAPTION)
    p.key(book, "Escape")
    s.wait("the wordbook to close", lambda: all(n != WORDBOOK_CAPTION for _, n in p.windows()), 5)
    p.click(main, LABEL6)
    book = p.window(WORDBOOK_CAPTION)
    sheet = os.path.join(out, "words.csv")
    export(p, book, sheet)
    check_csv(sheet)
    p.end()


if __name__ == "__main__":
    desktop.main("wordbook", run)
