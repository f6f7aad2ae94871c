#!/usr/bin/python3
"""Every article and resource of the fixture dictionaries, read by enci-query and by an
independent reader, Debian's pyglossary (run as a black box through its Python API).

Articles are compared as text: character references resolved, then whatever stands between
< and > dropped (so a plain-text field's "<...>" goes on both sides alike), the brackets our
reader puts around phonetics dropped, white space collapsed, Unicode in NFC. pyglossary joins
a StarDict entry's fields with "<hr>" and gives each field's bytes as they are: a binary field
(sound, picture) becomes no text, and a resource list ("img:NAME" lines) our pictures and
links. Each headword's articles are compared as a multiset; each synonym must reach its
headword's article.

Where pyglossary cannot follow, it reads a copy: with 64-bit offsets (idxoffsetbits=64) it
reads wrong offsets, so the copy's index is rewritten to 32 bits; a folder inside res/ stops
it, so the copy has none, and those resources are compared with the fixture's own bytes.
Its XDXF transform drops the text of <ex> (an example written without <ex_orig>): where
that alone makes a difference, it is printed as KNOWN and does not fail the check.
"""

import argparse
import collections
import html
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unicodedata


def normalise(text):
    text = re.sub(r"<[^>]*>", " ", html.unescape(text))
    text = text.replace("[", " ").replace("]", " ")
    return " ".join(unicodedata.normalize("NFC", text).split())


RESOURCE_LINE = re.compile(r"^(img|snd|vdo|att):(.*)$")


def as_our_fields(defi):
    """pyglossary's fields of a StarDict entry as our reader shows them."""
    for field in defi.split("\n<hr>\n"):
        if "\0" in field:
            continue  # binary: shown as no text
        lines = [RESOURCE_LINE.match(line) for line in field.splitlines() if line.strip()]
        if lines and all(lines):
            yield " ".join(m.group(2) for m in lines if m.group(1) != "img")
        else:
            yield field


def without_ex(our_html):
    return re.sub(r'<span class="xdxf-ex">.*?</span>', " ", our_html)


def query(tool, *args):
    p = subprocess.run([tool, *args], capture_output=True, timeout=60)
    return p.returncode, p.stdout, p.stderr.decode("utf-8", "replace")


def our_articles(tool, file, word):
    rc, out, err = query(tool, "--article", str(file), word)
    if rc != 0:
        return rc, err, []
    parts = re.split(r"^==> (.*) <==\n", out.decode("utf-8"), flags=re.M)
    return 0, "", [(parts[i], parts[i + 1].rstrip("\n")) for i in range(1, len(parts), 2)]


def readable_copy(ifo, work):
    """A copy of a StarDict dictionary that pyglossary can read, and the resources it left
    out: 32-bit offsets, no folders inside res/."""
    folder = os.path.join(work, "copy-" + os.path.basename(os.path.dirname(ifo)))
    shutil.copytree(os.path.dirname(ifo), folder)
    base = os.path.join(folder, os.path.basename(ifo)[:-4])
    left_out = []
    res = os.path.join(folder, "res")
    for name in os.listdir(res) if os.path.isdir(res) else []:
        if os.path.isdir(os.path.join(res, name)):
            for root, _, files in os.walk(os.path.join(res, name)):
                left_out += [os.path.relpath(os.path.join(root, f), res) for f in files]
            shutil.rmtree(os.path.join(res, name))
    if "idxoffsetbits=64" not in open(base + ".ifo", encoding="utf-8").read():
        return base + ".ifo", left_out
    idx = open(base + ".idx", "rb").read()
    out, pos = bytearray(), 0
    while pos < len(idx):
        end = idx.index(b"\0", pos)
        offset, size = struct.unpack(">QI", idx[end + 1:end + 13])
        out += idx[pos:end + 1] + struct.pack(">II", offset, size)
        pos = end + 13
    open(base + ".idx", "wb").write(out)
    text = open(base + ".ifo", encoding="utf-8").read()
    text = text.replace("idxoffsetbits=64\n", "")
    text = re.sub(r"idxfilesize=\d+", "idxfilesize=%d" % len(out), text)
    open(base + ".ifo", "w", encoding="utf-8").write(text)
    return base + ".ifo", left_out


def independent_read(Glossary, file):
    """(headword, synonyms, text, is_html) per article and {name: bytes} per resource."""
    g = Glossary()
    fmt = "Stardict" if file.lower().endswith(".ifo") else "OctopusMdict"
    if not g.read(file, format=fmt, direct=True):
        raise RuntimeError("pyglossary could not open " + file)
    articles, resources = [], {}
    for e in g:
        if e.isData():
            resources[e.s_word] = bytes(e.data)
        else:
            articles.append((e.l_word[0], e.l_word[1:], e.defi, e.defiFormat != "m"))
    # MDict redirects: the article they lead to.
    by_word = {a[0]: a for a in articles if not a[2].startswith("@@@LINK=")}
    resolved = []
    for word, syns, defi, is_html in articles:
        if defi.startswith("@@@LINK="):
            target = by_word.get(defi[len("@@@LINK="):].strip())
            if target:
                defi, is_html = target[2], target[3]
        resolved.append((word, syns, " ".join(as_our_fields(defi)), is_html))
    return resolved, resources


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--fixtures", required=True)
    ap.add_argument("--query", required=True)
    ap.add_argument("--real", action="append", default=[],
                    help="a dictionary no one here wrote; every 300th headword is compared")
    args = ap.parse_args()
    try:
        from pyglossary.glossary import Glossary
    except ImportError:
        print("SKIP: python3-pyglossary is not installed")
        return 0
    Glossary.init()

    failures, known, compared = [], [], collections.Counter()
    with tempfile.TemporaryDirectory() as work:
        listing = subprocess.run([args.fixtures, os.path.join(work, "fixtures")], check=True,
                                 capture_output=True, text=True).stdout
        fixtures = [line.split("\t") for line in listing.splitlines() if line]
        fixtures += [[real] for real in args.real if os.path.exists(real)]
        for file, *listed in fixtures:
            fail = lambda what: failures.append("%s: %s" % (file, what))
            readable, left_out = file, []
            if file.endswith(".ifo"):
                readable, left_out = readable_copy(file, work)
            try:
                articles, resources = independent_read(Glossary, readable)
            except Exception as e:  # pyglossary's own failure is a finding, not a crash here
                fail("pyglossary cannot read it: %r" % e)
                continue
            compared["fixtures"] += 1
            words = {a[0] for a in articles}
            for name in left_out:
                resources[name] = open(os.path.join(os.path.dirname(file), "res", name), "rb").read()
            for w in listed:
                if w.startswith("res:"):
                    if w[4:] not in resources and w[4:].replace("/", "\\") not in resources:
                        fail("pyglossary has no resource %r" % w[4:])
                elif w not in words:
                    fail("pyglossary has no headword %r" % w)

            if file in args.real:
                sample = sorted(words)[::300]
                articles = [a for a in articles if a[0] in sample]
            theirs = collections.defaultdict(list)
            for word, syns, defi, is_html in articles:
                theirs[word].append(normalise(defi))
            for word, texts in theirs.items():
                rc, err, ours = our_articles(args.query, file, word)
                if rc != 0:
                    fail("enci-query --article %r: exit %d %s" % (word, rc, err.strip()))
                    continue
                mine = sorted(normalise(h) for hw, h in ours if hw == word)
                if mine != sorted(texts) and sorted(normalise(without_ex(h)) for hw, h in ours
                                                    if hw == word) == sorted(texts):
                    known.append("%s: %r: pyglossary drops the XDXF example" % (file, word))
                elif mine != sorted(texts):
                    fail("articles of %r differ:\n   ours:       %r\n   pyglossary: %r"
                         % (word, mine, sorted(texts)))
                compared["articles"] += len(texts)
            for word, syns, defi, is_html in articles:
                for syn in syns:
                    rc, err, ours = our_articles(args.query, file, syn)
                    reached = [normalise(h) for hw, h in ours if hw == word]
                    reached += [normalise(without_ex(h)) for hw, h in ours if hw == word]
                    if normalise(defi) not in reached:
                        fail("synonym %r does not reach the article of %r (exit %d)" % (syn, word, rc))
                    compared["synonyms"] += 1
            rc, _, _ = our_articles(args.query, file, "no such word in any fixture")
            if rc != 1:
                fail("a missing word exits %d, not 1" % rc)
            for name, data in resources.items():
                rc, out, err = query(args.query, "--resource", file, name)
                if rc != 0 or out != data:
                    fail("resource %r: exit %d, %d bytes against %d %s"
                         % (name, rc, len(out), len(data), err.strip()))
                compared["resources"] += 1

    print("compared: " + ", ".join("%d %s" % (n, k) for k, n in sorted(compared.items())))
    for k in known:
        print("KNOWN " + k)
    for f in failures:
        print("DIFFERS " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
