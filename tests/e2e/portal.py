#!/usr/bin/python3
"""A desktop's settings portal for the end-to-end tests: org.freedesktop.portal.Desktop on the
session bus, with the Settings interface's Read, ReadOne (unless --no-read-one) and the
SettingChanged signal, for `org.freedesktop.appearance` `color-scheme` alone. Prints "ready"
once it owns its name; each line it reads (0, 1 or 2) becomes the new value and is announced."""

import sys

from gi.repository import Gio, GLib

NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
IFACE = "org.freedesktop.portal.Settings"
GROUP, KEY = "org.freedesktop.appearance", "color-scheme"

READ = """<method name="%s"><arg type="s" name="namespace" direction="in"/>
<arg type="s" name="key" direction="in"/><arg type="v" name="value" direction="out"/></method>"""


def main():
    scheme = int(sys.argv[1])
    old = "--no-read-one" in sys.argv
    xml = ("<node><interface name='%s'>" % IFACE + READ % "Read" + ("" if old else READ % "ReadOne")
           + "<signal name='SettingChanged'><arg type='s'/><arg type='s'/><arg type='v'/></signal>"
           + "</interface></node>")
    interface = Gio.DBusNodeInfo.new_for_xml(xml).interfaces[0]
    state = {"scheme": scheme, "bus": None}
    loop = GLib.MainLoop()

    def call(connection, sender, path, iface, method, params, invocation):
        group, key = params.unpack()
        if (group, key) != (GROUP, KEY):
            invocation.return_dbus_error("org.freedesktop.portal.Error.NotFound", "no such key")
            return
        value = GLib.Variant("u", state["scheme"])
        # Read has always wrapped the value in one variant more.
        if method == "Read":
            value = GLib.Variant("v", value)
        invocation.return_value(GLib.Variant("(v)", (value,)))

    def acquired(connection, name):
        connection.register_object(PATH, interface, call, None, None)
        state["bus"] = connection

    def owned(connection, name):
        print("ready", flush=True)

    def line(channel, condition):
        text = sys.stdin.readline()
        if not text:
            loop.quit()
            return False
        state["scheme"] = int(text)
        state["bus"].emit_signal(None, PATH, IFACE, "SettingChanged",
                                 GLib.Variant("(ssv)", (GROUP, KEY,
                                                        GLib.Variant("u", state["scheme"]))))
        state["bus"].flush_sync(None)
        print("said", state["scheme"], flush=True)
        return True

    Gio.bus_own_name(Gio.BusType.SESSION, NAME, Gio.BusNameOwnerFlags.NONE, acquired, owned,
                     lambda *a: loop.quit())
    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                      GLib.IOCondition.IN | GLib.IOCondition.HUP, line)
    loop.run()


if __name__ == "__main__":
    main()
