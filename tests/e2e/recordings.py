#!/usr/bin/python3
"""Recordings of the learner's own dictionaries, heard for real: a StarDict dictionary whose
article links recordings in four formats (wav, ogg vorbis, mp3, speex in ogg) made here with
sox and GStreamer; each sound:// link of our page, followed with the keyboard, must put sound
on a PulseAudio null sink of the test's own (recorded through its monitor), and so must the
speaker button, which plays the word's recording instead of the voice. No box is shown."""

import array
import os
import time

import desktop
import main_window
import speech
import user_dicts
from desktop import Failure, log

TIMEOUT = 30  # generous: the sanitizer build is several times slower
WORD = "qinghesound"
# Link order in the article: British wav first, so the speaker button plays it.
FORMATS = [("wav", WORD + "__gb_1.wav"), ("ogg", WORD + "__us_1.ogg"),
           ("mp3", WORD + "_uk.mp3"), ("spx", WORD + "_us.spx")]


def make_recordings(s, res):
    os.makedirs(res)
    tone = os.path.join(res, "tone.wav")
    # Half a second of a loud tone: plainly not silence.
    s.tool("sox", "-n", "-r", "16000", "-c", "1", tone, "synth", "0.5", "sine", "440",
           "vol", "0.6", timeout=30)
    made = {}
    for kind, name in FORMATS:
        out = os.path.join(res, name)
        if kind in ("wav", "ogg"):
            s.tool("sox", tone, out, timeout=30)
        else:
            encoder = ["lamemp3enc"] if kind == "mp3" else ["speexenc", "!", "oggmux"]
            s.tool("gst-launch-1.0", "-q", "filesrc", "location=" + tone, "!", "wavparse", "!",
                   "audioconvert", "!", "audioresample", "!", *encoder, "!", "filesink",
                   "location=" + out, timeout=30)
        made[kind] = os.path.getsize(out)
    os.remove(tone)
    log("recordings made:", made)


def tone_of(path, offset):
    """The pitch in Hz of the loud stretch recorded after byte offset, by its zero crossings."""
    with open(path, "rb") as f:
        f.seek(offset - offset % 2)
        raw = f.read()
    samples = array.array("h")
    samples.frombytes(raw[:len(raw) - len(raw) % 2])
    loud = [i for i, v in enumerate(samples) if abs(v) > speech.LOUD]
    if not loud:
        return 0
    stretch = samples[loud[0]:loud[-1] + 1]
    crossings = sum(1 for a, b in zip(stretch, stretch[1:]) if (a < 0) != (b < 0))
    return crossings / 2 / (len(stretch) / speech.RATE)


def write_settings(folder, ifo):
    with open(os.path.join(folder, "settings.ini"), "w", encoding="utf-8") as f:
        f.write("[UserDictionaries]\n1\\file=%s\n1\\enabled=true\nsize=1\n" % ifo)


def run(s):
    folder = s.program_folder("dict")
    with open(os.path.join(folder, "ado.dll"), "wb") as f:
        f.write(b"ok")
    mine = os.path.join(s.tmp, "mine")
    links = "".join('<a href="sound://%s">%s</a> ' % (name, kind) for kind, name in FORMATS)
    user_dicts.write_stardict(mine, "sounds", {WORD: "<p>recordings: %s</p>" % links})
    make_recordings(s, os.path.join(mine, "res"))
    write_settings(folder, os.path.join(mine, "sounds.ifo"))

    server = speech.start_sound_server(s)
    recording = os.path.join(s.tmp, "sink.raw")
    with open(recording, "wb") as out:
        recorder = s.start(["parec", "-d", "e2e_sink.monitor", "--raw", "--format=s16le",
                            "--rate=%d" % speech.RATE, "--channels=1", "--latency-msec=100"],
                           stdout=out)
    s.wait("the recorder", lambda: os.path.getsize(recording) > 0, 10)

    p = s.launch(folder)
    main = p.window(desktop.MAIN_CAPTION)
    d = main_window.Dictionary(s, p, main)
    s.wait("the start-up entry", lambda: main_window.page_files(folder), TIMEOUT)
    d.settle()
    p.click(main, desktop.EDIT1)
    p.key(main, "ctrl+a")
    p.type(main, WORD)
    s.wait("the page of the word with recordings",
           lambda: b"recordings:" in desktop.newest_page(folder), TIMEOUT)

    def heard(what, act):
        quiet = speech.loud_samples(recording)[0]
        offset = os.path.getsize(recording)
        act()

        def sounded():
            p.no_boxes(what)
            return speech.loud_samples(recording)[0] > quiet + 1000
        try:
            s.wait("sound from " + what, sounded, TIMEOUT, 0.1)
        except Failure:
            raise Failure("no sound from %s: %r samples\n--- program:\n%s"
                          % (what, speech.loud_samples(recording), p.output()[-3000:]))
        # Its end, before the next one.
        settled = None
        while settled != speech.loud_samples(recording)[0]:
            settled = speech.loud_samples(recording)[0]
            time.sleep(0.4)
        # The recording's tone, not the voice reading the word.
        pitch = tone_of(recording, offset)
        log("%s: %d loud samples, %.0f Hz" % (what, settled - quiet, pitch))
        if not 400 < pitch < 480:
            raise Failure("%s: not the recording's 440 Hz tone but %.0f Hz" % (what, pitch))

    # Nothing of the media backend before the first recording.
    with open("/proc/%d/maps" % p.proc.pid) as f:
        if "mediaplugin" in f.read():
            raise Failure("the media backend was loaded before any recording was played")

    # The links, in turn with the keyboard: the first Tab reaches the dictionary's bar.
    p.click(main, desktop.VIEW)
    p.key(main, "Tab")
    for kind, name in FORMATS:
        heard("the %s link" % kind, lambda: p.key(main, "Tab", "Return"))
    heard("the speaker button", lambda: p.click(main, desktop.SPEAK))
    p.no_boxes("the recordings")
    p.end()
    s.stop(recorder)
    s.stop(server)


if __name__ == "__main__":
    desktop.main("recordings", run)
