#!/usr/bin/env python3
"""A remote-desktop session on Mutter for the end-to-end tests, held open until standard input ends.

Headless Mutter's seat has no keyboard and no pointer: native clients that need one (wl-copy and
wl-paste take the keyboard focus to reach the clipboard) fail with "This seat has no keyboard". A
session of org.gnome.Mutter.RemoteDesktop adds both for as long as the D-Bus connection that made it
lasts. It also follows the clipboard whatever window has the focus, which no Wayland client can on
Mutter.

Reports on standard output, one line per event:
  ready                  the session runs; its keyboard is on the seat
  selection <text>       with --read: the text of a new selection (percent-encoded), read at once
  done <command>         a command was carried out
Commands on standard input, one a line:
  key <name>             presses and releases a key (Home, End, Up, Down, Tab, Shift_L)
  click <x> <y>          a left click at x, y on the screen
"""
import os
import select
import sys
import urllib.parse

from gi.repository import Gio, GLib

SERVICE = 'org.gnome.Mutter.RemoteDesktop'
SESSION = SERVICE + '.Session'
KEYSYMS = {'Home': 0xff50, 'End': 0xff57, 'Up': 0xff52, 'Down': 0xff54, 'Tab': 0xff09, 'Shift_L': 0xffe1}
BTN_LEFT = 0x110
TEXT = 'text/plain;charset=utf-8'

bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)


def call(path, interface, method, args=None, reply=None):
    return bus.call_with_unix_fd_list_sync(SERVICE, path, interface, method, args,
                                           GLib.VariantType(reply) if reply else None,
                                           Gio.DBusCallFlags.NONE, 10000, None, None)


def say(line):
    print(line, flush=True)


session = call('/org/gnome/Mutter/RemoteDesktop', SERVICE, 'CreateSession', None, '(o)')[0][0]


def session_call(method, signature=None, *values):
    return call(session, SESSION, method, GLib.Variant(signature, values) if signature else None)


def read_selection():
    (handle,), fds = call(session, SESSION, 'SelectionRead', GLib.Variant('(s)', (TEXT,)), '(h)')
    fd = fds.get(handle)
    data = b''
    try:
        # Mutter fetches the text from its owner; an owner that never answers ends the read.
        while select.select([fd], [], [], 10)[0]:
            chunk = os.read(fd, 65536)
            if not chunk:
                break
            data += chunk
    finally:
        os.close(fd)
    say('selection ' + urllib.parse.quote(data))


def on_signal(_connection, _sender, _path, _interface, signal, parameters, *_):
    if signal != 'SelectionOwnerChanged':
        return
    options = parameters.unpack()[0]
    types = options.get('mime-types', ([],))
    types = types[0] if isinstance(types, tuple) else types
    if not options.get('session-is-owner', False) and TEXT in types:
        read_selection()


def key(name):
    for pressed in (True, False):
        session_call('NotifyKeyboardKeysym', '(ub)', KEYSYMS[name], pressed)


def click(x, y):
    # Relative moves only (absolute ones need a screen-cast stream): first into the top left corner,
    # where the pointer stops, then to the place.
    session_call('NotifyPointerMotionRelative', '(dd)', -100000.0, -100000.0)
    session_call('NotifyPointerMotionRelative', '(dd)', float(x), float(y))
    for pressed in (True, False):
        session_call('NotifyPointerButton', '(ib)', BTN_LEFT, pressed)


def command(line):
    words = line.split()
    if words[0] == 'key':
        key(words[1])
    elif words[0] == 'click':
        click(int(words[1]), int(words[2]))
    else:
        raise SystemExit('unknown command: ' + line)
    say('done ' + line)


pending = b''


def on_input(_channel, _condition):
    global pending
    chunk = os.read(0, 4096)
    if not chunk:
        loop.quit()
        return False
    pending += chunk
    while b'\n' in pending:
        line, pending = pending.split(b'\n', 1)
        command(line.decode())
    return True


session_call('Start')
if '--read' in sys.argv[1:]:
    bus.signal_subscribe(SERVICE, SESSION, 'SelectionOwnerChanged', session, None,
                         Gio.DBusSignalFlags.NONE, on_signal, None)
    session_call('EnableClipboard', '(a{sv})', {})
# The seat gets its keyboard with the first key event.
key('Shift_L')
say('ready')
loop = GLib.MainLoop()
GLib.io_add_watch(0, GLib.IO_IN | GLib.IO_HUP, on_input)
loop.run()
