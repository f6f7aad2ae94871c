#!/usr/bin/python3
"""The look-up keys bound through the desktop's global shortcuts portal, in KDE Plasma 5.27's own
pieces as Debian ships them: KWin headless (`kwin_wayland --virtual`, which holds KDE's global
shortcuts), xdg-desktop-portal and its KDE back end, each started by the test on a session bus
of its own, all as an unprivileged user. The program starts with the setting on from an earlier
run; the desktop then holds its key, and the key, pressed through KDE's shortcut service as
KWin presses it, shows the word another native program selected in the popup.

Missing pieces (the compositor, the portal, its back end or Qt 5's Wayland plugin, which the back
end needs) are a skip (exit 77), said as such."""

import os
import subprocess
import time

from desktop import MAIN_CAPTION, Failure, log
from wayland_popup import SIZE, Program, Reader, Skip, kwin_copy, program_folder, run_in_session

PORTAL = "/usr/libexec/xdg-desktop-portal"
KDE_BACKEND = "/usr/lib/x86_64-linux-gnu/libexec/xdg-desktop-portal-kde"
QT5_WAYLAND = "/usr/lib/x86_64-linux-gnu/qt5/plugins/platforms/libqwayland-generic.so"
KEY_ID = "lookup-selection"
# KDE's own components of a fresh session; the program's is the one besides.
KDE_COMPONENTS = ("/component/kwin", "/component/KDE_Keyboard_Layout_Switcher",
                  "/component/kcm_touchpad")


def kwin_with_shortcuts(s):
    """KWin as the popup test starts it, but with its global shortcuts, on the session bus."""
    copy = kwin_copy(s)
    proc = s._compositor([copy, "--virtual", "--width", str(SIZE[0]), "--height", str(SIZE[1]),
                          "--socket", "wayland-q", "--no-lockscreen", "--no-kactivities"], {})
    s._socket(proc, "wayland-q", 40)
    s.env.update({"XDG_CURRENT_DESKTOP": "KDE", "XDG_SESSION_TYPE": "wayland"})


def kglobalaccel(s, path, method, *args):
    status, out, err = s.run(["dbus-send", "--session", "--print-reply",
                              "--dest=org.kde.kglobalaccel", path, method] + list(args))
    return out if status == 0 else ""


def program_component(s):
    """The path of the KDE shortcut component holding the program's key, once there is one."""
    listed = kglobalaccel(s, "/kglobalaccel", "org.kde.KGlobalAccel.allComponents")
    for line in listed.splitlines():
        if "object path" not in line:
            continue
        path = line.split('"')[1]
        if path in KDE_COMPONENTS:
            continue
        names = kglobalaccel(s, path, "org.kde.kglobalaccel.Component.shortcutNames")
        if '"%s"' % KEY_ID in names:
            return path
    return None


def run(s):
    for path in (PORTAL, KDE_BACKEND, QT5_WAYLAND):
        if not os.path.exists(path):
            raise Skip("%s is not installed" % path)
    # The bus first: KWin serves KDE's shortcuts on it.
    s.env["DBUS_SESSION_BUS_ADDRESS"] = s.session_bus()
    kwin_with_shortcuts(s)
    log("kwin runs on", s.env["WAYLAND_DISPLAY"])
    s.wait("KDE's shortcut service", lambda: kglobalaccel(
        s, "/kglobalaccel", "org.kde.KGlobalAccel.allComponents"))
    portal_log = open(os.path.join(s.tmp, "portal.log"), "wb")
    s.start([KDE_BACKEND], {"QT_QPA_PLATFORM": "wayland"}, stdout=portal_log,
            stderr=subprocess.STDOUT)
    s.start([PORTAL], {}, stdout=portal_log, stderr=subprocess.STDOUT)
    portal_log.close()

    folder = program_folder(s, enabled=False)
    with open(os.path.join(folder, "settings.ini"), "a") as f:
        f.write("GlobalShortcut=true\n")
    p = Program(s, folder)
    p.wait_painted(None, MAIN_CAPTION, 0, "the start")

    def bound():
        p.check_alive("binding the key")
        return program_component(s)
    try:
        component = s.wait("the program's key in KDE's shortcuts", bound)
    except Failure:
        with open(os.path.join(s.tmp, "portal.log"), "rb") as f:
            raise Failure("no key was bound; the portal said:\n" +
                          f.read()[-3000:].decode(errors="replace"))
    infos = kglobalaccel(s, component, "org.kde.kglobalaccel.Component.allShortcutInfos")
    # Ctrl+Alt+D as Qt numbers it: the key the program asks for.
    if "int32 %d" % (0x04000000 | 0x08000000 | 0x44) not in infos:
        raise Failure("the key is not Ctrl+Alt+D: %s" % infos)
    log("KDE holds the key Ctrl+Alt+D in", component)

    # The pointer's key, bound in the same session: the popup answers (on Wayland, that a
    # picture is the way).
    if "int32 %d" % (0x04000000 | 0x08000000 | 0x46) not in infos:
        raise Failure("the pointer's key is not Ctrl+Alt+F: %s" % infos)
    since = len(p.reports())
    if not kglobalaccel(s, component, "org.kde.kglobalaccel.Component.invokeShortcut",
                        "string:lookup-at-pointer"):
        raise Failure("KDE would not press the pointer's key")
    s.wait("the pointer's key: the popup painted", lambda: p.popups_since(since))
    log("the pointer's key reached the popup")
    reader = Reader(s)
    since = len(p.reports())
    reader.select("studies")
    time.sleep(1.0)
    if p.popups_since(since):
        raise Failure("a popup with the toggle off: %r" % p.popups_since(since))
    started = time.monotonic() * 1000.0
    if not kglobalaccel(s, component, "org.kde.kglobalaccel.Component.invokeShortcut",
                        "string:" + KEY_ID):
        raise Failure("KDE would not press the key")
    shown = p.wait_painted("SelectionPopup", "studies", since, "the key")
    log("key to popup painted: %.0f ms" % (shown["t"] - started))
    if os.path.exists(os.path.join(s.reports, "boxes.jsonl")):
        with open(os.path.join(s.reports, "boxes.jsonl"), encoding="utf-8") as f:
            raise Failure("a box was shown: %s" % f.read())
    s.stop(p.proc)


def main():
    run_in_session("kwin", "the KDE portal key", run)


if __name__ == "__main__":
    main()
