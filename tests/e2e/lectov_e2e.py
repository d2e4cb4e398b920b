#!/usr/bin/env python3
"""End-to-end tests: the real lectov program in a real X window.

Every run starts its own Xvfb (16 bits per pixel, the handheld's depth) on a
free display number, runs lectov in it, presses real keys with xdotool, reads
the window title and takes screenshots with xwd. Screens are compared pixel by
pixel with the frames that lectov_render draws for the same page.

    lectov_e2e.py --lectov BIN --render BIN --samples DIR [--artifacts DIR] CASE
    lectov_e2e.py --cmake CMAKE --build DIR ... install

In a cross build every program the build made (lectov, lectov_render, the
installed copy) is started through the emulator, whose words are given one
--emulator=WORD each; the X server and its tools are the host's own.

Exit 0 when the case passes, 1 with a message when it fails.
"""

import argparse
import array
import contextlib
import ctypes
import ctypes.util
import os
import re
import shlex
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

WAIT = 20.0  # seconds; generous, since the whole suite may run in parallel
POLL = 0.01
FONT_SIZE = 2113536


def _display_profile():
    """The designed display's width and height, as text_engine/display_profile.h says."""
    header = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "text_engine",
                          "display_profile.h")
    with open(header) as f:
        text = f.read()
    return tuple(int(re.search(r"#define DISPLAY_%s (\d+)" % name, text).group(1))
                 for name in ("WIDTH", "HEIGHT"))


WIDTH, HEIGHT = _display_profile()


SKIPPED = 77  # the exit status of a case skipped (ctest's SKIP_RETURN_CODE)


class Skip(Exception):
    """A case that cannot run here, with what the system lacks."""


class Failure(Exception):
    pass


class Skipped(Exception):
    """What the system lacks for a case: it is reported as skipped (status
    SKIP_STATUS, which ctest counts as a skip), not as passed."""


SKIP_STATUS = 77


def check(cond, message):
    if not cond:
        raise Failure(message)


def wait_for(what, probe, timeout=WAIT):
    """Polls probe() until it returns something true; returns that."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure("timed out after %.0f s waiting for %s" % (timeout, what))
        time.sleep(POLL)


def cpu_seconds(pid):
    """The processor time a process has used so far, user and system."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def wait_for_work(what, probe, pid, budget=WAIT):
    """Polls probe() while a process works towards what it waits for, such as
    the next stage of opening a big book: the time allowed is the process's
    own processor time, which other tests sharing the machine, or an
    emulator, do not use up as they stretch the clock's. A process that
    does no work for WAIT seconds is stuck and fails as well."""
    start = cpu_seconds(pid)
    used, moved = 0.0, time.monotonic()
    while True:
        value = probe()
        if value:
            return value
        now = cpu_seconds(pid) - start
        if now > used:
            used, moved = now, time.monotonic()
        if used > budget:
            raise Failure("gave up after %.0f s of the program's processor time waiting for %s"
                          % (budget, what))
        if time.monotonic() - moved > WAIT:
            raise Failure("the program did no work for %.0f s while waiting for %s" % (WAIT, what))
        time.sleep(POLL)


EMULATOR = []  # the words before a built program's own, from --emulator
WINDOWS = False  # the programs are Windows programs, run under Wine (--windows)
WINE_SCREEN = "1024x1024x24"  # every X server's under Wine, as its desktop's


def windows_path(path):
    """A host path as a Windows program under Wine names it (Z: is the host's /)."""
    return "Z:" + path.replace("/", "\\") if WINDOWS and path.startswith("/") else path


def program_path(path):
    """A host path as the program writes a path it made itself (the library's
    joins, its saved places): the same on POSIX, Z:\\... under Wine."""
    return windows_path(path) if WINDOWS else path


def saved_path(path):
    """A book's path as the places file holds it: absolute, links resolved,
    in the program's form, '\\' doubled."""
    return program_path(os.path.realpath(path)).replace("\\", "\\\\")


def program_text(text):
    """What a built program wrote, in lines ending in "\\n" as it meant them: a
    Windows program's C library ends them in CR LF."""
    return text.replace("\r\n", "\n") if WINDOWS else text


def system_env(env):
    """The environment of a run, with the places the XDG variables name given
    to a Windows program as its own: APPDATA for the settings, LOCALAPPDATA
    for the state (the build's Wine prefix takes both from the environment,
    see tools/cross/wine-run). An entry of None takes the variable out."""
    env = dict(env)
    if WINDOWS:
        for xdg, windows in (("XDG_CONFIG_HOME", "APPDATA"), ("XDG_STATE_HOME", "LOCALAPPDATA")):
            if xdg in env:
                env[windows] = None if env[xdg] is None else windows_path(env[xdg])
        # The program is the process that wine-run starts, its errors shown
        # as it writes them (no run again after a lost wineserver).
        env["LECTOV_WINE_EXEC"] = "1"
    return {k: v for k, v in env.items() if v is not None}


def built(program, *args):
    """The command that runs a program the build made, with its arguments."""
    return EMULATOR + [program] + list(args)


def _die_with_parent():
    # Children must not outlive a harness killed by ctest's timeout.
    libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
    libc.prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


# ---------------------------------------------------------------- images

def rgb565(hex6):
    r, g, b = (int(hex6[i:i + 2], 16) for i in (0, 2, 4))
    return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3


def _mask_shift_bits(mask):
    shift = (mask & -mask).bit_length() - 1
    return shift, bin(mask).count("1")


def read_xwd(data):
    """An XWD ZPixmap as (width, height, array of RGB 5-6-5 values)."""
    check(len(data) >= 100, "xwd: short file")
    h = struct.unpack(">25I", data[:100])
    header_size, version, fmt, depth, width, height = h[0:6]
    byte_order, bpp, bpl = h[7], h[11], h[12]
    masks = h[14:17]
    ncolors = h[19]
    check(version == 7 and fmt == 2, "xwd: not a version 7 ZPixmap")
    # Wine's windows are read off a 24-bit screen (see Xvfb), whose 8-bit
    # fields narrow to 5-6-5 exactly as SDL widened them.
    check((depth, bpp) == (16, 16) or (WINDOWS and (depth, bpp) == (24, 32)),
          "xwd: the screen is %d bits deep (%d per pixel), the tests need 16" % (depth, bpp))
    order = "<" if byte_order == 0 else ">"
    offset = header_size + 12 * ncolors
    if tuple(masks) == (0xF800, 0x07E0, 0x001F):
        out = array.array("H")
        for y in range(height):
            out.frombytes(data[offset + y * bpl:offset + y * bpl + 2 * width])
        if (byte_order == 0) != (sys.byteorder == "little"):
            out.byteswap()
        return width, height, out
    fields = [_mask_shift_bits(m) for m in masks]
    out = array.array("H")
    unit = "H" if bpp == 16 else "I"
    for y in range(height):
        row = struct.unpack_from("%s%d%s" % (order, width, unit), data, offset + y * bpl)
        for v in row:
            r, g, b = (((v >> s) & ((1 << n) - 1)) << (8 - n) for s, n in fields)
            out.append((r >> 3) << 11 | (g >> 2) << 5 | b >> 3)
    return width, height, out


def read_bmp(data):
    """An uncompressed 24- or 32-bit BMP as (width, height, array of RGB 5-6-5 values).

    SDL saves a 16-bit surface by widening each field with zero low bits, so
    narrowing it again gives back the surface's pixels exactly."""
    check(data[:2] == b"BM", "bmp: no BM signature")
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height, _planes, bpp, compression = struct.unpack_from("<iiHHI", data, 18)
    check(bpp in (24, 32) and compression == 0, "bmp: %d bits, compression %d" % (bpp, compression))
    step = bpp // 8
    stride = (width * bpp + 31) // 32 * 4
    out = array.array("H")
    for y in range(abs(height)):
        src = height - 1 - y if height > 0 else y
        base = offset + src * stride
        for x in range(width):
            b, g, r = data[base + x * step:base + x * step + 3]
            out.append((r >> 3) << 11 | (g >> 2) << 5 | b >> 3)
    return width, abs(height), out


def scaled(pixels, width, height, n, root=None):
    """The frame with each pixel an n x n block; with root (x, y, width, height,
    border), placed at (x, y) on a screen of that size in the border colour."""
    rows = []
    for y in range(height):
        row = array.array("H")
        for v in pixels[y * width:(y + 1) * width]:
            row.extend([v] * n)
        rows.extend([row] * n)
    if not root:
        out = array.array("H")
        for row in rows:
            out.extend(row)
        return out
    x0, y0, sw, sh, border = root
    out = array.array("H", [border]) * (sw * sh)
    for i, row in enumerate(rows):
        at = (y0 + i) * sw + x0
        out[at:at + len(row)] = row
    return out


def differences(a, b):
    return [i for i in range(min(len(a), len(b))) if a[i] != b[i]]


# ---------------------------------------------------------------- the X server

class Xvfb:
    def __init__(self, stack, workdir, screen="320x320x16"):
        if WINDOWS:
            # On a 16-bit screen SDL's windib driver is given a 5-5-5 window
            # by Wine, which shows another frame than the handheld's 5-6-5; on
            # a 24-bit one it keeps 5-6-5 and Wine widens it exactly. Wine
            # keeps one size of screen for all its programs, the last one it
            # saw: every case has the size of Wine's desktop (tools/cross-test).
            screen = WINE_SCREEN
        read_fd, write_fd = os.pipe()
        self.log = open(os.path.join(workdir, "xvfb.log"), "wb")
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", screen,
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdout=self.log, stderr=subprocess.STDOUT,
            preexec_fn=_die_with_parent)
        os.close(write_fd)
        stack.callback(self.stop)
        number = b""
        deadline = time.monotonic() + WAIT
        os.set_blocking(read_fd, False)
        while not number.endswith(b"\n"):
            check(self.proc.poll() is None, "Xvfb exited early (see %s)" % self.log.name)
            check(time.monotonic() < deadline, "Xvfb gave no display number")
            try:
                chunk = os.read(read_fd, 16)
            except BlockingIOError:
                chunk = None
            if chunk:
                number += chunk
            else:
                time.sleep(POLL)
        os.close(read_fd)
        self.display = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.display)
        # The program must use X, whatever the test runner set for unit tests;
        # a Windows program, a window of Wine's on the X server.
        self.env.pop("SDL_VIDEODRIVER", None)
        if WINDOWS:
            self.env["SDL_VIDEODRIVER"] = "windib"

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.log.close()

    def run(self, *args):
        done = subprocess.run(list(args), env=self.env, capture_output=True, text=True,
                              timeout=WAIT)
        return done.returncode, done.stdout

    def tool(self, *args):
        rc, out = self.run(*args)
        check(rc == 0, "%s failed with status %d" % (" ".join(args), rc))
        return out


def send_wm_delete(display, window):
    """Sends WM_DELETE_WINDOW as a window manager does (ICCCM 4.2.8.1)."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")

    class XClientMessageEvent(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                    ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                    ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class XEvent(ctypes.Union):
        _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]

    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(XEvent)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = x11.XOpenDisplay(display.encode())
    check(dpy, "can't open display %s" % display)
    try:
        event = XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window
        event.xclient.message_type = x11.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = x11.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        check(x11.XSendEvent(dpy, window, 0, 0, ctypes.byref(event)) != 0, "XSendEvent failed")
        x11.XFlush(dpy)
    finally:
        x11.XCloseDisplay(dpy)


# ---------------------------------------------------------------- the program

class Lectov:
    """One run of lectov in the X server, with its standard error in a file."""

    def __init__(self, stack, x, program, args, cwd, name="lectov", extra_env=None, user=None):
        self.x = x
        self.errpath = os.path.join(cwd, name + ".stderr")
        self.err = open(self.errpath, "wb")
        self.outpath = os.path.join(cwd, name + ".stdout")
        self.out = open(self.outpath, "wb")
        # The user's own settings and places never reach a test; an extra
        # entry of None takes the variable out (DISPLAY, say).
        run_env = dict(x.env, XDG_CONFIG_HOME=os.path.join(cwd, "config"),
                       XDG_STATE_HOME=os.path.join(cwd, "state"))
        run_env.update(extra_env or {})
        run_env = system_env(run_env)
        def start():
            _die_with_parent()
            if user is not None:
                os.setgid(user)
                os.setuid(user)
        self.proc = subprocess.Popen(built(program, *args), cwd=cwd, env=run_env,
                                     stdin=subprocess.DEVNULL, stdout=self.out,
                                     stderr=self.err, preexec_fn=start)
        self.window = None
        stack.callback(self.stop)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.err.close()
        self.out.close()

    def stdout(self):
        with open(self.outpath, "rb") as f:
            return program_text(f.read().decode("utf-8", "replace"))

    def stderr(self):
        with open(self.errpath, "rb") as f:
            return program_text(f.read().decode("utf-8", "replace"))

    def alive(self):
        if self.proc.poll() is not None:
            raise Failure("lectov exited with status %d; stderr:\n%s"
                          % (self.proc.returncode, self.stderr()))
        return True

    def find_window(self, title=r"\[\d+/\d+\]$", work=False):
        """The window once its title matches; with work, a title that the
        program reaches by working through a big book (wait_for_work)."""
        def probe():
            self.alive()
            rc, out = self.x.run("xdotool", "search", "--pid", str(self.proc.pid))
            ids = [int(w) for w in out.split()] if rc == 0 else []
            for w in ids:
                if re.search(title, self.title(w)):
                    return w
            return None
        what = "the lectov window titled %r" % title
        self.window = (wait_for_work(what, probe, self.proc.pid) if work
                       else wait_for(what, probe))
        self.x.tool("xdotool", "windowfocus", "--sync", str(self.window))
        return self.window

    def title(self, window=None):
        rc, out = self.x.run("xdotool", "getwindowname", str(window or self.window))
        return out.rstrip("\n") if rc == 0 else ""

    def wait_title(self, expected):
        def probe():
            self.alive()
            return self.title() == expected
        try:
            wait_for("the title %r" % expected, probe)
        except Failure as f:
            raise Failure("%s (the title is %r)" % (f, self.title()))

    def key(self, *keys):
        self.alive()
        self.x.tool("xdotool", "key", *keys)

    def ctrl_key(self, key, expected_title):
        # The viewer reads the modifier state when it handles the key, not the
        # state in the event, so Ctrl stays down until that key was handled.
        self.x.tool("xdotool", "keydown", "Control_L")
        try:
            self.key(key)
            self.wait_title(expected_title)
        finally:
            self.x.tool("xdotool", "keyup", "Control_L")

    def screen(self, root=False):
        """The window's pixels as xwd reads them; on the whole screen, the
        root window's, since SDL shows it in a window of its own."""
        which = ["-root"] if root else ["-id", str(self.window)]
        out = subprocess.run(["xwd", "-silent"] + which, env=self.x.env,
                             capture_output=True, timeout=WAIT)
        check(out.returncode == 0, "xwd failed")
        return out.stdout

    def wait_exit(self, status=0):
        try:
            self.proc.wait(WAIT)
        except subprocess.TimeoutExpired:
            raise Failure("lectov did not end; title %r" % self.title())
        check(self.proc.returncode == status,
              "lectov exited with status %d, expected %d; stderr:\n%s"
              % (self.proc.returncode, status, self.stderr()))


class Env:
    def __init__(self, opts, stack, case):
        self.opts = opts
        self.stack = stack
        self.work = tempfile.mkdtemp(prefix="lectov-e2e-%s-" % case)
        stack.callback(shutil.rmtree, self.work, True)
        self.artifacts = os.path.join(opts.artifacts or self.work, case)
        self._x = None
        self._golden = {}
        self.screen = "320x320x16"  # of the X server, set before its first use

    @property
    def x(self):
        if self._x is None:
            self._x = Xvfb(self.stack, self.work, self.screen)
        return self._x

    def book(self, name, content):
        path = os.path.join(self.work, name)
        with open(path, "wb") as f:
            f.write(content.encode("utf-8") if isinstance(content, str) else content)
        return path

    def lectov(self, *args, program=None, cwd=None, extra_env=None, user=None):
        return Lectov(self.stack, self.x, program or self.opts.lectov, args, cwd or self.work,
                      extra_env=extra_env, user=user)

    def render(self, book, page, colours=()):
        """The renderer's frame and the book's page count."""
        key = (book, page, tuple(colours))
        if key not in self._golden:
            frame = os.path.join(self.work, "golden-%d.bmp" % len(self._golden))
            done = subprocess.run(built(self.opts.render, *colours, "-page", str(page), book,
                                        frame),
                                  capture_output=True, text=True, timeout=WAIT)
            check(done.returncode == 0, "lectov_render failed: %s" % done.stderr)
            with open(frame, "rb") as f:
                data = f.read()
            self._golden[key] = (data, int(done.stdout))
        return self._golden[key]

    def pages(self, book):
        return self.render(book, 1)[1]

    def expect_screen(self, run, book, page, colours=(), scale=1, root=None, size=None):
        """Waits until the window shows exactly the renderer's frame of the page,
        each pixel a scale x scale block; with root (x, y, width, height, border),
        the whole screen shows it at (x, y) with the rest in the border colour;
        with size (width, height), the frame of a display of that size."""
        options = list(colours) + (["-size", "%dx%d" % size] if size else [])
        golden_bytes = self.render(book, page, options)[0]
        gw, gh, golden = read_bmp(golden_bytes)
        check((gw, gh) == (size or (WIDTH, HEIGHT)), "renderer frame is %dx%d" % (gw, gh))
        want = scaled(golden, gw, gh, scale, root)
        gw, gh = (root[2], root[3]) if root else (gw * scale, gh * scale)
        last = [None]
        unread = [None]

        def probe():
            run.alive()
            shot = run.screen(root=bool(root))
            try:
                w, h, pixels = read_xwd(shot)
            except Failure as f:
                # While SDL changes between the window and the whole screen,
                # xwd may read the screen in another depth; it settles.
                if not root:
                    raise
                unread[0] = f
                return False
            last[0] = (shot, w, h, pixels)
            unread[0] = None
            return (w, h) == (gw, gh) and pixels == want
        try:
            wait_for("page %d of %s on the screen" % (page, os.path.basename(book)), probe)
        except Failure as f:
            if unread[0] is not None:
                # xwd reads the screen as 24 bits when windows of more than
                # one visual show on it: the root beside the program's own,
                # as when the program is not on the whole screen.
                raise Failure("%s; the last screen: %s (title %r)"
                              % (f, unread[0], run.title()))
            if last[0] is None:
                raise
            shot, w, h, pixels = last[0]
            os.makedirs(self.artifacts, exist_ok=True)
            stem = os.path.join(self.artifacts, "page%d" % page)
            with open(stem + "-screen.xwd", "wb") as out:
                out.write(shot)
            with open(stem + "-expected.bmp", "wb") as out:
                out.write(golden_bytes)
            diff = differences(pixels, want)
            first = ", ".join("(%d,%d)" % (i % w, i // w) for i in diff[:5])
            raise Failure("%s: window %dx%d, %d pixels differ, first at %s; kept %s-*"
                          % (f, w, h, len(diff), first, stem))

    def screen_pixels(self, run):
        return read_xwd(run.screen())[2]


def paged_book(count):
    return "\f".join("Page %d of %d\n\nThis page is number %d." % (k, count, k)
                     for k in range(1, count + 1))


def share_read(text, page):
    """How far a book of pages ended by form feeds is read at the end of page,
    in whole percent, as the status line and the saved place say it."""
    data = text.encode("utf-8")
    ends = [i + 1 for i, c in enumerate(data) if c == 0x0C] + [len(data)]
    return ends[page - 1] * 100 // len(data)


# ---------------------------------------------------------------- cases

def case_paging(env):
    """Forward and back keys, clamping at both ends, keys that do not move."""
    book = os.path.join(env.opts.samples, "welcome.txt")
    n = env.pages(book)
    check(n >= 4, "welcome.txt has only %d pages" % n)
    run = env.lectov(book)
    run.find_window()
    title = lambda p: "welcome.txt [%d/%d]" % (p, n)
    run.wait_title(title(1))
    env.expect_screen(run, book, 1)
    steps = [  # key, page after it
        ("space", 2), ("Right", 3), ("Next", 4), ("BackSpace", 3), ("Left", 2),
        ("Prior", 1), ("BackSpace", 1), ("Left", 1), ("Prior", 1), ("space", 2),
        ("Up", 2), ("Down", 2), ("a", 2), ("Return", 2), ("F2", 2), ("Right", 3),
        ("End", n), ("space", n), ("Right", n), ("Next", n), ("Left", n - 1),
    ]
    for key, page in steps:
        run.key(key)
        # A key that keeps the page changes no title; the next one that moves
        # it proves, by the page it reaches, where the viewer stood.
        run.wait_title(title(page))
    env.expect_screen(run, book, n - 1)
    check("Book has %d pages\n" % n in run.stderr(), "no page count on stderr")
    run.key("Escape")
    run.wait_exit(0)


def case_golden_pages(env):
    """Every page of the sample book on the screen equals the renderer's frame."""
    book = os.path.join(env.opts.samples, "welcome.txt")
    n = env.pages(book)
    run = env.lectov(book)
    run.find_window()
    for page in range(1, n + 1):
        run.wait_title("welcome.txt [%d/%d]" % (page, n))
        env.expect_screen(run, book, page)
        run.key("Next")
    run.key("Escape")
    run.wait_exit(0)


def case_ctrl_steps(env):
    """Ctrl makes the forward and back keys move ten pages, clamped at both ends."""
    book = env.book("thirty.txt", paged_book(30))
    check(env.pages(book) == 30, "thirty.txt should have 30 pages")
    run = env.lectov(book)
    run.find_window()
    run.wait_title("thirty.txt [1/30]")
    steps = [("Next", 11), ("space", 21), ("Right", 30), ("BackSpace", 20), ("Left", 10),
             ("Prior", 1), ("space", 11)]
    for key, page in steps:
        run.ctrl_key(key, "thirty.txt [%d/30]" % page)
        if page == 21:
            env.expect_screen(run, book, 21)
    run.key("Right")  # Ctrl released: one page again
    run.wait_title("thirty.txt [12/30]")
    env.expect_screen(run, book, 12)
    run.key("Escape")
    run.wait_exit(0)


def case_home_end(env):
    """Home and End jump to the first and last page, with or without Ctrl."""
    book = env.book("thirty.txt", paged_book(30))
    run = env.lectov(book)
    run.find_window()
    run.wait_title("thirty.txt [1/30]")
    run.key("End")
    run.wait_title("thirty.txt [30/30]")
    env.expect_screen(run, book, 30)
    run.key("Home")
    run.wait_title("thirty.txt [1/30]")
    env.expect_screen(run, book, 1)
    run.ctrl_key("End", "thirty.txt [30/30]")
    run.key("Left")
    run.wait_title("thirty.txt [29/30]")
    run.ctrl_key("Home", "thirty.txt [1/30]")
    run.key("Escape")
    run.wait_exit(0)


def case_escape_next(env):
    """Escape leaves a book for the next one in the same window, then ends."""
    first = os.path.join(env.opts.samples, "welcome.txt")
    os.makedirs(os.path.join(env.work, "shelf"))
    second = env.book("shelf/short.txt", "A short book.\n")
    n = env.pages(first)
    run = env.lectov(first, second)
    window = run.find_window()
    run.wait_title("welcome.txt [1/%d]" % n)
    run.key("Next")
    run.wait_title("welcome.txt [2/%d]" % n)
    run.key("Escape")
    run.wait_title("short.txt [1/1]")  # the base name, not the path
    env.expect_screen(run, second, 1)
    rc, out = env.x.run("xdotool", "search", "--pid", str(run.proc.pid))
    check(str(window) in out.split(), "the second book is not in the same window")
    run.key("Escape")
    run.wait_exit(0)
    err = run.stderr()
    check(err.index("Book has %d pages" % n) < err.index("Book has 1 pages"),
          "page counts missing or out of order:\n" + err)


def case_close_window(env):
    """WM_DELETE_WINDOW ends the book shown; the next one opens in the same window."""
    first = env.book("one.txt", paged_book(3))
    second = env.book("two.txt", paged_book(2))
    run = env.lectov(first, second)
    window = run.find_window()
    run.wait_title("one.txt [1/3]")
    protocols = env.x.tool("xprop", "-id", str(window), "WM_PROTOCOLS")
    check("WM_DELETE_WINDOW" in protocols, "the window does not take WM_DELETE_WINDOW")
    run.key("Right")
    run.wait_title("one.txt [2/3]")
    send_wm_delete(env.x.display, window)
    run.wait_title("two.txt [1/2]")
    env.expect_screen(run, second, 1)
    run.key("Right")
    run.wait_title("two.txt [2/2]")
    send_wm_delete(env.x.display, window)
    run.wait_exit(0)


COLOUR_BOOK = "\u2588\u2588\u2588\u2588\u2588\u2588 ink\n"


def case_colours(env):
    """-fg and -bg hold for the books after them; bad values are reported."""
    a = env.book("a.txt", COLOUR_BOOK)
    b = env.book("b.txt", COLOUR_BOOK)
    cases = [  # arguments, then per book shown: title, paper, ink, renderer options
        (["a.txt", "-bg", "000080", "-fg", "FFFF00", "b.txt", "c.txt", "-fg", "ff8000",
          "a.txt"],
         [("a.txt", "ffffff", "000000", []),
          ("b.txt", "000080", "ffff00", ["-fg", "ffff00", "-bg", "000080"]),
          ("a.txt", "000080", "ff8000", ["-fg", "ff8000", "-bg", "000080"])],
         []),
        # A bad value is applied to nothing: the paper stays white, not red.
        (["-fg", "ff0000", "-bg", "xyz", "a.txt"],
         [("a.txt", "ffffff", "ff0000", [])], ['Invalid color "xyz"\n']),
        (["-bg", "zz", "-fg", "ff8000zz", "a.txt"],
         [("a.txt", "ffffff", "000000", [])],
         ['Invalid color "zz"\n', 'Invalid color "ff8000zz"\n']),
    ]
    for args, books, messages in cases:
        run = env.lectov(*args)
        run.find_window()
        for title, paper, ink, render_opts in books:
            run.wait_title(title + " [1/1]")
            if render_opts:
                env.expect_screen(run, os.path.join(env.work, title), 1, render_opts)

            def colours_shown():
                pixels = env.screen_pixels(run)
                corner = pixels[WIDTH * HEIGHT - 1]
                inked = sum(1 for v in pixels[:WIDTH * 16] if v == rgb565(ink))
                return corner == rgb565(paper) and inked >= 6 * 8
            wait_for("%s on %s paper for %s (arguments %s)" % (ink, paper, title, args),
                     colours_shown)
            run.key("Escape")
        run.wait_exit(0)
        err = run.stderr()
        for m in messages:
            check(m in err, "%r missing from stderr:\n%s" % (m, err))
        check(("Invalid color" in err) == bool(messages), "unexpected stderr:\n" + err)
        if "c.txt" in args:
            check("Couldn't mmap c.txt (" in err, "c.txt not reported:\n" + err)


def case_failing_books(env):
    """Books that fail are reported and skipped; the run still ends with 0."""
    env.book("empty.txt", b"")
    env.book("bom.txt", b"\xef\xbb\xbf")
    with open(os.path.join(env.work, "huge.txt"), "wb") as f:
        f.truncate(0x40000001)  # sparse: one byte over the 1 GiB bound
    good = env.book("good.txt", "Still here.\n")
    run = env.lectov("missing.txt", "empty.txt", "huge.txt", "bom.txt", "good.txt", "-fg")
    run.find_window()
    run.wait_title("good.txt [1/1]")
    env.expect_screen(run, good, 1)
    run.key("Escape")
    run.wait_exit(0)
    err = run.stderr()
    expected = [  # in this order
        "Couldn't mmap missing.txt (",
        "Memory model is too small to map this file",
        "Couldn't pageify text!\n",
        "Book has 1 pages\n",
        "Couldn't mmap -fg (",
    ]
    at = 0
    for m in expected:
        found = err.find(m, at)
        check(found >= 0, "%r missing or out of order in stderr:\n%s" % (m, err))
        at = found + len(m)
    empty = err[err.find("missing.txt"):err.find("Memory model")]
    check("Couldn't map into memory\n" in empty or "Couldn't pageify text!\n" in empty,
          "the empty book was not reported:\n" + err)


def case_no_arguments(env):
    """Without books the window shows the library of the current folder; Escape ends with 0."""
    empty = os.path.join(env.work, "empty")
    os.makedirs(empty)
    run = env.lectov(cwd=empty, extra_env={"XDG_STATE_HOME": os.path.join(env.work, "state")})
    run.find_window(LIBRARY)
    run.wait_title(shelf_title("empty", "../ [1/1]"))
    # An empty folder says so on the page, and how to reach the other list.
    expect_library(env, run, ["../", "", "No books here: .txt files and folders are", "listed.",
                              "", "Tab: the books read recently."], 0)
    run.key("Escape")
    run.wait_exit(0)
    err = run.stderr()
    check("Display is (45,24)\n" in err, "no grid size on stderr:\n" + err)
    check("Book has" not in err and "Usage" not in err, "stderr:\n" + err)


def case_font_missing(env):
    """A program without its font says so and ends with 1; with it, it runs."""
    tree = os.path.join(env.work, "tree")
    os.makedirs(os.path.join(tree, "bin"))
    program = os.path.join(tree, "bin", os.path.basename(env.opts.lectov))
    shutil.copy2(env.opts.lectov, program)
    cwd = os.path.join(tree, "a", "b")
    os.makedirs(cwd)
    run = env.lectov(os.path.join(env.opts.samples, "welcome.txt"), program=program, cwd=cwd)
    run.wait_exit(1)
    err = run.stderr()
    first = err.find("Couldn't find or open unifont.bin\n")
    second = err.find("Couldn't open charactron with default font\n")
    check(0 <= first < second, "font messages missing or out of order:\n" + err)
    check("Book has" not in err, "a book was opened without a font:\n" + err)
    # The same copy finds a font beside it, and one in the working directory.
    build_font = os.path.join(env.opts.build, env.opts.fontdir, "unifont.bin")
    for font in (os.path.join(tree, env.opts.fontdir, "unifont.bin"),
                 os.path.join(cwd, "unifont.bin")):
        os.makedirs(os.path.dirname(font), exist_ok=True)
        shutil.copy2(build_font, font)
        run = env.lectov("missing.txt", program=program, cwd=cwd)
        run.wait_exit(0)
        check("Display is (45,24)\n" in run.stderr(), "no start with %s:\n%s"
              % (font, run.stderr()))
        os.unlink(font)


def case_changed_on_disk(env):
    """A book cut short while shown is left for the next book, a Latin-1 one
    shown as the renderer decodes it; a font cut short ends the program with 1."""
    if EMULATOR and not WINDOWS:
        # qemu-user does not hand a bus fault on a cut-short book to the
        # program as the kernel does; the font's part still holds there.
        print("book part skipped under the emulator")
    else:
        changed_book_is_left(env)
    changed_font_ends(env)


def changed_book_is_left(env):
    first = env.book("cut.txt", paged_book(3))
    second = env.book("latin1.txt", "Am\xe9d\xe9e \xe9tait d\xe9j\xe0 l\xe0.\n".encode("latin-1"))
    run = env.lectov(first, second)
    run.find_window()
    run.wait_title("cut.txt [1/3]")
    os.truncate(first, 0)
    run.key("Next")
    run.wait_title("latin1.txt [1/1]")
    env.expect_screen(run, second, 1)
    run.key("Escape")
    run.wait_exit(0)
    err = run.stderr()
    check("Book %s changed while open; left\n" % first in err, "no message:\n" + err)
    check("Book is in ISO-8859-1, shown as UTF-8\n" in err, "not decoded:\n" + err)


def changed_font_ends(env):
    tree = os.path.join(env.work, "tree")
    os.makedirs(os.path.join(tree, "bin"))
    os.makedirs(os.path.join(tree, env.opts.fontdir), exist_ok=True)
    program = os.path.join(tree, "bin", os.path.basename(env.opts.lectov))
    shutil.copy2(env.opts.lectov, program)
    font = os.path.join(tree, env.opts.fontdir, "unifont.bin")
    shutil.copy2(os.path.join(env.opts.build, env.opts.fontdir, "unifont.bin"), font)
    run = env.lectov(env.book("again.txt", paged_book(3)), program=program)
    run.find_window()
    run.wait_title("again.txt [1/3]")
    os.truncate(font, 16384)  # the tables stay, the glyph sheet goes
    run.key("Next")
    run.wait_exit(1)
    check(run.stderr().endswith("Font unifont.bin changed while open; ending\n"),
          "no font message:\n" + run.stderr())


ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)


def rgba_pixels(path, size=None):
    """The picture at path as RGBA bytes, through ImageMagick."""
    args = ["convert", path] + (["-resize", "%dx%d!" % (size, size)] if size else [])
    return subprocess.run(args + ["-depth", "8", "rgba:-"], capture_output=True,
                          check=True).stdout


def check_icons(prefix, datadir):
    """Every size of the icon theme is a square RGBA PNG of the open book, clear at
    the corners and solid in the middle, and the scalable one draws the window icon."""
    theme = os.path.join(prefix, datadir, "icons", "hicolor")
    for size in ICON_SIZES:
        icon = os.path.join(theme, "%dx%d" % (size, size), "apps", "lectov.png")
        check(os.path.isfile(icon), "no icon at " + icon)
        with open(icon, "rb") as f:
            head = f.read(26)
        check(head[:8] == b"\x89PNG\r\n\x1a\n" and struct.unpack(">II", head[16:24]) == (size, size)
              and head[25] == 6, "%s is not a %d x %d RGBA PNG" % (icon, size, size))
        if shutil.which("convert"):
            alpha = subprocess.run(["convert", icon, "-format", "%%[fx:p{0,0}.a] %%[fx:p{%d,%d}.a]"
                                    % (size // 2, size // 2), "info:"],
                                   capture_output=True, text=True)
            check(alpha.stdout.split() == ["0", "1"],
                  "%s: alpha at a corner and the middle: %r" % (icon, alpha.stdout))
    svg = os.path.join(theme, "scalable", "apps", "lectov.svg")
    check(os.path.isfile(svg), "no scalable icon at " + svg)
    if not (shutil.which("rsvg-convert") and shutil.which("convert")):
        return
    # The shapes at 32 x 32 against the window icon's pixels: the same outline
    # but for its slopes, and the same colours but at the edges.
    drawn = os.path.join(os.path.dirname(prefix), "scalable-32.png")
    subprocess.run(["rsvg-convert", "--width", "32", "--height", "32", "--output", drawn, svg],
                   check=True)
    window = rgba_pixels(os.path.join(theme, "32x32", "apps", "lectov.png"))
    shapes = rgba_pixels(drawn)
    outline = sum((window[i + 3] >= 128) != (shapes[i + 3] >= 128) for i in range(0, 4096, 4))
    solid = [i for i in range(0, 4096, 4) if window[i + 3] >= 128 and shapes[i + 3] >= 128]
    apart = sum(abs(window[i + k] - shapes[i + k]) for i in solid for k in range(3))
    apart /= 3.0 * max(len(solid), 1)
    check(outline <= 32 and apart <= 16,
          "the scalable icon is not the window icon: %d pixels of the outline differ, "
          "colours by %.1f of 255 on average" % (outline, apart))


def desktop_command(entry, files):
    """The command line a menu runs for the entry's Exec key, opening files."""
    exec_line = re.search(r"^Exec=(.*)$", entry, re.M)
    check(exec_line, "no Exec line in the desktop entry")
    words = []
    for word in shlex.split(exec_line.group(1)):
        if word in ("%f", "%F", "%u", "%U"):
            words += files if word in ("%F", "%U") else files[:1]
        else:
            code = re.search(r"%[^%]", word.replace("%%", ""))
            check(not code, "the Exec line's %s is not expanded here" % (code and code.group()))
            words.append(word.replace("%%", "%"))
    return words


def case_install(env):
    """cmake --install puts a working program, its font, man page, desktop entry, icons,
    metainfo and licences in place; the desktop entry's command shows a book; the files
    it lists go again."""
    o = env.opts
    prefix = os.path.join(env.work, "prefix")
    done = subprocess.run([o.cmake, "--install", o.build, "--prefix", prefix],
                          capture_output=True, text=True, timeout=120)
    check(done.returncode == 0, "cmake --install failed:\n" + done.stdout + done.stderr)
    program = os.path.join(prefix, o.bindir, os.path.basename(o.lectov))
    font = os.path.join(prefix, o.fontdir, "unifont.bin")
    man = os.path.join(prefix, o.mandir, "man1", "lectov.1")
    check(os.access(program, os.X_OK), "no program at " + program)
    check(os.path.isfile(font) and os.path.getsize(font) == FONT_SIZE, "no font at " + font)
    check(os.path.isfile(man), "no man page at " + man)
    if shutil.which("groff"):
        lint = subprocess.run(["groff", "-man", "-ww", "-z", man], capture_output=True,
                              text=True)
        check(lint.returncode == 0 and not lint.stderr, "man page warnings:\n" + lint.stderr)
    # The metainfo is named after its component id, and so is the desktop
    # entry it launches.
    metainfo_dir = os.path.join(prefix, o.datadir, "metainfo")
    found = os.listdir(metainfo_dir) if os.path.isdir(metainfo_dir) else []
    check(len(found) == 1 and found[0].endswith(".metainfo.xml"),
          "not one metainfo file in %s: %s" % (metainfo_dir, found))
    metainfo = os.path.join(metainfo_dir, found[0])
    component = found[0][:-len(".metainfo.xml")]
    text = open(metainfo, encoding="utf-8").read()
    check("<id>%s</id>" % component in text, "the metainfo's id is not " + component)
    check('<launchable type="desktop-id">%s.desktop</launchable>' % component in text,
          "the metainfo launches no %s.desktop" % component)
    if shutil.which("appstreamcli"):
        lint = subprocess.run(["appstreamcli", "validate", "--pedantic", "--no-net", metainfo],
                              capture_output=True, text=True)
        issues = re.findall(r"^[EWIP]: .*$", lint.stdout, re.M)
        check(lint.returncode == 0 and not issues, "metainfo:\n" + lint.stdout + lint.stderr)
    # The screenshot is the sample page, published at the release's tag.
    shot = re.search(r"<image[^>]*>https://raw\.githubusercontent\.com/lectov/lectov/v([^/<]+)/([^<]+)</image>",
                     text)
    check(shot, "no screenshot of the sample page in the metainfo")
    check(re.search(r'<release version="%s"' % re.escape(shot.group(1)), text),
          "the screenshot is not at the newest release's tag: v" + shot.group(1))
    check(os.path.isfile(os.path.join(os.path.dirname(o.samples), shot.group(2))),
          "the screenshot %s is not in the repository" % shot.group(2))
    desktop = os.path.join(prefix, o.datadir, "applications", component + ".desktop")
    check(os.path.isfile(desktop), "no desktop entry at " + desktop)
    if shutil.which("desktop-file-validate"):
        lint = subprocess.run(["desktop-file-validate", desktop], capture_output=True, text=True)
        check(lint.returncode == 0 and not lint.stdout.strip(),
              "desktop entry:\n" + lint.stdout + lint.stderr)
    entry = open(desktop, encoding="utf-8").read()
    check(re.search(r"^Icon=lectov$", entry, re.M), "no Icon=lectov in the entry")
    check_icons(prefix, o.datadir)
    notice = os.path.join(os.path.dirname(font), "UNIFONT-NOTICE")
    check(os.path.isfile(notice) and "GNU Unifont" in open(notice).read(),
          "no Unifont notice beside the font")
    licence = os.path.join(prefix, o.datadir, "doc", "lectov", "LICENSE")
    check(os.path.isfile(licence) and
          "provided 'as-is'" in open(licence).read(), "no zlib licence at " + licence)
    elsewhere = os.path.join(env.work, "elsewhere", "deeper")
    os.makedirs(elsewhere)
    dummy = system_env(dict(os.environ, SDL_VIDEODRIVER="dummy",
                            XDG_CONFIG_HOME=os.path.join(env.work, "config"),
                            XDG_STATE_HOME=os.path.join(env.work, "state")))
    dummy.pop("LECTOV_WINE_EXEC", None)
    done = subprocess.run(built(program, "missing.txt"), cwd=elsewhere, env=dummy,
                          capture_output=True, text=True, timeout=WAIT)
    check(done.returncode == 0 and "Display is (45,24)\n" in program_text(done.stderr),
          "installed program: status %d, stderr:\n%s" % (done.returncode, done.stderr))
    # And a menu's start, the entry's command with a book, shows it in a window
    # with the installed font.
    book = shutil.copy2(os.path.join(o.samples, "welcome.txt"), elsewhere)
    command = desktop_command(entry, [book])
    path = os.pathsep.join([os.path.dirname(program), os.environ.get("PATH", "")])
    # Windows has no desktop entries: the installed lectov.exe, given the book.
    check(WINDOWS or shutil.which(command[0], path=path) == program,
          "the entry's %s is not the installed program" % command[0])
    run = env.lectov(*command[1:], program=program, cwd=elsewhere)
    run.find_window()
    n = env.pages(book)
    run.wait_title("welcome.txt [1/%d]" % n)
    env.expect_screen(run, book, 1)
    run.key("Right", "Right")
    run.wait_title("welcome.txt [3/%d]" % n)
    run.key("Escape")
    run.wait_exit(0)
    # Opened from the menu again, the book opens where it was left.
    run = env.lectov(*command[1:], program=program, cwd=elsewhere)
    run.find_window()
    run.wait_title("welcome.txt [3/%d]" % n)
    env.expect_screen(run, book, 3)
    run.key("Escape")
    run.wait_exit(0)
    # Uninstalling as the README says: every file the install wrote goes.
    with open(os.path.join(o.build, "install_manifest.txt")) as f:
        installed = f.read().split()
    check(installed and all(p.startswith(prefix) for p in installed),
          "install_manifest.txt is not this install's")
    subprocess.run(["xargs", "rm", "-f", "--"], input="\n".join(installed), text=True,
                   check=True)
    left = [os.path.join(d, n) for d, _, names in os.walk(prefix) for n in names]
    check(not left, "left after uninstalling: %s" % left)


def reading_book():
    """Thirty pages; "needle" on pages 5, 12 and (as NeedLE) 20, "wrapword" on 3."""
    marks = {3: " wrapword", 5: " needle", 12: " a needle here", 20: " NeedLE"}
    return "\f".join("Page %d of 30\n\nThis page is number %d.%s" % (k, k, marks.get(k, ""))
                     for k in range(1, 31))


def type_text(run, text):
    run.alive()
    run.x.tool("xdotool", "type", "--delay", "30", text)


def case_find(env):
    """/ finds text from the next page on, in either case, wrapping, marked until the next
    key; n again, N backwards; not found."""
    book = env.book("book.txt", reading_book())
    run = env.lectov(book)
    run.find_window()
    run.wait_title("book.txt [1/30]")
    run.key("slash")
    run.wait_title("Find: ")
    type_text(run, "neeX")
    run.wait_title("Find: neeX")
    # What is typed shows on the page too, in a window with a title bar, and
    # stays there while the prompt is open.
    expect_rows_over(env, run, book, 1, ["Find: neeX"])
    time.sleep(2.5)
    expect_rows_over(env, run, book, 1, ["Find: neeX"])
    run.key("BackSpace")  # deletes in the prompt, turns no page
    run.wait_title("Find: nee")
    expect_rows_over(env, run, book, 1, ["Find: nee"])
    type_text(run, "dle")
    run.wait_title("Find: needle")
    run.key("Return")
    run.wait_title("book.txt [5/30]")
    # Page 5 with its match marked: the renderer's find from page 1.
    env.expect_screen(run, book, 1, ("-find", "needle"))
    run.key("F2")  # any key ends the mark
    env.expect_screen(run, book, 5)
    for page in (12, 20, 5):  # NeedLE matches; the last one wraps to the start
        run.key("n")
        run.wait_title("book.txt [%d/30]" % page)
    for page in (20, 12):  # backwards: none before page 5, so from the end
        run.key("N")
        run.wait_title("book.txt [%d/30]" % page)
    env.expect_screen(run, book, 20, ("-find-back", "needle"))
    run.key("End")
    run.wait_title("book.txt [30/30]")
    run.key("slash")
    type_text(run, "WRAPWORD")
    run.key("Return")
    run.wait_title("book.txt [3/30]")
    run.key("slash")
    type_text(run, "absent")
    run.key("Return")
    run.wait_title("book.txt [3/30] not found: absent")
    env.expect_screen(run, book, 3)
    run.key("Right")  # the message lasts until the next key
    run.wait_title("book.txt [4/30]")
    run.key("n")
    run.wait_title("book.txt [4/30] not found: absent")
    run.key("slash")
    type_text(run, "abc")
    run.key("Escape")  # closes the prompt, not the book
    run.wait_title("book.txt [4/30]")
    run.key("Escape")
    run.wait_exit(0)


def case_go_to(env):
    """Digits open a prompt; Enter goes to that page, clamped to the book; digits and %
    go to that share of the book."""
    text = reading_book()
    book = env.book("book.txt", text)
    starts = [0] + [i + 1 for i, c in enumerate(text) if c == "\f"]
    half = max(k for k, start in enumerate(starts, 1) if start <= len(text) * 50 // 100)
    run = env.lectov(book)
    run.find_window()
    run.wait_title("book.txt [1/30]")
    for keys, shown, page in [(["1", "7"], "17", 17), (["9", "9", "9"], "999", 30),
                              (["0"], "0", 1), (["5", "0", "percent"], "50%", half),
                              (["1", "0", "0", "percent", "percent", "7"], "100%", 30),
                              (["2", "x", "5", "BackSpace", "3"], "23", 23)]:
        for k in keys:
            run.key(k)
        run.wait_title("Go to page: " + shown)
        run.key("Return")
        run.wait_title("book.txt [%d/30]" % page)
    env.expect_screen(run, book, 23)
    run.key("4")
    run.wait_title("Go to page: 4")
    run.key("Escape")
    run.wait_title("book.txt [23/30]")
    run.key("Escape")
    run.wait_exit(0)


def case_saved_place(env):
    """r returns to where the book was left in an earlier run; it still opens at page 1."""
    book = env.book("book.txt", reading_book())
    other = env.book("other.txt", paged_book(5))
    state = os.path.join(env.work, "state")
    xdg = {"XDG_STATE_HOME": state}
    run = env.lectov(book, other, extra_env=xdg)
    run.find_window()
    run.wait_title("book.txt [1/30]")
    run.key("r")  # nothing saved yet: the page stays
    run.key("Right")
    run.wait_title("book.txt [2/30]")
    run.ctrl_key("Next", "book.txt [12/30]")
    run.key("Escape")
    run.wait_title("other.txt [1/5]")
    run.key("End")
    run.wait_title("other.txt [5/5]")
    send_wm_delete(env.x.display, run.window)
    run.wait_exit(0)
    positions = os.path.join(state, "lectov", "positions")
    with open(positions) as f:
        lines = f.read().splitlines()
    places = [l for l in lines if l[:1].isdigit()]  # each with its settings after it
    check([l.split(" ", 1)[1] for l in places] == [saved_path(other), saved_path(book)],
          "positions file:\n" + "\n".join(lines))
    check(sorted(os.listdir(os.path.dirname(positions))) == ["positions", "positions.lock"],
          "a temporary file is left")

    run = env.lectov(book, other, extra_env=xdg)
    run.find_window()
    run.wait_title("book.txt [1/30]")
    run.key("r")
    run.wait_title("book.txt [12/30]")
    env.expect_screen(run, book, 12)
    run.key("Escape")
    run.wait_title("other.txt [1/5]")
    run.key("r")
    run.wait_title("other.txt [5/5]")
    run.key("Escape")
    run.wait_exit(0)
    check("Couldn't save" not in run.stderr(), "unexpected stderr:\n" + run.stderr())

    # A place that cannot be written is told once; the books are read all the same.
    blocked = env.book("blocked", "a file where the state directory should be")
    run = env.lectov(book, other, extra_env={"XDG_STATE_HOME": blocked})
    run.find_window()
    run.wait_title("book.txt [1/30]")
    run.key("Escape")
    run.wait_title("other.txt [1/5]")
    run.key("Escape")
    run.wait_exit(0)
    check(run.stderr().count("Couldn't save the place") == 1, "stderr:\n" + run.stderr())


def case_quit_during_save(env):
    """A second quit signal while the place is written ends the program, and
    leaves no temporary file behind: the place is saved whole first."""
    if EMULATOR or not env.opts.slow_fsync:
        # The library is preloaded into programs the host runs itself.
        print("skipped under the emulator")
        return
    book = env.book("book.txt", reading_book())
    state = os.path.join(env.work, "state")
    folder = os.path.join(state, "lectov")
    options = [o for o in os.environ.get("ASAN_OPTIONS", "").split(":") if o]
    slow = {"XDG_STATE_HOME": state, "LD_PRELOAD": env.opts.slow_fsync,
            "ASAN_OPTIONS": ":".join(options + ["verify_asan_link_order=0"])}
    run = env.lectov(book, extra_env=slow)
    run.find_window()
    run.wait_title("book.txt [1/30]")
    run.key("Next")
    run.wait_title("book.txt [2/30]")
    run.proc.send_signal(signal.SIGTERM)

    def temporary():
        names = os.listdir(folder) if os.path.isdir(folder) else []
        return [n for n in names if n.startswith("positions.") and n != "positions.lock"]
    wait_for("the temporary file", temporary)
    run.proc.send_signal(signal.SIGTERM)
    try:
        run.proc.wait(WAIT)
    except subprocess.TimeoutExpired:
        raise Failure("lectov did not end")
    check(run.proc.returncode in (-signal.SIGTERM, 128 + signal.SIGTERM),
          "status %d; stderr:\n%s" % (run.proc.returncode, run.stderr()))
    left = sorted(os.listdir(folder))
    check(left == ["positions", "positions.lock"], "left in the state folder: %s" % left)
    with open(os.path.join(folder, "positions")) as f:
        saved = f.read()
    check(re.fullmatch(r"[1-9]\d* %s\npercent %d\n" % (re.escape(saved_path(book)),
                                                        share_read(reading_book(), 2)), saved),
          "positions file:\n" + saved)


def case_kept_while_reading(env):
    """A page that has stayed 10 s is saved while reading; a kill -9 later
    leaves that place, and r finds it in the next run."""
    book = env.book("book.txt", reading_book())
    state = os.path.join(env.work, "state")
    positions = os.path.join(state, "lectov", "positions")
    xdg = {"XDG_STATE_HOME": state}
    page2 = reading_book().index("\f") + 1  # the text is ASCII: characters are bytes
    run = env.lectov(book, extra_env=xdg)
    run.find_window()
    run.wait_title("book.txt [1/30]")
    turned = time.monotonic()
    run.key("Next")
    run.wait_title("book.txt [2/30]")
    wait_for("the place saved", lambda: run.alive() and os.path.exists(positions), 10 + WAIT)
    waited = time.monotonic() - turned
    check(waited >= 10 - 0.05, "saved %.2f s after the turn" % waited)
    with open(positions) as f:
        saved = f.read()
    check(saved == "%d %s\npercent %d\n" % (page2, saved_path(book),
                                             share_read(reading_book(), 2)),
          "positions file:\n" + saved)
    run.key("Next")
    run.wait_title("book.txt [3/30]")
    run.proc.kill()
    run.proc.wait(WAIT)
    with open(positions) as f:
        check(f.read() == saved, "the place changed")

    run = env.lectov(book, extra_env=xdg)
    run.find_window()
    run.wait_title("book.txt [1/30]")
    run.key("r")
    run.wait_title("book.txt [2/30]")
    run.key("Escape")
    run.wait_exit(0)


def hard_wrapped(paragraphs):
    """Paragraphs of made-up words wrapped at 70 columns, a blank line between."""
    text, seed = [], 7
    for p in range(paragraphs):
        line, lines = "", []
        for _ in range(60 + p % 40):
            seed = (seed * 1103515245 + 12345) % 2**32
            word = chr(ord("a") + (seed >> 8) % 26) * (2 + (seed >> 16) % 9)
            if line and len(line) + 1 + len(word) > 70:
                lines.append(line)
                line = ""
            line = word if not line else line + " " + word
        text.append("\n".join(lines + [line]) + "\n\n")
    return "".join(text)


def case_reflow(env):
    """w reflows the book shown, keeping the place, and w again returns to
    the very page; the choice comes back when the book is opened again."""
    book = env.book("wrapped.txt", hard_wrapped(30))
    designed, reflowed = env.pages(book), env.render(book, 1, ("-reflow",))[1]
    check(reflowed < designed, "reflow made %d pages of %d" % (reflowed, designed))
    run = env.lectov(book)
    run.find_window()
    run.wait_title("wrapped.txt [1/%d]" % designed)
    run.key("Next", "Next")
    run.wait_title("wrapped.txt [3/%d]" % designed)
    run.key("w")
    shown = wait_for("the reflowed caption", lambda: run.alive() and re.fullmatch(
        r"wrapped\.txt \[(\d+)/%d\]" % reflowed, run.title()))
    page = int(shown.group(1))
    check(page in (2, 3), "the reflowed page is %d" % page)
    env.expect_screen(run, book, page, ("-reflow",))
    run.key("w")
    run.wait_title("wrapped.txt [3/%d]" % designed)
    env.expect_screen(run, book, 3)
    run.key("w")
    run.wait_title("wrapped.txt [%d/%d]" % (page, reflowed))
    run.key("Escape")
    run.wait_exit(0)

    run = env.lectov(book)
    run.find_window()
    run.wait_title("wrapped.txt [1/%d]" % reflowed)
    env.expect_screen(run, book, 1, ("-reflow",))
    run.key("r")
    run.wait_title("wrapped.txt [%d/%d]" % (page, reflowed))
    run.key("Escape")
    run.wait_exit(0)


def grid_rows_of(screen_rows):
    """The rows of the grid that screen rows show (the canvas is 3/2 of the
    window, in rows of 16 pixels)."""
    return {(y * 3 // 2 + d) // 16 for y in screen_rows for d in (0, 1)}


def case_help(env):
    """? and F1 show the help; any key returns to the same page; help too long
    for one page turns its pages with the keys that turn a book's; a book
    read from the library says Escape goes back there."""
    book = env.book("book.txt", reading_book())
    run = env.lectov(book)
    run.find_window()
    run.wait_title("book.txt [1/30]")
    run.key("Right")
    run.wait_title("book.txt [2/30]")
    env.expect_screen(run, book, 2)
    page = env.screen_pixels(run)
    helped = None
    for key, back in [("F1", "Home"), ("question", "Escape")]:
        run.key(key)
        run.wait_title("book.txt [help 1/2]")
        helped = wait_for("the help page", lambda: env.screen_pixels(run) != page and
                          env.screen_pixels(run))
        ink = sum(1 for v in helped if v != rgb565("ffffff"))
        check(ink > 3000, "the help page holds only %d inked pixels" % ink)
        run.key(back)
        run.wait_title("book.txt [2/30]")
        env.expect_screen(run, book, 2)
    run.key("F1", "space")
    run.wait_title("book.txt [help 2/2]")
    helped_on = wait_for("the help's second page", lambda: env.screen_pixels(run) != helped and
                         env.screen_pixels(run) != page and env.screen_pixels(run))
    run.key("Escape")
    run.wait_title("book.txt [2/30]")
    run.key("Escape")
    run.wait_exit(0)

    # From the library, the same pages but for Escape's row.
    shelf(env, "shelf", books=[("book.txt", reading_book())])
    run = env.lectov(os.path.join(env.work, "shelf"),
                     extra_env={"XDG_STATE_HOME": os.path.join(env.work, "state")})
    run.find_window(LIBRARY)
    run.key("Return")
    run.wait_title("book.txt [1/30]")
    run.key("F1")
    run.wait_title("book.txt [help 1/2]")
    shown = wait_for("the help page", lambda: env.screen_pixels(run) != page and
                     env.screen_pixels(run))
    run.key("space")
    run.wait_title("book.txt [help 2/2]")
    shown_on = wait_for("the help's second page", lambda: env.screen_pixels(run) != shown and
                        env.screen_pixels(run))
    differ = [(k, y) for k, (a, b) in enumerate([(shown, helped), (shown_on, helped_on)])
              for y in range(HEIGHT) if a[y * WIDTH:(y + 1) * WIDTH] != b[y * WIDTH:(y + 1) * WIDTH]]
    check(differ and len({k for k, _ in differ}) == 1 and
          len(grid_rows_of([y for _, y in differ])) <= 2,
          "the help differs in (page, screen row) %s, not in one row's" % differ[:20])
    run.key("Escape")
    run.wait_title("book.txt [1/30]")
    run.key("Escape")
    run.wait_title(shelf_title("shelf", "book.txt [2/2]"))
    run.key("Escape")
    run.wait_exit(0)

    # More bindings than a page holds: pages, turned on and back.
    config = os.path.join(env.work, "settings")
    os.makedirs(os.path.join(config, "lectov"))
    with open(os.path.join(config, "lectov", "lectov.conf"), "w") as f:
        f.write("bind x next-page\nbind j next-page\n")
    run = env.lectov(book, extra_env={"XDG_CONFIG_HOME": config})
    run.find_window()
    run.wait_title("book.txt [1/30]")
    before = env.screen_pixels(run)
    for key, title in [("F1", "book.txt [help 1/2]"), ("space", "book.txt [help 2/2]"),
                       ("BackSpace", "book.txt [help 1/2]"), ("x", "book.txt [help 2/2]")]:
        run.key(key)
        run.wait_title(title)
        # Each page another than the one before it.
        before = wait_for("the help's page", lambda: env.screen_pixels(run) != before and
                          env.screen_pixels(run))
    run.key("Right")  # on from the last page: back to the book
    run.wait_title("book.txt [1/30]")
    env.expect_screen(run, book, 1)
    run.key("F1")
    run.wait_title("book.txt [help 1/2]")
    run.key("Home")  # any other key returns
    run.wait_title("book.txt [1/30]")
    run.key("Escape")
    run.wait_exit(0)


def click(run, x, y, button, ctrl=False):
    run.alive()
    if ctrl:
        run.x.tool("xdotool", "keydown", "Control_L")
    try:
        run.x.tool("xdotool", "mousemove", "--window", str(run.window), str(x), str(y),
                   "click", str(button))
    finally:
        if ctrl:
            run.x.tool("xdotool", "keyup", "Control_L")


def case_pointer(env):
    """A press in the right two thirds turns forward, in the left third back; the wheel turns."""
    book = env.book("book.txt", reading_book())
    run = env.lectov(book)
    run.find_window()
    run.wait_title("book.txt [1/30]")
    steps = [  # x, button, ctrl, page after it
        (200, 1, False, 2), (100, 1, False, 3), (20, 1, False, 2), (120, 5, False, 3),
        (120, 5, False, 4), (120, 4, False, 3), (200, 1, True, 13), (10, 1, True, 3),
        (120, 5, True, 13), (120, 4, True, 3), (10, 1, False, 2), (10, 1, False, 1),
        (10, 1, False, 1), (120, 4, False, 1), (150, 2, False, 1), (150, 3, False, 1),
        (230, 1, False, 2),
    ]
    for x, button, ctrl, page in steps:
        click(run, x, 130, button, ctrl)
        run.wait_title("book.txt [%d/30]" % page)
        if ctrl:
            env.expect_screen(run, book, page)
    run.key("Escape")
    run.wait_exit(0)


def case_quit_signal(env):
    """SIGTERM, SIGINT and SIGHUP end the whole run, with the book's place saved."""
    books = [env.book("%s.txt" % n, paged_book(3)) for n in ("a", "b", "c")]
    xdg = {"XDG_STATE_HOME": os.path.join(env.work, "state")}
    numbers = (signal.SIGTERM, signal.SIGINT, signal.SIGHUP)
    if WINDOWS:
        # Wine gives a program SIGINT as the console's Ctrl-C; Windows has no
        # SIGTERM or SIGHUP (its close and logoff events), and Wine ends the
        # program at once on them.
        print("SIGTERM and SIGHUP skipped: Windows has no such signals")
        numbers = (signal.SIGINT,)
    for number in numbers:
        run = env.lectov(*books, extra_env=xdg)
        run.find_window()
        run.wait_title("a.txt [1/3]")
        run.key("Right")
        run.wait_title("a.txt [2/3]")
        run.proc.send_signal(number)
        run.wait_exit(128 + number)
        check(run.stderr().count("Book has") == 1, "a second book was opened:\n" + run.stderr())
    run = env.lectov(books[0], extra_env=xdg)
    run.find_window()
    run.key("r")
    run.wait_title("a.txt [2/3]")
    run.key("Escape")
    run.wait_exit(0)


def case_paginating(env):
    """While a book is paginated the caption says how far; Escape, closing or a signal leave it."""
    big = os.path.join(env.work, "big.txt")
    with open(big, "wb") as f:
        # 1 GiB of holes, slow to paginate and free to make, with a page
        # ended in every MiB.
        for mib in range(1024):
            f.seek(mib << 20)
            f.write(b"x\f")
        f.truncate(0x40000000)
    small = env.book("small.txt", "A small book.\n")
    progress = r"^big\.txt \[paginating \d+%\]$"

    run = env.lectov(big, small)
    run.find_window(progress)
    first = run.title()
    # Before its first page the program reads the whole book for its
    # encoding, a long time under an emulator, with the caption at 0%.
    wait_for_work("the progress to move on", lambda: run.alive() and run.title() != first
                  and re.match(progress, run.title()), run.proc.pid)
    run.key("Escape")
    run.wait_title("small.txt [1/1]")
    env.expect_screen(run, small, 1)
    run.key("Escape")
    run.wait_exit(0)
    check(run.stderr().count("Book has") == 1 and "pageify" not in run.stderr(),
          "stderr:\n" + run.stderr())

    run = env.lectov(big, small)
    window = run.find_window(progress)
    send_wm_delete(env.x.display, window)
    run.wait_title("small.txt [1/1]")
    run.key("Escape")
    run.wait_exit(0)

    run = env.lectov(big, small)
    run.find_window(progress)
    run.proc.send_signal(signal.SIGINT)
    run.wait_exit(128 + signal.SIGINT)
    check("Book has" not in run.stderr(), "a book was shown:\n" + run.stderr())


def case_converting(env):
    """While a book in another encoding is converted the caption says so; Escape, closing or a
    signal leave it at once."""
    big = os.path.join(env.work, "big-iso2022.txt")
    with open(big, "wb") as f:
        # A 7-bit book named by its escapes and converted by iconv, slow to
        # convert: its text, then holes to nearly 1 GiB.
        f.write(("\u543e\u8f29\u306f\u732b\u3067\u3042\u308b\u3002\n" * 400).encode("iso2022_jp"))
        f.truncate(0x40000000 - 0x100000)
    small = env.book("small.txt", "A small book.\n")
    converting = r"^big-iso2022\.txt \[converting \d+%\]$"
    places = {"TMPDIR": env.work}

    # Before converting, the program reads the whole book for its encoding.
    run = env.lectov(big, small, extra_env=places)
    run.find_window(converting, work=True)
    run.key("Escape")
    run.wait_title("small.txt [1/1]")
    run.key("Escape")
    run.wait_exit(0)
    check(run.stderr().count("Book has") == 1 and "Book is in" not in run.stderr(),
          "stderr:\n" + run.stderr())

    run = env.lectov(big, small, extra_env=places)
    window = run.find_window(converting, work=True)
    send_wm_delete(env.x.display, window)
    run.wait_title("small.txt [1/1]")
    run.key("Escape")
    run.wait_exit(0)

    run = env.lectov(big, small, extra_env=places)
    run.find_window(converting, work=True)
    run.proc.send_signal(signal.SIGINT)
    run.wait_exit(128 + signal.SIGINT)
    check("Book is in" not in run.stderr() and "Book has" not in run.stderr(),
          "a book was shown:\n" + run.stderr())


def case_command_line(env):
    """--help and --version print and exit without a display; ./--help is a book."""
    bare = {"DISPLAY": None, "SDL_VIDEODRIVER": None}
    version = "unknown"
    with open(os.path.join(env.opts.build, "CMakeCache.txt")) as f:
        for line in f:
            if line.startswith("CMAKE_PROJECT_VERSION:"):
                version = line.split("=", 1)[1].strip()
    for args, expect in [(["--help"], "Usage: lectov [-fg RRGGBB] [-bg RRGGBB] [OPTION]... book...\n"),
                         (["-h"], "Usage: lectov [-fg RRGGBB] [-bg RRGGBB] [OPTION]... book...\n"),
                         (["-V"], "lectov %s\n" % version),
                         (["a.txt", "--help"], "Usage: lectov"),
                         (["--version"], "lectov %s\n" % version),
                         (["-fg", "ffffff", "--version", "a.txt"], "lectov %s\n" % version)]:
        run = env.lectov(*args, extra_env=bare)
        run.wait_exit(0)
        out = run.stdout()
        check(out.startswith(expect) and not run.stderr(),
              "%s: stdout:\n%s\nstderr:\n%s" % (args, out, run.stderr()))
        if args == ["--help"]:
            for word in ("-fg", "-bg", "--version", "Page Down", "Home", "Escape", "F1",
                         "Ctrl", "Pointer", "wheel", "./--help"):
                check(word in out, "%r missing from the usage:\n%s" % (word, out))
    env.book("--help", "A book of that name.\n")
    run = env.lectov("./--help")
    run.find_window()
    run.wait_title("--help [1/1]")
    run.key("Escape")
    run.wait_exit(0)
    # What the command line gets wrong is told, with what to do instead; an
    # unknown option is no book, and "--" ends the options.
    env.book("-notes.txt", "Notes.\n")
    welcome = os.path.join(env.opts.samples, "welcome.txt")
    for args, told, title in [
            (["--scale", "2", welcome], ["Unknown option --scale; lectov -h lists them\n"],
             "welcome.txt [1/"),
            ([welcome, "-bg", "000000"], ["-bg 000000 after the last book: no book follows it\n"],
             "welcome.txt [1/"),
            (["-scale", "9", "-size", "10x10", welcome],
             ["Invalid scale \"9\"\n-scale takes a whole number from 1 to 8\n",
              "Invalid size \"10x10\"\n-size takes WxH in pixels, from 11x11 to 8192x4096\n"],
             "welcome.txt [1/"),
            (["-fg", "#ff0000", "-encoding", "NOSUCH-ENC", "--", "-notes.txt"],
             ["Invalid color \"#ff0000\"\n-fg takes the six digits without the '#': -fg ff0000\n",
              "Invalid encoding \"NOSUCH-ENC\"\n-encoding takes a name the system's converter "
              "knows (GBK, UTF-16LE, ...), not \"NOSUCH-ENC\"\n"], "-notes.txt [1/1]")]:
        run = env.lectov(*args)
        run.find_window()
        wait_for("the title %r" % title, lambda: run.alive() and run.title().startswith(title))
        run.key("Escape")
        run.wait_exit(0)
        for line in told:
            check(line in run.stderr(), "%s: %r not told:\n%s" % (args, line, run.stderr()))
        # The value meant for a misspelt option is not opened as a book.
        check("Couldn't mmap" not in run.stderr(), "%s:\n%s" % (args, run.stderr()))
    # A name's bytes that are not UTF-8 are shown as U+FFFD; a backslash is kept.
    if WINDOWS:
        print("a name of bytes that are not UTF-8, with a backslash, skipped: Windows names"
              " are UTF-16 and hold no backslash")
        return
    env.book(b"bad\xff\\name.txt".decode("utf-8", "surrogateescape"), "Bad name.\n")
    run = env.lectov(b"bad\xff\\name.txt".decode("utf-8", "surrogateescape"))
    run.find_window()
    run.wait_title("bad\ufffd\\name.txt [1/1]")
    run.key("Escape")
    run.wait_exit(0)

# ---------------------------------------------------------------- the library

LIBRARY = r"^(Library|Recent): "


def shelf_title(folder, entry):
    """The caption of a folder's list: the folder's own name, a dash, the entry."""
    return "Library: %s \u2014 %s" % (folder, entry)


def shelf(env, name, books=(), folders=(), others=()):
    """A folder of books (name, text), subfolders and other files under the work folder."""
    top = os.path.join(env.work, name)
    os.makedirs(top, exist_ok=True)
    for folder in folders:
        os.makedirs(os.path.join(top, folder), exist_ok=True)
    for book, text in books:
        env.book(os.path.join(name, book), text)
    for other in others:
        env.book(os.path.join(name, other), "not a book")
    return top


def expect_library(env, run, lines, selected, ink="000000", paper="ffffff"):
    """Waits until the window shows the names one a row as the renderer lays
    them out one a line, the selected row as it lays them out with ink and
    paper swapped. Screen rows that the 2/3 smoothing mixes from two rows of
    the grid are passed over."""
    names = env.book("library-rows-%d.txt" % len(env._golden), "\n".join(lines) + "\n")
    plain = read_bmp(env.render(names, 1, ["-fg", ink, "-bg", paper])[0])[2]
    inverted = read_bmp(env.render(names, 1, ["-fg", paper, "-bg", ink])[0])[2]
    want = {}
    for y in range(HEIGHT):
        rows = {(y * 3 // 2) // 16, (y * 3 // 2 + 1) // 16}
        if selected not in rows:
            want[y] = plain
        elif rows == {selected}:
            want[y] = inverted
    last = [None]

    def probe():
        run.alive()
        pixels = env.screen_pixels(run)
        last[0] = pixels
        return all(pixels[y * WIDTH:(y + 1) * WIDTH] == frame[y * WIDTH:(y + 1) * WIDTH]
                   for y, frame in want.items())
    try:
        wait_for("the library rows %r, row %d selected" % (lines[:3], selected), probe)
    except Failure as f:
        bad = [y for y, frame in want.items()
               if last[0][y * WIDTH:(y + 1) * WIDTH] != frame[y * WIDTH:(y + 1) * WIDTH]]
        raise Failure("%s: screen rows %s differ" % (f, bad[:10]))


def case_library_lists(env):
    """A folder named is listed: ../, folders, books, each in natural order; the keys move."""
    top = shelf(env, "shelf", books=[("Ch 10.txt", "ten"), ("ch 9.txt", "nine"),
                                     ("b.TXT", "bee"), (".hidden.txt", "no"),
                                     ("sub/c.txt", "sea")],
                folders=["sub", ".secret", "Sub 2"], others=["notes.md", "x.txt.bak"])
    state = {"XDG_STATE_HOME": os.path.join(env.work, "state")}
    run = env.lectov(top, extra_env=state)
    run.find_window(LIBRARY)
    rows = ["../", "sub/", "Sub 2/", "b.TXT", "ch 9.txt", "Ch 10.txt"]
    run.wait_title(shelf_title("shelf", "b.TXT [4/6]"))  # the folder's first book
    expect_library(env, run, rows, 3)
    steps = [  # key, title after it
        ("Up", "Sub 2/ [3/6]"), ("Up", "sub/ [2/6]"), ("End", "Ch 10.txt [6/6]"),
        ("Down", "Ch 10.txt [6/6]"), ("Home", "../ [1/6]"), ("Up", "../ [1/6]"),
        ("Next", "Ch 10.txt [6/6]"), ("Prior", "../ [1/6]"), ("Down", "sub/ [2/6]"),
    ]
    for key, title in steps:
        run.key(key)
        run.wait_title(shelf_title("shelf", title))
    expect_library(env, run, rows, 1)
    for key in ("Right", "Return"):
        run.key(key)  # into sub/, at its first book
        run.wait_title(shelf_title("sub", "c.txt [2/2]"))
        expect_library(env, run, ["../", "c.txt"], 1)
        run.key("Left" if key == "Right" else "BackSpace")
        run.wait_title(shelf_title("shelf", "sub/ [2/6]"))  # the folder just left selected
    run.key("Down", "Down")
    run.wait_title(shelf_title("shelf", "b.TXT [4/6]"))
    run.key("Return")  # back up through ../ as well
    run.wait_title("b.TXT [1/1]")
    run.key("Escape")
    run.wait_title(shelf_title("shelf", "b.TXT [4/6]"))
    run.key("Home", "Return")
    run.wait_title(shelf_title(os.path.basename(env.work),
                               "shelf/ [%d/%d]" % library_place(env.work, "shelf")))
    run.key("Escape")
    run.wait_exit(0)
    check("Book has" in run.stderr(), "stderr:\n" + run.stderr())


def library_place(folder, name):
    """Where name/ stands in the library's list of folder, and how many entries it has."""
    entries = [e for e in os.listdir(folder) if not e.startswith(".")]
    folders = sorted(e for e in entries if os.path.isdir(os.path.join(folder, e)))
    books = [e for e in entries if os.path.isfile(os.path.join(folder, e))
             and e.lower().endswith(".txt")]
    check(all(re.fullmatch(r"[a-z-]+", e) for e in folders), "folders: %s" % folders)
    return 2 + folders.index(name), 1 + len(folders) + len(books)


def case_library_typing(env):
    """Letters select the next entry starting with them; Tab shows the recent books."""
    top = shelf(env, "shelf", books=[("Apple.txt", "a"), ("apricot.txt", "a"),
                                     ("banana.txt", "b"), ("Berry.txt", "b")],
                folders=["alpha"])
    run = env.lectov(top, extra_env={"XDG_STATE_HOME": os.path.join(env.work, "state")})
    run.find_window(LIBRARY)
    run.wait_title(shelf_title("shelf", "Apple.txt [3/6]"))
    for text, title in [("a", "apricot.txt [4/6]"), ("a", "alpha/ [2/6]"),
                        ("B", "banana.txt [5/6]")]:
        time.sleep(1.1)  # a pause ends the prefix typed before
        type_text(run, text)
        run.wait_title(shelf_title("shelf", title))
    time.sleep(1.1)
    type_text(run, "apr")
    run.wait_title(shelf_title("shelf", "apricot.txt [4/6]"))
    time.sleep(1.1)
    type_text(run, "bb")  # one letter again steps on
    run.wait_title(shelf_title("shelf", "Berry.txt [6/6]"))
    run.key("Tab")
    run.wait_title("Recent: [0/0]")
    expect_library(env, run, ["No books read yet: a book you read is listed",
                              "here, the last read first.", "", "Tab: the folder."], -1)
    run.key("Tab")
    run.wait_title(shelf_title("shelf", "Berry.txt [6/6]"))
    send_wm_delete(env.x.display, run.window)
    run.wait_exit(0)


def case_library_reading(env):
    """A book opens at its saved place, Escape comes back to it selected; without
    arguments the folder of the book read last; books named keep the designed flow."""
    top = shelf(env, "shelf", books=[("thirty.txt", paged_book(30)),
                                     ("other.txt", paged_book(5))])
    thirty = os.path.join(top, "thirty.txt")
    state = {"XDG_STATE_HOME": os.path.join(env.work, "state")}
    run = env.lectov(top, extra_env=state)
    run.find_window(LIBRARY)
    run.wait_title(shelf_title("shelf", "other.txt [2/3]"))
    run.key("End", "Return")
    run.wait_title("thirty.txt [1/30]")  # no place saved yet
    env.expect_screen(run, thirty, 1)
    run.key("Next", "Next", "Next")
    run.wait_title("thirty.txt [4/30]")
    run.key("Escape")
    run.wait_title(shelf_title("shelf", "thirty.txt [3/3]"))
    expect_library(env, run, ["../", "other.txt", "thirty.txt"], 2)
    run.key("Return")
    run.wait_title("thirty.txt [4/30]")
    env.expect_screen(run, thirty, 4)
    run.key("Next")
    send_wm_delete(env.x.display, run.window)  # leaves the book, as Escape does
    run.wait_title(shelf_title("shelf", "thirty.txt [3/3]"))
    run.key("Tab")
    recent = "Recent: thirty.txt %d%% [1/1]" % share_read(paged_book(30), 5)
    run.wait_title(recent)
    run.key("Return")
    run.wait_title("thirty.txt [5/30]")
    run.key("Escape")
    run.wait_title(recent)
    run.key("Escape")
    run.wait_exit(0)

    # No argument: the folder of the book read last, the book selected.
    elsewhere = os.path.join(env.work, "elsewhere")
    os.makedirs(elsewhere)
    run = env.lectov(cwd=elsewhere, extra_env=state)
    run.find_window(LIBRARY)
    run.wait_title(shelf_title("shelf", "thirty.txt [3/3]"))
    send_wm_delete(env.x.display, run.window)
    run.wait_exit(0)
    check("Usage" not in run.stderr(), "a usage line:\n" + run.stderr())
    # Nothing read yet: the current folder, in the colours asked for.
    run = env.lectov("-fg", "ffff00", "-bg", "000080", cwd=top,
                     extra_env={"XDG_STATE_HOME": os.path.join(env.work, "fresh")})
    run.find_window(LIBRARY)
    run.wait_title(shelf_title("shelf", "other.txt [2/3]"))
    expect_library(env, run, ["../", "other.txt", "thirty.txt"], 1, "ffff00", "000080")
    run.key("Escape")
    run.wait_exit(0)
    # Books named: each in turn from page 1, as always; a folder among them is
    # a library that Escape leaves for the next.
    run = env.lectov(thirty, top, os.path.join(top, "other.txt"), extra_env=state)
    run.find_window()
    run.wait_title("thirty.txt [1/30]")
    run.key("Escape")
    run.wait_title(shelf_title("shelf", "other.txt [2/3]"))
    run.key("Escape")
    run.wait_title("other.txt [1/5]")
    run.key("Escape")
    run.wait_exit(0)


def case_library_pointer(env):
    """A tap on a row opens it; the wheel moves; a tap below the list does nothing."""
    top = shelf(env, "shelf", books=[("a.txt", paged_book(2)), ("b.txt", "bee")],
                folders=["sub"])
    run = env.lectov(top, extra_env={"XDG_STATE_HOME": os.path.join(env.work, "state")})
    run.find_window(LIBRARY)
    run.wait_title(shelf_title("shelf", "a.txt [3/4]"))

    def row_y(row):  # the middle of a row of the grid, on the screen
        return (row * 16 + 8) * 2 // 3
    click(run, 120, row_y(3), 4)
    run.wait_title(shelf_title("shelf", "sub/ [2/4]"))
    click(run, 120, row_y(3), 5)
    click(run, 120, row_y(3), 4)
    click(run, 120, row_y(3), 5)
    run.wait_title(shelf_title("shelf", "a.txt [3/4]"))
    click(run, 120, row_y(10), 1)  # below the last entry
    click(run, 120, row_y(1), 1)  # sub/
    run.wait_title(shelf_title("sub", "../ [1/1]"))
    click(run, 20, row_y(0), 1)  # ../
    run.wait_title(shelf_title("shelf", "sub/ [2/4]"))
    click(run, 200, row_y(3), 1)
    run.wait_title("b.txt [1/1]")
    run.key("Escape")
    run.wait_title(shelf_title("shelf", "b.txt [4/4]"))
    run.key("question")
    run.wait_title("Library [help 1/2]")
    run.key("Escape")  # any key returns
    run.wait_title(shelf_title("shelf", "b.txt [4/4]"))
    run.key("F1")
    run.wait_title("Library [help 1/2]")
    click(run, 200, 100, 1)  # the next page, as in a book
    run.wait_title("Library [help 2/2]")
    click(run, 120, 100, 1)  # on from the last page: back
    run.wait_title(shelf_title("shelf", "b.txt [4/4]"))
    run.key("Escape")
    run.wait_exit(0)


def case_library_bad_folders(env):
    """Unreadable folders, folders gone while shown, names that are not UTF-8 and
    100,000 entries are told in the caption and never end the program."""
    top = shelf(env, "shelf", books=[("a.txt", "a"), ("inner/b.txt", "b")],
                folders=["inner", "gone", "locked"])
    if EMULATOR and os.geteuid() == 0:
        # Root reads every folder, and the emulator's sysroot is root's own,
        # so the program cannot be run as another user there.
        print("unreadable folders skipped under the emulator as root")
        os.rmdir(os.path.join(top, "locked"))
        library_gone_folders(env, top, os.path.join(env.work, "state"), None, 4)
    else:
        library_unreadable(env, top)
    library_odd_and_large(env)


def library_unreadable(env, top):
    os.chmod(env.work, 0o755)
    for folder in ("", "inner", "gone"):
        os.chmod(os.path.join(top, folder), 0o755)
    os.chmod(os.path.join(top, "locked"), 0)
    nobody = 65534 if os.geteuid() == 0 else None
    state = os.path.join(env.work, "state")
    os.makedirs(state, mode=0o777)
    os.chmod(state, 0o777)
    run = env.lectov(top, extra_env={"XDG_STATE_HOME": state}, user=nobody)
    run.find_window(LIBRARY)
    run.wait_title(shelf_title("shelf", "a.txt [5/5]"))
    run.key("Up")
    run.wait_title(shelf_title("shelf", "locked/ [4/5]"))
    run.key("Return")
    run.wait_title(shelf_title("shelf", "locked/ [4/5] can't read locked/: Permission denied"))
    run.key("Up")  # the message lasts until the next key
    run.wait_title(shelf_title("shelf", "inner/ [3/5]"))
    run.key("Escape")
    run.wait_exit(0)
    library_gone_folders(env, top, state, nobody, 5)
    os.chmod(os.path.join(top, "locked"), 0o700)

    # Started in an unreadable folder: its way out alone, and why.
    os.chmod(os.path.join(top, "locked"), 0)
    run = env.lectov(os.path.join(top, "locked"), extra_env={"XDG_STATE_HOME": state},
                     user=nobody)
    run.find_window(LIBRARY)
    run.wait_title(shelf_title("locked", "../ [1/1] can't read locked/: Permission denied"))
    run.key("Return")
    run.wait_title(shelf_title("shelf", "locked/ [2/3]"))
    run.key("Escape")
    run.wait_exit(0)
    os.chmod(os.path.join(top, "locked"), 0o700)


def library_gone_folders(env, top, state, user, count):
    """Folders gone while shown: told, and the nearest folder above shown."""
    run = env.lectov(top, extra_env={"XDG_STATE_HOME": state}, user=user)
    run.find_window(LIBRARY)
    run.wait_title(shelf_title("shelf", "a.txt [%d/%d]" % (count, count)))
    os.rmdir(os.path.join(top, "gone"))
    run.key("Home", "Down", "Return")
    run.wait_title(shelf_title("shelf", "gone/ [2/%d] can't read gone/: No such file or directory"
                               % count))
    run.key("Down", "Right")
    run.wait_title(shelf_title("inner", "b.txt [2/2]"))
    os.unlink(os.path.join(top, "inner", "b.txt"))
    os.rmdir(os.path.join(top, "inner"))
    run.key("End", "Return")  # the book and its folder gone: the folder above
    run.wait_title(shelf_title("shelf", "a.txt [%d/%d] can't read inner/: No such file or "
                               "directory" % (count - 2, count - 2)))
    check("Couldn't mmap %s (" % program_path(os.path.join(top, "inner", "b.txt")) in run.stderr(),
          "stderr:\n" + run.stderr())
    run.key("Escape")
    run.wait_exit(0)


def library_odd_and_large(env):
    state = os.path.join(env.work, "state")
    os.makedirs(state, mode=0o777, exist_ok=True)
    # A name that is not UTF-8 is shown with U+FFFD and opens.
    odd = shelf(env, "odd", books=[("empty.txt", "")])
    env.book(b"odd/caf\xe9.txt".decode("utf-8", "surrogateescape"), "Caf\u00e9.\n")
    run = env.lectov(odd, extra_env={"XDG_STATE_HOME": state})
    run.find_window(LIBRARY)
    run.wait_title(shelf_title("odd", "caf\ufffd.txt [2/3]"))
    run.key("Return")
    run.wait_title("caf\ufffd.txt [1/1]")
    run.key("Escape")
    run.wait_title(shelf_title("odd", "caf\ufffd.txt [2/3]"))
    # A book that cannot be shown is told in the caption too.
    run.key("Down", "Return")
    run.wait_title(shelf_title("odd", "empty.txt [3/3] can't open empty.txt"))
    run.key("Escape")
    run.wait_exit(0)

    # 100,000 books: as many as a list holds, and the caption says so.
    big = shelf(env, "big")
    folder = os.open(big, os.O_RDONLY)
    try:
        for i in range(100000):
            os.close(os.open("%d.txt" % i, os.O_WRONLY | os.O_CREAT, 0o600, dir_fd=folder))
    finally:
        os.close(folder)
    run = env.lectov(big, extra_env={"XDG_STATE_HOME": state})
    run.find_window(LIBRARY)
    listed = "^Library: big \u2014 \\d+\\.txt \\[%d/65537\\] \\(more not listed\\)$"
    wait_for("the first book", lambda: run.alive() and re.match(listed % 2, run.title()))
    run.key("End")
    title = wait_for("the last entry",
                     lambda: run.alive() and re.match(listed % 65537, run.title()))
    check(title, "title %r" % run.title())
    run.key("Escape")
    run.wait_exit(0)
    check("Folder %s holds more than 65536 books and folders; 65536 are listed\n" % program_path(big)
          in run.stderr(), "stderr:\n" + run.stderr())


def last_row_top():
    """The first row of the window that the grid's last row reaches, once the
    canvas (3/2 of the window, rows of 16 pixels) is scaled by 2/3 with
    smoothing, which blends one row of the window above it."""
    rows = HEIGHT * 3 // 2 // 16
    return (rows - 1) * 16 * 2 // 3 - 1


def wait_caption_row(run, golden, width, top, bottom, root=False):
    """Waits until the screen is the golden frame but for the caption drawn
    over the rows from top to bottom; the title is set before the frame
    reaches the screen, so the frame before may show a moment longer. The
    caption lasts two seconds: the golden frame is made before the change,
    and rows are compared whole, so that each look is quick."""
    def probe():
        run.alive()
        try:
            shot = read_xwd(run.screen(root=root))[2]
        except Failure:
            if not root:
                raise
            return False  # the screen still changing over, as in expect_screen
        rows = [y for y in range(len(golden) // width)
                if shot[y * width:(y + 1) * width] != golden[y * width:(y + 1) * width]]
        check(rows, "the page shows without the caption drawn over it")
        return min(rows) >= top and max(rows) < bottom
    wait_for("the caption over the last row", probe)


def expect_rows_over(env, run, book, page, lines, colours=(), ink="000000", paper="ffffff"):
    """Waits until the window shows the page with lines drawn over the last
    rows of the grid, in ink and paper swapped, as the status line draws
    them: rows of the screen from the page's rows as the renderer draws the
    page, rows from the last ones as it draws the lines there inverted; the
    screen rows that the 2/3 smoothing mixes from both are passed over."""
    rows = HEIGHT * 3 // 2 // 16
    first = rows - len(lines)
    under = read_bmp(env.render(book, page, list(colours))[0])[2]
    # Rows above the lines that only keep them in place (leading blank lines
    # are not laid out); only the lines' own rows are compared.
    over = env.book("over-%d.txt" % len(env._golden), "x\n" * first + "\n".join(lines) + "\n")
    drawn = read_bmp(env.render(over, 1, ["-fg", paper, "-bg", ink])[0])[2]
    want = {}
    for y in range(HEIGHT):
        grid = {(y * 3 // 2) // 16, (y * 3 // 2 + 1) // 16}
        if max(grid) < first or min(grid) >= rows:  # the page's, or the margin below the grid
            want[y] = under
        elif min(grid) >= first and max(grid) < rows:
            want[y] = drawn
    last = [None]

    def probe():
        run.alive()
        pixels = env.screen_pixels(run)
        last[0] = pixels
        return all(pixels[y * WIDTH:(y + 1) * WIDTH] == frame[y * WIDTH:(y + 1) * WIDTH]
                   for y, frame in want.items())
    try:
        wait_for("page %d with %r over its last rows" % (page, lines), probe)
    except Failure as f:
        bad = [y for y, frame in want.items()
               if last[0][y * WIDTH:(y + 1) * WIDTH] != frame[y * WIDTH:(y + 1) * WIDTH]]
        raise Failure("%s: screen rows %s differ" % (f, bad[:10]))


def case_scale(env):
    """-scale 3: every pixel of the frame a 3 x 3 block; a press counts where it
    lands on the frame."""
    env.screen = "1024x1024x16"
    book = env.book("book.txt", reading_book())
    run = env.lectov("-scale", "3", book)
    run.find_window()
    run.wait_title("book.txt [1/30]")
    env.expect_screen(run, book, 1, scale=3)
    third = WIDTH // 3
    for x, page in [(third * 3, 2), (third * 3 + 2, 3), (third * 3 - 1, 2), (0, 1),
                    (WIDTH * 3 - 1, 2)]:
        click(run, x, 130, 1)
        run.wait_title("book.txt [%d/30]" % page)
    env.expect_screen(run, book, 2, scale=3)
    run.key("Escape")
    run.wait_exit(0)


def case_fullscreen(env):
    """-fullscreen and F11: the frame at the largest whole scale that fits,
    centred on the paper colour; F11 goes back to the window and again."""
    if WINDOWS:
        # Wine's whole-screen window on an X server without a window manager
        # takes no focus, and so no keys.
        raise Skip("Wine's whole-screen windows take no keys without a window manager")
    env.screen = "1024x1024x16"
    book = env.book("book.txt", reading_book())
    paper = ["-bg", "fff8e0"]
    n = min(1024 // WIDTH, 1024 // HEIGHT)
    whole = ((1024 - WIDTH * n) // 2, (1024 - HEIGHT * n) // 2, 1024, 1024, rgb565("fff8e0"))
    run = env.lectov("-fullscreen", "-status", "off", *paper, book)
    run.find_window()
    run.wait_title("book.txt [1/30]")
    env.expect_screen(run, book, 1, paper, scale=n, root=whole)
    run.key("Right")
    run.wait_title("book.txt [2/30]")
    env.expect_screen(run, book, 2, paper, scale=n, root=whole)
    run.key("F11")
    # Without a window manager nothing gives the window back its focus.
    wait_for("the window again", lambda: read_xwd(run.screen())[0:2] == (WIDTH, HEIGHT))
    run.find_window()
    env.expect_screen(run, book, 2, paper)
    run.key("F11")
    env.expect_screen(run, book, 2, paper, scale=n, root=whole)
    run.key("Escape")
    run.wait_exit(0)

    # On the whole screen the caption is drawn over the page's last row for a
    # while: the frame differs there only, then is the page again.
    golden = scaled(read_bmp(env.render(book, 1, paper)[0])[2], WIDTH, HEIGHT, n, whole)
    run = env.lectov("-fullscreen", *paper, book)
    run.find_window()
    wait_caption_row(run, golden, 1024, whole[1] + last_row_top() * n, whole[1] + HEIGHT * n,
                     root=True)
    run.wait_title("book.txt [1/30]")
    env.expect_screen(run, book, 1, paper, scale=n, root=whole)
    run.key("Escape")
    run.wait_exit(0)


def case_other_size(env):
    """-size 320x240: the grid that fills it, the renderer's frame of that size at
    scale 1 and, block for block, at scale 2."""
    env.screen = "1024x1024x16"
    book = env.book("book.txt", reading_book())
    for scale in (1, 2):
        run = env.lectov("-size", "320x240", "-scale", str(scale), book)
        run.find_window()
        run.wait_title("book.txt [1/30]")
        env.expect_screen(run, book, 1, scale=scale, size=(320, 240))
        run.key("Right")
        run.wait_title("book.txt [2/30]")
        env.expect_screen(run, book, 2, scale=scale, size=(320, 240))
        run.key("Escape")
        run.wait_exit(0)
        check(run.stderr().startswith("Display is (60,22)\n"), "stderr:\n" + run.stderr())


def case_status_line(env):
    """-status on: the caption over the last row after each change, for two seconds."""
    book = env.book("book.txt", reading_book())
    goldens = {page: read_bmp(env.render(book, page)[0])[2] for page in (1, 2)}
    # Timed from before each change, the caption can only seem to last longer.
    started = time.monotonic()
    run = env.lectov("-status", "on", book)
    run.find_window()
    for page in (1, 2):
        wait_caption_row(run, goldens[page], WIDTH, last_row_top(), HEIGHT)
        run.wait_title("book.txt [%d/30]" % page)
        env.expect_screen(run, book, page)
        check(time.monotonic() - started > 1.0, "the caption went too soon")
        if page == 1:
            started = time.monotonic()
            run.key("Right")
    run.key("Escape")
    run.wait_exit(0)


def case_config_file(env):
    """lectov.conf: its keys and colours, a bad line told, the command line over it."""
    env.screen = "1024x1024x16"
    config = os.path.join(env.work, "settings")
    os.makedirs(os.path.join(config, "lectov"))
    with open(os.path.join(config, "lectov", "lectov.conf"), "w") as f:
        f.write("# mine\nbind x last-page\nbind ctrl+b first-page\npaper 000080\n"
                "ink ffff00\nscale 2\nbind q jump\n")
    book = env.book("book.txt", reading_book())
    run = env.lectov(book, extra_env={"XDG_CONFIG_HOME": config})
    run.find_window()
    run.wait_title("book.txt [1/30]")
    run.key("x")
    run.wait_title("book.txt [30/30]")
    colours = ["-fg", "ffff00", "-bg", "000080"]
    env.expect_screen(run, book, 30, colours, scale=2)
    run.ctrl_key("b", "book.txt [1/30]")
    run.key("Escape")
    run.wait_exit(0)
    check(run.stderr().startswith('lectov.conf:7: no action is named "jump"\n'),
          "stderr:\n" + run.stderr())
    run = env.lectov("-scale", "1", "-bg", "ffffff", book, extra_env={"XDG_CONFIG_HOME": config})
    run.find_window()
    run.wait_title("book.txt [1/30]")
    env.expect_screen(run, book, 1, ["-fg", "ffff00"])
    run.key("Escape")
    run.wait_exit(0)

    # The first of the file's messages over the page at start, with their
    # count, for a few seconds; a byte-order mark before the first line is
    # passed over; the last binding of a key holds, quit and all.
    with open(os.path.join(config, "lectov", "lectov.conf"), "w") as f:
        f.write("\ufeffink 000080\nscale 9\nbind space quit\nbind x next-page\n"
                "bind x previous-page\nbind x quit\nencoding NOSUCH-ENC\n")
    ink = ["-fg", "000080"]
    run = env.lectov(book, extra_env={"XDG_CONFIG_HOME": config})
    run.find_window()
    run.wait_title("book.txt [1/30]")
    expect_rows_over(env, run, book, 1, ["lectov.conf:2: scale takes a whole number ",
                                         "from 1 to 8 (1 of 2 messages)"], ink, ink="000080")
    env.expect_screen(run, book, 1, ink)  # the notice has had its time
    run.key("Right")
    run.wait_title("book.txt [2/30]")
    run.key("x")
    run.wait_exit(0)
    told = run.stderr()
    for line in ("lectov.conf:2: scale takes a whole number from 1 to 8\n",
                 "lectov.conf:7: encoding takes a name the system's converter knows (GBK, "
                 "UTF-16LE, ...), not \"NOSUCH-ENC\"\n"):
        check(line in told, "%r not told:\n%s" % (line, told))
    run = env.lectov(book, extra_env={"XDG_CONFIG_HOME": config})
    run.find_window()
    run.wait_title("book.txt [1/30]")
    run.key("space")
    run.wait_exit(0)


def numbered_lines(count):
    """Short numbered lines, each a row of any grid 10 cells wide or more:
    page p of a grid of r rows starts at line (p - 1) * r."""
    return "".join("line %04d\n" % i for i in range(count))


def case_font_size(env):
    """-font-size 2 in 800 x 600: Unifont's cells at 2 x 2 pixels, 50 x 18 of
    them, the renderer's frame, only ink and paper; the window resized and
    Ctrl+plus lay the book out again, the page holding the first character
    of the page before; the next start comes back as the window was left."""
    env.screen = "1280x1024x16"
    book = env.book("book.txt", numbered_lines(400))
    colours = ["-fg", "1e1e1e", "-bg", "fff8e0"]
    run = env.lectov("-size", "800x600", "-font-size", "2", *colours, book)
    run.find_window()
    run.wait_title("book.txt [1/23]")
    check(run.stderr().startswith("Display is (50,18)\n"), "stderr:\n" + run.stderr())
    env.expect_screen(run, book, 1, colours + ["-font-size", "2"], size=(800, 600))
    inks = set(env.screen_pixels(run))
    check(inks == {rgb565("1e1e1e"), rgb565("fff8e0")}, "colours on the page: %s" % sorted(inks))
    run.key("Right", "Right")
    run.wait_title("book.txt [3/23]")  # from line 36

    env.x.tool("xdotool", "windowsize", str(run.window), "1000", "700")
    run.wait_title("book.txt [2/20]")  # 21 rows: lines 21 to 41
    env.expect_screen(run, book, 2, colours + ["-font-size", "2"], size=(1000, 700))
    check("Display is (62,21)\n" in run.stderr(), "stderr:\n" + run.stderr())

    run.ctrl_key("plus", "book.txt [3/29]")  # 14 rows: lines 28 to 41
    env.expect_screen(run, book, 3, colours + ["-font-size", "3"], size=(1000, 700))
    check("Display is (41,14)\n" in run.stderr(), "stderr:\n" + run.stderr())
    # Smaller and larger again, by the other keys: back to the page of line 36.
    run.ctrl_key("minus", "book.txt [2/20]")
    run.ctrl_key("equal", "book.txt [3/29]")
    run.key("Escape")
    run.wait_exit(0)

    run = env.lectov(*colours, book)
    run.find_window()
    run.wait_title("book.txt [1/29]")
    check(run.stderr().startswith("Display is (41,14)\n"), "stderr:\n" + run.stderr())
    env.expect_screen(run, book, 1, colours + ["-font-size", "3"], size=(1000, 700))
    # Back to the designed picture: the grid of -size 1000x700, as wide as
    # the designed grid goes (127 columns), in the middle.
    run.ctrl_key("0", "book.txt [1/7]")
    env.expect_screen(run, book, 1, colours, size=(1000, 700))
    run.key("Escape")
    run.wait_exit(0)
    # The command line wins for its run alone: the window was left designed.
    run = env.lectov("-font-size", "2", book)
    run.find_window()
    run.wait_title("book.txt [1/20]")
    check(run.stderr().startswith("Display is (62,21)\n"), "stderr:\n" + run.stderr())
    run.key("Escape")
    run.wait_exit(0)
    run = env.lectov(book)
    run.find_window()
    run.wait_title("book.txt [1/7]")
    run.key("Escape")
    run.wait_exit(0)


# ---------------------------------------------------------------- chapters

ROMAN = ["I", "II", "III", "IV", "V", "VI", "VII", "VIII"]


def chapter_book(parts=()):
    """A made-up book: a title, then chapters of two pages or more each, the
    first starting on page 1; with parts, a part heading before the chapters
    numbered in parts (its index: the chapters before it)."""
    words = ("the river ran under old stones while the town slept and a lamp "
             "burned in one window all night long").split()
    text = "A Made-Up Book\n\n"
    for k, numeral in enumerate(ROMAN[:6]):
        for part, title in parts:
            if part == k:
                text += title + "\n\n"
        text += "CHAPTER %s\n\n" % numeral
        for line in range(36 + 5 * k):
            text += " ".join(words[(line + j) % len(words)] for j in range(6)) + ".\n"
        text += "\n"
    return text


def render_chapters(env, book, options=()):
    """lectov_render -chapters: (page, level, title) for each heading."""
    done = subprocess.run(built(env.opts.render, "-chapters", *options, book),
                          capture_output=True, text=True, timeout=WAIT)
    check(done.returncode == 0, "lectov_render -chapters failed: %s" % done.stderr)
    rows = []
    for line in done.stdout.splitlines():
        page, level, title = line.split("\t", 2)
        rows.append((int(page), int(level), title))
    return rows


def mark_words(data, offset):
    """The words a mark's row shows of the text at offset: its white space
    folded, as many whole words as 28 bytes hold."""
    words = " ".join(data[offset:offset + 1024].decode("utf-8", "replace").split())
    if len(words) <= 28:
        return words
    cut = words.rfind(" ", 0, 29)
    return words[:cut] if cut > 0 else words[:28]


def fit_row(row, columns=45):
    """A row of the contents as drawn: its indent, then its name of one-cell
    characters cut in the middle to what is left of the row, as the library
    cuts its names (an ellipsis, the end taking a third of the room)."""
    name = row.lstrip(" ")
    indent = len(row) - len(name)
    cells = columns - indent
    if len(name) <= cells:
        return row
    room = cells - 1
    tail = room // 3
    return " " * indent + name[:room - tail] + "\u2026" + name[len(name) - tail:]


def write_png(path, width, height, pixels):
    """An RGB 5-6-5 frame as a PNG file, to be looked at."""
    import zlib
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for v in pixels[y * width:(y + 1) * width]:
            raw += bytes(((v >> 11) << 3, ((v >> 5) & 0x3F) << 2, (v & 0x1F) << 3))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height,
                                                                     8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(bytes(raw))) + chunk(b"IEND", b""))


def keep_screen(env, run, name):
    """The window as it is now, kept among the artifacts as NAME.png."""
    w, h, pixels = read_xwd(run.screen())
    os.makedirs(env.artifacts, exist_ok=True)
    path = os.path.join(env.artifacts, name + ".png")
    write_png(path, w, h, pixels)
    return path


def grid_rows(y):
    """The rows of the grid the window's row y is smoothed from (2/3 scale)."""
    return {(y * 3 // 2) // 16, (y * 3 // 2 + 1) // 16}


def status_line_frame(env, book, page, status):
    """What the window shows of page of book with status drawn over the grid's
    last row, as the renderer draws that text with ink and paper swapped:
    {window row: frame}, without the rows that the smoothing mixes from both.
    Made before the status line shows, which lasts a few seconds."""
    last = HEIGHT * 3 // 2 // 16 - 1
    if len(status) > 45:  # its end is kept, after an ellipsis
        status = "\u2026" + status[len(status) - 44:]
    golden = read_bmp(env.render(book, page)[0])[2]
    line = env.book("status-%d.txt" % len(env._golden), ".\n" * last + status + "\n")
    inverted = read_bmp(env.render(line, 1, ["-fg", "ffffff", "-bg", "000000"])[0])[2]
    want = {}
    for y in range(HEIGHT):
        rows = grid_rows(y)
        if last not in rows:
            want[y] = golden
        elif rows == {last}:
            want[y] = inverted
    return want


def expect_status_line(env, run, want, what):
    """Waits until the window shows the frame status_line_frame made."""
    def probe():
        pixels = env.screen_pixels(run)
        return all(pixels[y * WIDTH:(y + 1) * WIDTH] == frame[y * WIDTH:(y + 1) * WIDTH]
                   for y, frame in want.items())
    wait_for(what, probe)


def case_chapters(env):
    """] three times from page 1 reaches the fourth chapter's page, [ goes back;
    c shows the contents with the chapter being read selected, as
    lectov_render -chapters lists them, and Enter goes to each one's page."""
    book = env.book("book.txt", chapter_book())
    chapters = render_chapters(env, book)
    check([t for _, _, t in chapters] == ["CHAPTER " + r for r in ROMAN[:6]] and
          chapters[0][0] == 1 and len({p for p, _, _ in chapters}) == 6,
          "the fixture's chapters: %s" % chapters)
    n = env.pages(book)
    run = env.lectov(book)
    run.find_window()
    run.wait_title("book.txt [1/%d]" % n)
    for k in range(1, 4):
        run.key("bracketright")
        run.wait_title("book.txt [%d/%d]" % (chapters[k][0], n))
    env.expect_screen(run, book, chapters[3][0])
    run.key("c")
    run.wait_title("Contents: CHAPTER IV [4/6]")
    expect_library(env, run, [t for _, _, t in chapters], 3)
    keep_screen(env, run, "contents-chapter-iv")
    # Every row as lectov_render lists it, and Enter goes to its page.
    run.key("Home")
    for k, (page, _, title) in enumerate(chapters):
        run.wait_title("Contents: %s [%d/6]" % (title, k + 1))
        run.key("Return")
        run.wait_title("book.txt [%d/%d]" % (page, n))
        run.key("c")
        run.wait_title("Contents: %s [%d/6]" % (title, k + 1))  # the one read, selected
        run.key("Down")
    run.key("Escape")
    run.wait_title("book.txt [%d/%d]" % (chapters[5][0], n))
    run.key("bracketleft")
    run.wait_title("book.txt [%d/%d]" % (chapters[4][0], n))
    run.key("Next", "bracketleft")
    run.wait_title("book.txt [%d/%d]" % (chapters[4][0], n))  # back to its first page
    # The wheel moves the selection, a tap on a row goes there, one below the
    # rows does nothing; the help page of the contents, and back.
    run.key("c")
    run.wait_title("Contents: CHAPTER V [5/6]")

    def row_y(row):  # the middle of a row of the grid, on the screen
        return (row * 16 + 8) * 2 // 3
    click(run, 120, row_y(3), 4)
    run.wait_title("Contents: CHAPTER IV [4/6]")
    click(run, 120, row_y(10), 1)
    click(run, 120, row_y(3), 5)
    run.wait_title("Contents: CHAPTER V [5/6]")
    run.key("F1")
    run.wait_title("Contents [help]")
    run.key("Escape")
    run.wait_title("Contents: CHAPTER V [5/6]")
    click(run, 200, row_y(1), 1)
    run.wait_title("book.txt [%d/%d]" % (chapters[1][0], n))
    # Another grid under the contents: they are read again, the same row
    # selected, and Enter goes to its page of the new grid.
    run.key("c")
    run.wait_title("Contents: CHAPTER II [2/6]")
    # Ctrl+plus from the designed picture: Unifont's cells at their own size.
    larger = [p for p, _, _ in render_chapters(env, book, ["-font-size", "1"])]
    n = env.render(book, 1, ["-font-size", "1"])[1]
    before = env.screen_pixels(run)
    run.ctrl_key("plus", "Contents: CHAPTER II [2/6]")
    wait_for("the contents on the larger grid", lambda: env.screen_pixels(run) != before)
    keep_screen(env, run, "contents-font-size-1")
    run.key("Down", "Return")
    run.wait_title("book.txt [%d/%d]" % (larger[2], n))
    run.key("Escape")
    run.wait_exit(0)


def saved_settings(state, book):
    """The saved place of book in the positions file under state: its
    settings as {name: [values]}, with its offset as "offset"."""
    with open(os.path.join(state, "lectov", "positions")) as f:
        lines = f.read().splitlines()
    settings, ours = {}, False
    for line in lines:
        if line[:1].isdigit():
            offset, path = line.split(" ", 1)
            ours = path == saved_path(book)
            if ours:
                settings["offset"] = [offset]
        elif ours:
            name, value = line.split(" ", 1)
            settings.setdefault(name, []).append(value)
    check("offset" in settings, "no place of %s in:\n%s" % (book, "\n".join(lines)))
    return settings


def case_marks(env):
    """m on a page survives a restart: the contents list it among the
    chapters (parts above them, chapters indented), and Enter on it goes
    there; m again takes it off."""
    book = env.book("book.txt", chapter_book([(0, "PART ONE"), (3, "PART TWO")]))
    with open(book, "rb") as f:
        data = f.read()
    chapters = render_chapters(env, book)
    check([(l, t) for _, l, t in chapters][:3] == [(1, "PART ONE"), (2, "CHAPTER I"),
                                                   (2, "CHAPTER II")],
          "the fixture's headings: %s" % chapters)
    n = env.pages(book)
    marked = chapters[2][0] + 1  # within CHAPTER II
    # Where the marked page ends: the place saved on the page after it.
    elsewhere = os.path.join(env.work, "elsewhere")
    run = env.lectov(book, extra_env={"XDG_STATE_HOME": elsewhere})
    run.find_window()
    run.key(*["Right"] * marked)
    run.wait_title("book.txt [%d/%d]" % (marked + 1, n))
    run.key("Escape")
    run.wait_exit(0)
    percent = int(saved_settings(elsewhere, book)["offset"][0]) * 100 // len(data)

    state = os.path.join(env.work, "state")
    run = env.lectov(book, extra_env={"XDG_STATE_HOME": state})
    run.find_window()
    run.wait_title("book.txt [1/%d]" % n)
    run.key(*["Right"] * (marked - 1))
    run.wait_title("book.txt [%d/%d]" % (marked, n))
    notice = "page %d marked" % marked
    want = status_line_frame(env, book, marked, notice)
    run.key("m")
    expect_status_line(env, run, want, notice)
    keep_screen(env, run, "marked")
    run.key("Home")
    run.wait_title("book.txt [1/%d]" % n)
    run.key("Escape")  # the last book: the program ends
    run.wait_exit(0)
    marks = saved_settings(state, book)["marks"]
    check(len(marks) == 1 and marks[0].isdigit(), "marks saved: %s" % marks)
    words = mark_words(data, int(marks[0]))

    run = env.lectov(book, extra_env={"XDG_STATE_HOME": state})
    run.find_window()
    run.wait_title("book.txt [1/%d]" % n)
    run.key("c")
    run.wait_title("Contents: CHAPTER I [2/9]")
    rows = []
    for page, level, title in chapters:
        rows.append("  " * (level - 1) + title)
        if title == "CHAPTER II":
            rows.append("    * page %d: %s" % (marked, words))
    expect_library(env, run, [fit_row(r) for r in rows], 1)
    keep_screen(env, run, "contents-with-mark")
    type_text(run, "*")
    run.wait_title("Contents: %s [4/9]" % rows[3].strip())
    run.key("Return")
    run.wait_title("book.txt [%d/%d]" % (marked, n))
    env.expect_screen(run, book, marked)
    run.key("m")
    run.key("Escape")
    run.wait_exit(0)
    run = env.lectov(book, extra_env={"XDG_STATE_HOME": state})
    run.find_window()
    run.wait_title("book.txt [1/%d]" % n)
    run.key("c")
    run.wait_title("Contents: CHAPTER I [2/8]")  # the mark taken off
    run.key("Escape", "Escape")
    run.wait_exit(0)


def case_resume(env):
    """A book opened without -resume shows "r: back to page N" over its last
    row, in every setting of -status, until the next key; -resume (and
    resume on) open it there."""
    book = env.book("book.txt", reading_book())
    state = os.path.join(env.work, "state")
    config = os.path.join(env.work, "config")
    run = env.lectov(book, extra_env={"XDG_STATE_HOME": state})
    run.find_window()
    run.wait_title("book.txt [1/30]")
    run.key("End")
    run.wait_title("book.txt [30/30]")
    run.key("Escape")
    run.wait_exit(0)

    notice = "r: back to page 30"
    want = status_line_frame(env, book, 1, notice)
    env.render(book, 1)
    run = env.lectov(book, extra_env={"XDG_STATE_HOME": state})
    run.find_window()
    run.wait_title("book.txt [1/30]")
    expect_status_line(env, run, want, notice)
    keep_screen(env, run, "back-to-page")
    env.expect_screen(run, book, 1)  # a few seconds later, the page alone
    run.key("r")
    run.wait_title("book.txt [30/30]")
    run.key("Escape")
    run.wait_exit(0)

    for args, conf in ((["-resume"], ""), ([], "resume on\n")):
        os.makedirs(os.path.join(config, "lectov"), exist_ok=True)
        with open(os.path.join(config, "lectov", "lectov.conf"), "w") as f:
            f.write(conf)
        run = env.lectov(*args, book, extra_env={"XDG_STATE_HOME": state})
        run.find_window()
        run.wait_title("book.txt [30/30]")
        env.expect_screen(run, book, 30)
        run.key("Escape")
        run.wait_exit(0)
    with open(os.path.join(config, "lectov", "lectov.conf"), "w") as f:
        f.write("")

    # In every setting of -status, and the next key ends it.
    run = env.lectov("-status", "off", book, extra_env={"XDG_STATE_HOME": state})
    run.find_window()
    run.wait_title("book.txt [1/30]")
    expect_status_line(env, run, want, notice)
    run.key("Home")
    env.expect_screen(run, book, 1)
    run.key("Escape")
    run.wait_exit(0)

    # Where the caption is drawn in the window (-status on), the status line
    # says how far the book is read, and the notice is over the row above.
    run = env.lectov("-status", "on", book, extra_env={"XDG_STATE_HOME": state})
    run.find_window()
    run.wait_title("book.txt [1/30]")
    keep_screen(env, run, "back-to-page-status-on")
    run.key("Escape")
    run.wait_exit(0)


def case_real_contents(env):
    """War and Peace: its contents as lectov_render -chapters lists them, the
    parts at level 1 and their chapters indented; the last one's page."""
    book = os.path.join(env.opts.books, "war-and-peace.txt")
    if not os.path.isfile(book):
        raise Skipped("war-and-peace.txt is not among the shared books (%s)" % env.opts.books)
    chapters = render_chapters(env, book)
    n = env.pages(book)
    run = env.lectov(book)
    run.find_window(work=True)
    run.wait_title("war-and-peace.txt [1/%d]" % n)
    run.key("c")
    total = len(chapters)
    run.wait_title("Contents: %s [1/%d]" % (chapters[0][2], total))
    rows = ["  " * (l - 1) + t for _, l, t in chapters[:HEIGHT * 3 // 2 // 16]]
    expect_library(env, run, [fit_row(r) for r in rows], 0)
    keep_screen(env, run, "war-and-peace-contents")
    for key, k in (("End", total - 1), ("Prior", total - 25)):
        run.key(key)
        run.wait_title("Contents: %s [%d/%d]" % (chapters[k][2], k + 1, total))
        run.key("Return")
        run.wait_title("war-and-peace.txt [%d/%d]" % (chapters[k][0], n))
        run.key("c")
    run.key("Escape", "Escape")
    run.wait_exit(0)



CASES = {name[5:]: fn for name, fn in globals().items() if name.startswith("case_")}


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--lectov", required=True)
    p.add_argument("--render", required=True)
    p.add_argument("--samples", required=True)
    p.add_argument("--books", default=os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                   "..", "..", "..", "shared", "books"),
                   help="the shared real books, where some cases look for theirs")
    p.add_argument("--artifacts")
    p.add_argument("--cmake")
    p.add_argument("--build")
    p.add_argument("--bindir", default="bin")
    p.add_argument("--datadir", default="share")
    p.add_argument("--mandir", default="share/man")
    p.add_argument("--fontdir", default="share/lectov",
                   help="the installed font's folder below the prefix (platform/font_place.cmake)")
    p.add_argument("--emulator", action="append", default=[],
                   help="one word of the command that runs built programs (cross builds)")
    p.add_argument("--slow-fsync", help="a library that makes fsync slow, to preload")
    p.add_argument("--windows", action="store_true",
                   help="the programs are Windows programs, run under Wine in X windows")
    p.add_argument("case", choices=sorted(CASES))
    opts = p.parse_args()
    EMULATOR[:] = opts.emulator
    global WINDOWS
    WINDOWS = opts.windows
    missing = [t for t in ("Xvfb", "xdotool", "xwd", "xprop") if not shutil.which(t)]
    if missing:
        print("missing %s: run tools/install-deps" % ", ".join(missing), file=sys.stderr)
        return 1
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    try:
        with contextlib.ExitStack() as stack:
            CASES[opts.case](Env(opts, stack, opts.case))
    except Failure as f:
        print("FAIL %s: %s" % (opts.case, f), file=sys.stderr)
        return 1
    except Skipped as s:
        print("skipped %s: %s" % (opts.case, s))
        return SKIP_STATUS
    except Skip as s:
        print("SKIP %s: %s" % (opts.case, s))
        return SKIPPED
    print("ok %s" % opts.case)
    return 0


if __name__ == "__main__":
    sys.exit(main())
