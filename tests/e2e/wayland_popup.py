#!/usr/bin/python3
"""The selection popup in a Wayland session, in one of the compositors Debian ships (--compositor
sway, kwin or mutter), started headless by the test with a runtime folder of its own and run, as
the program is, by an unprivileged user (sway refuses root). The program starts from
WAYLAND_DISPLAY alone as a native Wayland client; another native program holds the focus; a word
it selects opens the popup with the word's entry. Then, with the popup's toggle off, a selection
opens nothing until `qinghe-dict --lookup-selection` asks for it, and `--selection` hands it
to the main window. The time from the selection to
the popup painted is logged; pictures go to the output folder.

A compositor that is not installed or cannot run here is a skip (exit 77), said as such."""

import json
import os
import pwd
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from desktop import MAIN_CAPTION, Build, Failure, log, sanitizer_report
from main_window import headword_of, page_files

TIMEOUT = 30  # generous: the sanitizer build is several times slower
SKIP = 77
USER = "qinghe-e2e"
SIZE = (1280, 800)
POPUP_APP_ID = "qinghe-dict-popup"
# The lines the user guide gives for sway: the popup takes no focus and sits at the top right.
SWAY_RULES = """no_focus [app_id="^qinghe-dict-popup$"]
for_window [app_id="^qinghe-dict-popup$"] floating enable, sticky enable, \
move position 100 ppt 0 ppt, move left 400 px, move down 40 px
"""


# Holds a keyboard of Mutter's remote-desktop interface until its standard input closes.
REMOTE_KEYBOARD = '''
import sys
from gi.repository import Gio, GLib
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
def call(path, interface, method, args=None, reply=None):
    return bus.call_sync("org.gnome.Mutter.RemoteDesktop", path, "org.gnome.Mutter." + interface,
                         method, args, GLib.VariantType(reply) if reply else None, 0, 10000, None)
session = call("/org/gnome/Mutter/RemoteDesktop", "RemoteDesktop", "CreateSession", None,
               "(o)").unpack()[0]
call(session, "RemoteDesktop.Session", "Start")
for pressed in (True, False):  # Shift, which selects nothing
    call(session, "RemoteDesktop.Session", "NotifyKeyboardKeycode",
         GLib.Variant("(ub)", (42, pressed)))
print("ready", flush=True)
sys.stdin.read()
'''


class Skip(Exception):
    pass


def _die_with_parent():
    import ctypes
    ctypes.CDLL(None).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


def kwin_copy(s):
    """A copy of kwin_wayland in the session's folder, which the test user may run."""
    binary = shutil.which("kwin_wayland")
    if not binary:
        raise Skip("kwin_wayland is not installed")
    # Debian gives it the capability to raise its limits, which a container's bounding set
    # may lack: the kernel then refuses to start it at all. A copy without runs as well.
    # It must keep its name: only a kwin_wayland loads KWin's own Qt platform plugin.
    return s.lend(binary, "kwin")


class Session:
    """A compositor, a session bus and the processes started in them, all as one user."""

    def __init__(self, compositor, build):
        self.compositor = compositor
        self.build = build
        self.procs = []
        self.uid, self.gid, self.home = self._user()
        base = tempfile.gettempdir()
        if self.blocked(base, os.X_OK):
            base = "/tmp"  # TMPDIR may be a folder of our own the user may not enter
        self.tmp = tempfile.mkdtemp(prefix="qinghe-e2e-wayland-%s-" % compositor, dir=base)
        os.chmod(self.tmp, 0o755)
        self.runtime = self._folder("run", 0o700)
        # What the program and its probe write, the user's to write.
        self.reports = self._folder("reports", 0o755)
        # The build folder may lie where only we may read it (a clone in root's home): the
        # user runs and loads copies made here.
        self.probe = self.lend(build.probe)
        self.holder = self.lend(build.holder)
        self.env = {"HOME": self._folder("home", 0o700), "XDG_RUNTIME_DIR": self.runtime,
                    "PATH": "/usr/bin:/bin", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}
        for key in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if key in os.environ:
                self.env[key] = ":".join(self._lent_option(o) for o in os.environ[key].split(":"))

    def _lent_option(self, option):
        # A sanitizer that cannot read its suppressions file ends the program at its start.
        key, _, path = option.partition("=")
        return key + "=" + self.lend(path) if key == "suppressions" and path else option

    def lend(self, path, folder="build"):
        """A copy of path in a folder of the session's that the user may read and run."""
        where = os.path.join(self.tmp, folder)
        os.makedirs(where, exist_ok=True)
        os.chmod(where, 0o755)
        copy = os.path.join(where, os.path.basename(path))
        shutil.copyfile(path, copy)
        os.chmod(copy, 0o755)
        return copy

    def blocked(self, path, access=os.R_OK):
        """Why the session's user may not reach path with access (os.R_OK, os.X_OK), or None.
        Mode bits only, as the kernel applies them to a user with no other groups."""
        path = os.path.abspath(path)
        if self.uid == os.geteuid():
            return None
        steps = [(folder, os.X_OK) for folder in self._folders_above(path)] + [(path, access)]
        for step, need in steps:
            try:
                st = os.stat(step)
            except OSError as error:
                return "%s: %s" % (step, error.strerror)
            shift = 6 if st.st_uid == self.uid else 3 if st.st_gid == self.gid else 0
            if (st.st_mode >> shift) & need != need:
                return "%s is mode %04o, owned by %s:%s" % (
                    step, st.st_mode & 0o7777, st.st_uid, st.st_gid)
        return None

    @staticmethod
    def _folders_above(path):
        folders = []
        while os.path.dirname(path) != path:
            path = os.path.dirname(path)
            folders.insert(0, path)
        return folders

    def check_reach(self, argv, env, cwd):
        """Fails, saying which folder or file is closed, when the user cannot run argv."""
        needs = [(cwd, os.X_OK)]
        if "/" in argv[0]:
            needs.append((os.path.normpath(os.path.join(cwd, argv[0])), os.X_OK))
        needs += [(lib, os.R_OK) for lib in env.get("LD_PRELOAD", "").split() if lib]
        for option in ":".join(env.get(k, "") for k in ("ASAN_OPTIONS", "UBSAN_OPTIONS",
                                                         "LSAN_OPTIONS")).split(":"):
            if option.startswith("suppressions="):
                needs.append((option.split("=", 1)[1], os.R_OK))
        for path, access in needs:
            why = self.blocked(path, access)
            if why:
                raise Failure("the test user %s cannot %s %s: %s" % (
                    USER, "read" if access == os.R_OK else "use", path, why))

    def _user(self):
        if os.geteuid() != 0:
            return os.getuid(), os.getgid(), os.path.expanduser("~")
        try:
            entry = pwd.getpwnam(USER)
        except KeyError:
            done = subprocess.run(["useradd", "--system", "--no-create-home", "--home-dir",
                                   "/nonexistent", "--shell", "/usr/sbin/nologin", USER],
                                  capture_output=True)
            if done.returncode != 0:
                raise Skip("cannot create the user %s: %s" % (USER, done.stderr.decode()))
            entry = pwd.getpwnam(USER)
        return entry.pw_uid, entry.pw_gid, entry.pw_dir

    def _folder(self, name, mode):
        path = os.path.join(self.tmp, name)
        os.makedirs(path, exist_ok=True)
        os.chmod(path, mode)
        os.chown(path, self.uid, self.gid)
        return path

    def give(self, path):
        """Hands a file or folder made here over to the session's user."""
        for root, dirs, files in os.walk(path):
            for name in [root] + [os.path.join(root, n) for n in dirs + files]:
                os.chown(name, self.uid, self.gid)

    def start(self, argv, env=None, **kw):
        kw.setdefault("stdin", subprocess.DEVNULL)
        kw.setdefault("cwd", self.tmp)
        env = dict(self.env, **(env or {}))
        if os.geteuid() == 0:
            kw.update(user=self.uid, group=self.gid, extra_groups=[])
            self.check_reach(argv, env, kw["cwd"])
        proc = subprocess.Popen(argv, env=env, preexec_fn=_die_with_parent, **kw)
        self.procs.append(proc)
        return proc

    def run(self, argv, env=None, timeout=TIMEOUT, **kw):
        proc = self.start(argv, env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kw)
        out, err = proc.communicate(timeout=timeout)
        return proc.returncode, out.decode(errors="replace"), err.decode(errors="replace")

    def stop(self, proc):
        if proc.poll() is None:
            proc.terminate()
            try:
                proc.wait(5)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait(5)

    def close(self):
        for proc in reversed(self.procs):
            self.stop(proc)
        shutil.rmtree(self.tmp, ignore_errors=True)

    def wait(self, what, probe, timeout=TIMEOUT, interval=0.05):
        deadline = time.monotonic() + timeout
        while True:
            value = probe()
            if value:
                return value
            if time.monotonic() > deadline:
                raise Failure("timed out waiting for " + what)
            time.sleep(interval)

    # -- the compositor ----------------------------------------------------------------------
    def open(self):
        starter = {"sway": self._sway, "kwin": self._kwin, "mutter": self._mutter}[self.compositor]
        starter()
        log(self.compositor, "runs on", self.env["WAYLAND_DISPLAY"])

    def _socket(self, proc, name=None, timeout=20):
        def probe():
            if proc.poll() is not None:
                raise Skip("%s ended at its start (status %d): %s" % (
                    self.compositor, proc.returncode, self._log_tail()))
            found = [n for n in os.listdir(self.runtime)
                     if n.startswith("wayland-") and not n.endswith(".lock")]
            return (name if name in found else None) if name else (found[0] if found else None)
        try:
            self.env["WAYLAND_DISPLAY"] = self.wait(self.compositor + "'s socket", probe, timeout)
        except Failure:
            raise Skip("%s did not open its socket: %s" % (self.compositor, self._log_tail()))

    def _log_tail(self):
        path = os.path.join(self.tmp, "compositor.log")
        with open(path, "rb") as f:
            return f.read()[-1500:].decode(errors="replace")

    def _compositor(self, argv, env):
        out = open(os.path.join(self.tmp, "compositor.log"), "wb")
        try:
            return self.start(argv, env, stdout=out, stderr=subprocess.STDOUT)
        except PermissionError as error:
            raise Skip("%s cannot be started here: %s" % (argv[0], error))
        finally:
            out.close()

    def _sway(self):
        if not shutil.which("sway"):
            raise Skip("sway is not installed")
        config = os.path.join(self.tmp, "sway.conf")
        with open(config, "w") as f:
            f.write("output HEADLESS-1 resolution %dx%d\nxwayland disable\n" % SIZE + SWAY_RULES)
        proc = self._compositor(["sway", "-c", config], {
            "WLR_BACKENDS": "headless", "WLR_RENDERER": "pixman", "WLR_LIBINPUT_NO_DEVICES": "1"})
        self._socket(proc)
        self.env["SWAYSOCK"] = self.wait("sway's IPC socket", lambda: next(
            (os.path.join(self.runtime, n) for n in os.listdir(self.runtime)
             if n.startswith("sway-ipc.")), None))
        self.env["XDG_CURRENT_DESKTOP"] = "sway"

    def _kwin(self):
        copy = kwin_copy(self)
        proc = self._compositor([copy, "--virtual", "--width", str(SIZE[0]), "--height",
                                 str(SIZE[1]), "--socket", "wayland-q", "--no-lockscreen",
                                 "--no-global-shortcuts", "--no-kactivities"], {})
        self._socket(proc, "wayland-q", 40)
        self.env["XDG_CURRENT_DESKTOP"] = "KDE"

    def _mutter(self):
        if not shutil.which("mutter") or not shutil.which("Xwayland"):
            raise Skip("mutter or Xwayland is not installed")
        # Xwayland's sockets go there; it must be the shared, sticky folder every X server uses.
        if os.geteuid() == 0:
            os.makedirs("/tmp/.X11-unix", exist_ok=True)
            os.chown("/tmp/.X11-unix", 0, 0)
            os.chmod("/tmp/.X11-unix", 0o1777)
        # Mutter will not run without a session bus.
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.session_bus()
        proc = self._compositor(["mutter", "--wayland", "--headless", "--virtual-monitor",
                                 "%dx%d" % SIZE, "--wayland-display", "wayland-q"], {})
        self._socket(proc, "wayland-q", 40)

        # The X display it made for X11 programs, and its key.
        def xwayland():
            for pid in filter(str.isdigit, os.listdir("/proc")):
                try:
                    with open("/proc/%s/cmdline" % pid, "rb") as f:
                        argv = f.read().decode(errors="replace").split("\0")
                    with open("/proc/%s/stat" % pid) as f:
                        parent = int(f.read().rsplit(")", 1)[1].split()[1])
                except (OSError, ValueError, IndexError):
                    continue
                if parent == proc.pid and os.path.basename(argv[0]) == "Xwayland":
                    return argv
            return None
        argv = self.wait("mutter's Xwayland", xwayland, TIMEOUT)
        self.env["DISPLAY"] = next(a for a in argv if a.startswith(":"))
        self.env["XAUTHORITY"] = argv[argv.index("-auth") + 1]
        self.env["XDG_CURRENT_DESKTOP"] = "GNOME"
        self.env["XDG_SESSION_TYPE"] = "wayland"
        self.lend_keyboard()

    def lend_keyboard(self):
        # Headless, Mutter's seat has no keyboard, and without one no program may set a
        # selection: a remote-desktop session lends it one for as long as the session lasts.
        self.keyboard = self.start(["/usr/bin/python3", "-c", REMOTE_KEYBOARD],
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        ready, _, _ = select.select([self.keyboard.stdout], [], [], TIMEOUT)
        if not ready or self.keyboard.stdout.readline().strip() != b"ready":
            raise Failure("no keyboard for mutter: %s" % self.keyboard.stderr.read1().decode())

    def session_bus(self):
        path = os.path.join(self.runtime, "bus")
        if os.path.exists(path):
            return "unix:path=" + path
        bus = self.start(["dbus-daemon", "--session", "--nofork", "--print-address",
                          "--address=unix:path=" + path], stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL)
        ready, _, _ = select.select([bus.stdout], [], [], 10)
        if not ready or not bus.stdout.readline().strip():
            raise Failure("the session bus did not start")
        return "unix:path=" + path


class Reader:
    """The other program: a native window holding the focus, which selects words when told."""

    def __init__(self, s, args=()):
        self.s = s
        self.proc = s.start([s.holder, "reader"] + list(args), stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.lines = []
        self.partial = b""
        self.wait_for("ready")
        try:
            self.wait_for("active")
        except Failure as failure:
            if s.compositor != "sway":
                raise
            raise Failure("%s; sway shows %r" % (failure, [
                (v.get("app_id"), v.get("name"), v.get("focused")) for v in sway_tree(s)]))

    def _more(self, timeout):
        # All the pipe holds, read past Python's buffer: a line left waiting in that buffer is
        # invisible to select(), which would wait for the reader's next word, maybe forever.
        ready, _, _ = select.select([self.proc.stdout], [], [], timeout)
        if ready:
            chunk = os.read(self.proc.stdout.fileno(), 65536)
            if not chunk:
                raise Failure("the reader ended (%r)" % self.lines)
            *lines, self.partial = (self.partial + chunk).split(b"\n")
            self.lines += [line.decode().strip() for line in lines]

    def wait_for(self, word):
        deadline = time.monotonic() + TIMEOUT
        while word not in self.lines:
            if time.monotonic() > deadline:
                raise Failure("the reader never said %r (%r)" % (word, self.lines))
            self._more(0.2)

    def still_active(self):
        self._more(0)
        # Its last word on the focus.
        said = [l for l in self.lines if l in ("active", "inactive")]
        return said[-1] == "active"

    def select(self, word):
        self.proc.stdin.write(word.encode() + b"\n")
        self.proc.stdin.flush()


class Program:
    def __init__(self, s, folder, args=()):
        self.s = s
        self.folder = folder
        run = len(s.procs)
        self.windows = os.path.join(s.reports, "windows-%d.jsonl" % run)
        self.log = os.path.join(s.tmp, "program-%d.log" % run)
        out = open(self.log, "wb")
        self.proc = s.start(["./qinghe-dict"] + list(args), self.env(), cwd=folder,
                            stdout=out, stderr=subprocess.STDOUT)
        out.close()

    def env(self):
        return {"LD_PRELOAD": self.s.probe,
                "QINGHE_E2E_BOXES": os.path.join(self.s.reports, "boxes.jsonl"),
                "QINGHE_E2E_WINDOWS": self.windows,
                "QINGHE_E2E_GRAB": self.s.reports,
                # Full stacks are for the leak check at a normal end, which this run, ended
                # by a signal, never reaches; they would only slow it down.
                "ASAN_OPTIONS": ":".join(
                    [o for o in self.s.env.get("ASAN_OPTIONS", "").split(":")
                     if o and o != "fast_unwind_on_malloc=0"] + ["verify_asan_link_order=0"])}

    def output(self):
        with open(self.log, "rb") as f:
            return f.read().decode(errors="replace")

    def said(self):
        return "the program said:\n" + (self.output()[-3000:] or "(nothing)")

    def check_alive(self, step):
        output = self.output()
        if self.proc.poll() is not None:
            raise Failure("the program ended (status %s) at: %s\n%s" % (
                self.proc.returncode, step, output))
        report = sanitizer_report(output)
        if report:
            raise Failure("sanitizer report at: %s\n%s" % (step, report))
        # Without the probe the program runs on and reports nothing the test waits for.
        refused = [line for line in output.splitlines() if "cannot be preloaded" in line]
        if refused:
            raise Failure("the probe was not loaded into the program: " + refused[0])

    def reports(self):
        if not os.path.exists(self.windows):
            return []
        with open(self.windows, encoding="utf-8") as f:
            return [json.loads(line) for line in f if line.endswith("\n")]

    def platform(self):
        try:
            self.s.wait("the program's window system", lambda: [
                r for r in self.reports() if r["event"] == "platform"] or self.check_alive("start"))
        except Failure as failure:
            if not str(failure).startswith("timed out"):
                raise
            raise Failure("%s (the probe writes it into %s); %s" % (
                failure, self.windows, self.said()))
        return [r["name"] for r in self.reports() if r["event"] == "platform"][0]

    def wait_painted(self, obj, title, since, step):
        def probe():
            self.check_alive(step)
            for r in self.reports()[since:]:
                if r["event"] == "painted" and obj in (None, r["object"]) and r["title"] == title:
                    return r
            return None
        try:
            return self.s.wait("%s: %s %r painted" % (step, obj, title), probe)
        except Failure:
            raise Failure("%s: the windows reported %r; %s" % (
                step, self.reports()[since:], self.said()))

    def popups_since(self, since):
        return [r for r in self.reports()[since:]
                if r["object"] == "SelectionPopup" and r["event"] == "painted"]


def program_folder(s, enabled):
    folder = os.path.join(s.tmp, "dict")
    if not os.path.isdir(folder):
        done = subprocess.run([s.build.builder, s.build.sample, folder], capture_output=True,
                              timeout=60)
        if done.returncode != 0:
            raise Failure("the dictionary could not be built: %s" % done.stderr.decode())
        shutil.copy2(s.build.app, folder)
        webview = os.path.join(os.path.dirname(s.build.app), "libqinghe-webview.so")
        if os.path.exists(webview):
            shutil.copy2(webview, folder)
        with open(os.path.join(folder, "ado.dll"), "wb") as f:
            f.write(b"ok")
    with open(os.path.join(folder, "settings.ini"), "w") as f:
        f.write("[SelectionPopup]\nEnabled=%s\n" % ("true" if enabled else "false"))
    s.give(folder)
    return folder


def start_native(s, enabled):
    """The program started in a folder of its own with the popup's toggle as said, checked to
    run as a native Wayland client, once its main window is painted. Returns (folder, program)."""
    folder = program_folder(s, enabled)
    p = Program(s, folder)
    platform = p.platform()
    if platform != "wayland":
        raise Failure("the program runs on %r, not as a native Wayland client" % platform)
    p.wait_painted(None, MAIN_CAPTION, 0, "the start")
    return folder, p


def popup_page(folder):
    with open(os.path.join(folder, "html", "popup.html"), "rb") as f:
        return f.read()


def key_after_selection(s, p, reader, folder, word, quiet):
    """The toggle off: the reader selects word and, quiet seconds later with no popup shown,
    --lookup-selection asks for it. Returns the program's reports so far and the steady clock's
    milliseconds just before the key."""
    since = len(p.reports())
    select_word(s, reader, word)
    time.sleep(quiet)
    if p.popups_since(since):
        raise Failure("a popup while the toggle is off: %r" % p.popups_since(since))
    started = time.monotonic() * 1000.0
    status, out, err = s.run(["./qinghe-dict", "--lookup-selection"], cwd=folder)
    if status != 0:
        raise Failure("--lookup-selection ended with %d: %s%s" % (status, out, err))
    return since, started


def select_word(s, reader, word):
    """A native program selects word; returns the steady clock's milliseconds just before."""
    started = time.monotonic() * 1000.0
    if s.compositor != "kwin":
        # wl-copy sets the primary selection as a native program does, without the focus; it
        # goes on serving it from a process of its own, which ends with the compositor.
        status = s.start(["wl-copy", "--primary", word], stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL).wait(TIMEOUT)
        if status != 0:
            raise Failure("wl-copy failed with %d" % status)
    else:
        # The reader, which has the focus, selects it: KWin takes no primary selection from
        # wl-copy, which has none.
        reader.select(word)
    return started


def keep_picture(s, name, kept):
    path = os.path.join(s.reports, name)
    if os.path.exists(path):
        shutil.copyfile(path, os.path.join(s.build.out, kept))
        log("picture:", os.path.join(s.build.out, kept))


def sway_tree(s):
    status, out, err = s.run(["swaymsg", "-t", "get_tree", "--raw"])
    if status != 0:
        raise Failure("swaymsg failed: " + err)
    views = []

    def walk(node):
        if node.get("pid"):
            views.append(node)
        for child in node.get("nodes", []) + node.get("floating_nodes", []):
            walk(child)
    walk(json.loads(out))
    return views


def run(s):
    s.open()
    bus = s.session_bus()
    s.env["DBUS_SESSION_BUS_ADDRESS"] = bus
    folder, p = start_native(s, enabled=True)
    log("the program is a native Wayland client")

    reader = Reader(s)
    since = len(p.reports())
    started = select_word(s, reader, "studies")
    shown = p.wait_painted("SelectionPopup", "studies", since, "selecting studies")
    log("selection to popup painted: %.0f ms" % (shown["t"] - started))
    if b'href="#study"' not in popup_page(folder):
        raise Failure("the popup's page does not lead to study")
    time.sleep(0.5)
    focus_kept = reader.still_active()
    log("the reader kept the focus" if focus_kept else "the popup took the focus")
    if s.compositor == "sway":
        # With the guide's rules: no focus, at the top right.
        views = sway_tree(s)
        popup = [v for v in views if v.get("app_id") == POPUP_APP_ID]
        if len(popup) != 1:
            raise Failure("sway shows %r" % [(v.get("app_id"), v.get("name")) for v in views])
        rect = popup[0]["rect"]
        log("popup at", rect)
        if popup[0].get("focused") or not focus_kept:
            raise Failure("the popup took the focus despite no_focus")
        if rect["x"] + rect["width"] < SIZE[0] - 60 or rect["y"] > 80:
            raise Failure("the popup is not at the top right: %r" % rect)
        status, _, err = s.run(["grim", os.path.join(s.reports, "screen.png")])
        if status != 0:
            log("no picture: grim says", err.strip())
        keep_picture(s, "screen.png", "wayland-sway-screen.png")
    p.check_alive("the popup")
    time.sleep(0.8)  # the probe keeps its picture once the page is in
    keep_picture(s, "popup-1.png", "wayland-%s-popup-window.png" % s.compositor)
    s.stop(p.proc)

    # The toggle off: a selection shows nothing until a key asks for it.
    folder = program_folder(s, enabled=False)
    p = Program(s, folder)
    p.wait_painted(None, MAIN_CAPTION, 0, "the second start")
    if s.compositor == "kwin":
        reader.proc.stdin.close()
        s.stop(reader.proc)
        reader = Reader(s)
    since, started = key_after_selection(s, p, reader, folder, "went", 1.5)
    shown = p.wait_painted("SelectionPopup", "went", since, "--lookup-selection")
    log("--lookup-selection to popup painted: %.0f ms" % (shown["t"] - started))
    p.check_alive("--lookup-selection")
    # --selection reads it too, for the main window.
    status, out, err = s.run(["./qinghe-dict", "--selection"], cwd=folder)
    if status != 0:
        raise Failure("--selection ended with %d: %s%s" % (status, out, err))
    s.wait("the main window to show went", lambda: p.check_alive("--selection") or (
        page_files(folder) and headword_of(page_files(folder)[-1][1]) == "went"))
    log("--selection -> went")
    if os.path.exists(os.path.join(s.reports, "boxes.jsonl")):
        with open(os.path.join(s.reports, "boxes.jsonl"), encoding="utf-8") as f:
            raise Failure("a box was shown: %s" % f.read())
    s.stop(p.proc)


def take_option(argv, name):
    value = argv[argv.index(name) + 1]
    del argv[argv.index(name):argv.index(name) + 2]
    return value


def run_in_session(compositor, what, run_test, session_class=None):
    """Runs run_test(session) in a session of the compositor (a Session, or session_class);
    exits 77 when it cannot run."""
    argv = sys.argv[1:]
    holder = take_option(argv, "--holder")
    build = Build(argv)
    build.holder = os.path.abspath(holder)
    started = time.monotonic()
    s = None
    try:
        s = (session_class or Session)(compositor, build)
        run_test(s)
    except Skip as skip:
        log("SKIPPED (%s): %s" % (what, skip))
        sys.exit(SKIP)
    except (Failure, subprocess.TimeoutExpired) as failure:
        log("FAILED (%s): %s" % (what, failure))
        sys.exit(1)
    finally:
        if s is not None:
            s.close()
    log("%s passed in %.1f s" % (what, time.monotonic() - started))


def main():
    compositor = take_option(sys.argv, "--compositor")
    run_in_session(compositor, "wayland popup in " + compositor, run)


if __name__ == "__main__":
    main()
