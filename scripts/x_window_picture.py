#!/usr/bin/env python3
"""Saves what an X server shows of one top-level window as a PNG: the whole window as a user sees
it, menu bar included (the window's own picture is of the instrument's form only).

  x_window_picture.py --pid PID OUT.png     the mapped top-level window of that process
  x_window_picture.py --window ID OUT.png   the window of that id
  x_window_picture.py --park-pointer        moves the pointer to the screen's top left corner,
                                            out of the way of a window centred on it

Reads DISPLAY. Uses libX11 through ctypes and writes the PNG with zlib, so it needs nothing
beyond Python and the X library the window itself links.
"""

import argparse
import ctypes
import ctypes.util
import os
import struct
import sys
import tempfile
import zlib

ALL_PLANES = 0xFFFFFFFF
Z_PIXMAP = 2
IS_VIEWABLE = 2


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
                ("data", ctypes.POINTER(ctypes.c_ubyte)), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


def load_x():
    name = ctypes.util.find_library("X11")
    if name is None:
        sys.exit("x_window_picture: libX11 not found")
    x = ctypes.CDLL(name)
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                             ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                             ctypes.POINTER(ctypes.c_uint)]
    x.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
                                     ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                     ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                     ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ubyte))]
    x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XWindowAttributes)]
    x.XGetImage.restype = ctypes.POINTER(XImage)
    x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                            ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x.XWarpPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                               ctypes.c_uint, ctypes.c_uint, ctypes.c_int, ctypes.c_int]
    x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x.XFree.argtypes = [ctypes.c_void_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return x


def process_of(x, display, window, pid_atom):
    kind, fmt = ctypes.c_ulong(), ctypes.c_int()
    count, rest = ctypes.c_ulong(), ctypes.c_ulong()
    data = ctypes.POINTER(ctypes.c_ubyte)()
    if x.XGetWindowProperty(display, window, pid_atom, 0, 1, 0, 0, ctypes.byref(kind), ctypes.byref(fmt),
                            ctypes.byref(count), ctypes.byref(rest), ctypes.byref(data)) != 0 or not data:
        return None
    try:
        return ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[0] if count.value == 1 and fmt.value == 32 else None
    finally:
        x.XFree(data)


def window_of_process(x, display, pid):
    """The largest viewable child of the root whose _NET_WM_PID is pid (Qt sets it), or None."""
    root = x.XDefaultRootWindow(display)
    pid_atom = x.XInternAtom(display, b"_NET_WM_PID", 1)
    if pid_atom == 0:
        return None
    parent, root_back = ctypes.c_ulong(), ctypes.c_ulong()
    children = ctypes.POINTER(ctypes.c_ulong)()
    count = ctypes.c_uint()
    if not x.XQueryTree(display, root, ctypes.byref(root_back), ctypes.byref(parent), ctypes.byref(children),
                        ctypes.byref(count)):
        return None
    best, best_area = None, 0
    try:
        for i in range(count.value):
            window = children[i]
            attributes = XWindowAttributes()
            if not x.XGetWindowAttributes(display, window, ctypes.byref(attributes)):
                continue
            if attributes.map_state != IS_VIEWABLE or attributes.override_redirect:
                continue  # not shown, or a tooltip or menu
            if process_of(x, display, window, pid_atom) != pid:
                continue
            area = attributes.width * attributes.height
            if area > best_area:
                best, best_area = window, area
    finally:
        if children:
            x.XFree(children)
    return best


def rgb_rows(image):
    """The image's rows as RGB bytes; 24- and 32-bit TrueColor only (what Xvfb at depth 24 gives)."""
    if image.bits_per_pixel != 32 or image.red_mask != 0xFF0000 or image.blue_mask != 0xFF:
        sys.exit(f"x_window_picture: {image.bits_per_pixel}-bit pixels with masks {image.red_mask:#x}/"
                 f"{image.blue_mask:#x}: only 32-bit BGRX is read (start the X server at depth 24)")
    stride = image.bytes_per_line
    raw = ctypes.string_at(image.data, stride * image.height)
    rows = []
    for y in range(image.height):
        line = raw[y * stride:y * stride + image.width * 4]
        rgb = bytearray(image.width * 3)
        rgb[0::3] = line[2::4]
        rgb[1::3] = line[1::4]
        rgb[2::3] = line[0::4]
        rows.append(bytes(rgb))
    return rows


def png_bytes(width, height, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    pixels = zlib.compress(b"".join(b"\x00" + row for row in rows), 9)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", pixels) + chunk(b"IEND", b"")


def save_whole(path, data):
    """Written beside the target, then renamed over it: an older picture stays whole on a failure."""
    folder = os.path.dirname(os.path.abspath(path))
    handle, temporary = tempfile.mkstemp(dir=folder, prefix=".picture-")
    try:
        with os.fdopen(handle, "wb") as f:
            f.write(data)
            f.flush()
            os.fsync(f.fileno())
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise


def main():
    parser = argparse.ArgumentParser(description="Saves an X window as a PNG.")
    which = parser.add_mutually_exclusive_group(required=True)
    which.add_argument("--pid", type=int, help="the process whose top-level window is saved")
    which.add_argument("--window", type=lambda text: int(text, 0), help="the window's id")
    which.add_argument("--park-pointer", action="store_true", help="move the pointer to the top left corner")
    parser.add_argument("out", nargs="?", help="the PNG to write")
    args = parser.parse_args()
    if not args.park_pointer and not args.out:
        parser.error("the PNG to write is missing")

    x = load_x()
    display = x.XOpenDisplay(None)
    if not display:
        sys.exit("x_window_picture: cannot open the display (is DISPLAY set?)")
    try:
        if args.park_pointer:
            x.XWarpPointer(display, 0, x.XDefaultRootWindow(display), 0, 0, 0, 0, 0, 0)
            x.XSync(display, 0)
            return 0
        window = args.window if args.window is not None else window_of_process(x, display, args.pid)
        if window is None:
            sys.exit(f"x_window_picture: process {args.pid} shows no window")
        attributes = XWindowAttributes()
        if not x.XGetWindowAttributes(display, window, ctypes.byref(attributes)):
            sys.exit(f"x_window_picture: no window {window:#x}")
        image = x.XGetImage(display, window, 0, 0, attributes.width, attributes.height, ALL_PLANES, Z_PIXMAP)
        if not image:
            sys.exit(f"x_window_picture: window {window:#x} cannot be read (not mapped?)")
        try:
            rows = rgb_rows(image.contents)
        finally:
            x.XFree(image.contents.data)
            x.XFree(image)
        save_whole(args.out, png_bytes(attributes.width, attributes.height, rows))
    finally:
        x.XCloseDisplay(display)
    return 0


if __name__ == "__main__":
    sys.exit(main())
