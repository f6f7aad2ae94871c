#!/usr/bin/python3
"""A GTK 3 window with a text view (test-only), for the pointer's look-up through the
accessibility bus: its text is given to assistive technologies, not to be read from pixels.
usage: gtk_text.py X Y TEXT   (prints "ready" once the window is drawn)"""

import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402


def main():
    x, y, text = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    window = Gtk.Window(title="gtk-text")
    window.set_default_size(640, 200)
    window.move(x, y)
    view = Gtk.TextView()
    view.get_buffer().set_text(text)
    view.set_wrap_mode(Gtk.WrapMode.WORD)
    window.add(view)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()

    def ready():
        print("ready", flush=True)
        return False
    GLib.timeout_add(300, ready)
    Gtk.main()


if __name__ == "__main__":
    main()
