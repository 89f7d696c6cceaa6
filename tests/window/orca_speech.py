#!/usr/bin/env python3
"""What a screen reader says of the window: Debian's Orca, on a virtual X server and a session bus
of the test's own, with its speech written to its debug log instead of a synthesizer.

  orca_speech.py ZR50_SIM FLIGHT_LOG ORDER     ORDER: orca-first or window-first

Real keys go to the window through the X server's test extension, as a keyboard would send them.
The window replays FLIGHT_LOG, so the altitude moves all the time. Orca must say the altimeter page
after ON, "MAIN MENU" after the centre key, the next row after the knob, and nothing of the screen
through ten seconds of the altitude moving, until F2 brings another page. With orca-first the LCD
keeps the focus the window gives it; with window-first Orca is switched on after the window has
opened, and the focus is moved off the LCD, to the Calibrate box, so the announcements must reach
Orca wherever the focus is. Every step has a deadline, and everything started is ended. A failed run keeps Orca's log and
the programs' output in its folder (ZR50_ORCA_KEEP=1 keeps a passed one's too).
"""
import ctypes
import fcntl
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

ORCA_CUSTOMIZATIONS = (
    "import orca.settings\n"
    "# No synthesizer here: what Orca would say goes to its debug log only.\n"
    "orca.settings.enableSpeech = False\n"
)


SKIPPED = 77
PR_SET_PDEATHSIG = 1


def die_with_parent():
    """In a child before it runs: it ends when the process that started it ends, however that
    ends (a test runner's deadline kills only the test itself)."""
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


class Failure(Exception):
    pass


def wait_for(what, check, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = check()
        if found:
            return found
        time.sleep(0.1)
    raise Failure("no " + what + " within %d s" % seconds)


def try_lock(lock):
    try:
        fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        return True
    except BlockingIOError:
        return False


def read(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except FileNotFoundError:
        return ""


class Session:
    """Everything started in the test's session bus, ended in reverse order."""

    def __init__(self, folder, env):
        self.folder = folder
        self.env = env
        self.started = []
        self.log = os.path.join(folder, "orca-debug.log")

    def start(self, args, name):
        out = open(os.path.join(self.folder, name + ".out"), "wb")
        process = subprocess.Popen(args, env=self.env, stdout=out, stderr=subprocess.STDOUT,
                                   stdin=subprocess.DEVNULL, start_new_session=True, preexec_fn=die_with_parent)
        self.started.append(process)
        return process

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.env, check=True, timeout=20,
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT)

    def start_orca(self):
        self.orca = self.start(["orca", "--debug-file=" + self.log], "orca")
        wait_for("Orca ready", lambda: "EVENT MANAGER: Activated" in read(self.log), 30)

    def end(self):
        for process in reversed(self.started):
            if process.poll() is None:
                os.killpg(process.pid, signal.SIGTERM)
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    os.killpg(process.pid, signal.SIGKILL)
                    process.wait(5)


def utterances(log):
    """What Orca said, in order: (seconds since midnight, text)."""
    said = []
    for match in re.finditer(r"^(\d\d):(\d\d):(\d\d\.\d+) - SPEECH OUTPUT: '(.*?)' ?\{", log, re.M):
        h, m, s, text = match.groups()
        said.append((seconds(h, m, s), text))
    return said


def seconds(h, m, s):
    return int(h) * 3600 + int(m) * 60 + float(s)


def description_events(log):
    """The LCD's descriptions as Orca received them, one per change event: (time, description)."""
    return [(seconds(h, m, s), text) for h, m, s, text in re.findall(
        r"^(\d\d):(\d\d):(\d\d\.\d+) - OBJECT EVENT: object:property-change:accessible-description .*\n"
        r"\s+app.name='zr50-sim' name='LCD[^\n]*\n\s+description='([^\n]*)'", log, re.M)]


def inner(sim, flight, order, folder):
    env = dict(os.environ)
    session = Session(folder, env)
    try:
        if order == "orca-first":
            session.start_orca()
        # Ten times the pace: the example flight climbs all through the quiet.
        window = session.start([sim, "--no-settings", "--replay", flight, "--speed", "10"], "zr50-sim")
        window_id = wait_for("window", lambda: subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--name", "ZR-50"], env=env,
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=10).stdout.split(), 30)[0].decode()
        if order == "window-first":
            time.sleep(1)
            session.start_orca()
        session.xdotool("windowfocus", "--sync", window_id)
        time.sleep(1.5)
        if order == "window-first":
            session.xdotool("key", "Tab", "Tab")  # the Altitude slider, then the Calibrate box
            time.sleep(1)
        session.xdotool("key", "ctrl+shift+n")  # Switch on
        time.sleep(8)
        session.xdotool("key", "Return")  # the centre key: the main menu
        time.sleep(2.5)
        session.xdotool("key", "Right")  # the knob: the next row
        time.sleep(2.5)
        session.xdotool("key", "Left")
        time.sleep(0.3)
        session.xdotool("key", "Return")  # EXIT MENU: the altimeter page again
        time.sleep(3)
        quiet_from = time.time()
        time.sleep(10)  # the replay moves the altitude
        session.xdotool("key", "F2")  # the next flight page
        time.sleep(3)
        session.xdotool("key", "ctrl+q")
        wait_for("window closed", lambda: window.poll() is not None, 20)
        time.sleep(1)  # Orca's last events
    finally:
        session.end()
    return quiet_from


def check(log, order, quiet_from):
    said = [(at, text) for at, text in utterances(log) if " / " in text]
    if not said:
        raise Failure("Orca said nothing of the screen")
    texts = [text for _, text in said]

    def index_of(pattern, start):
        for i in range(start, len(texts)):
            if re.search(pattern, texts[i]):
                return i
        raise Failure("Orca never said %r after %r; it said: %s" % (pattern, texts[start - 1] if start else "",
                                                                      texts[start:]))

    altimeter = index_of(r"Altimeter MSL / ", 0)
    menu = index_of(r"MAIN MENU / > EXIT MENU", altimeter + 1)
    row = index_of(r"MAIN MENU / > MAX/MIN VALUES", menu + 1)
    back = index_of(r"Altimeter MSL / ", row + 1)
    # Nothing of the screen while only the altitude moved, until F2's page.
    local = time.localtime(quiet_from)
    quiet_start = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec + (quiet_from % 1)
    during = [text for at, text in said[back + 1:] if at >= quiet_start and at < quiet_start + 10]
    if during:
        raise Failure("Orca spoke while only the altitude moved: %s" % during)
    if order == "window-first":
        # The LCD out of focus follows the screen: the altitude did move in the quiet.
        moving = {text for at, text in description_events(log) if quiet_start <= at < quiet_start + 10}
        if len(moving) < 5:
            raise Failure("the altitude hardly moved while Orca was quiet: %s" % sorted(moving))
    if back + 1 >= len(texts) or texts[back + 1].startswith("Altimeter MSL"):
        raise Failure("F2's page was not said after the quiet: %s" % texts[back:])
    descriptions = [text for _, text in description_events(log)]
    repeats = [a for a, b in zip(descriptions, descriptions[1:]) if a == b]
    if repeats:
        raise Failure("the same description came twice in a row (%d times), first %r" % (len(repeats), repeats[0]))
    return texts


def main():
    if len(sys.argv) == 6 and sys.argv[1] == "--inner":
        die_with_parent()  # the session bus's runner, which ends when the test does
        sim, flight, order, folder = sys.argv[2:6]
        quiet_from = inner(sim, flight, order, folder)
        with open(os.path.join(folder, "quiet_from"), "w") as f:
            f.write(repr(quiet_from))
        return 0
    if len(sys.argv) != 4 or sys.argv[3] not in ("orca-first", "window-first"):
        print(__doc__, file=sys.stderr)
        return 2
    sim, flight, order = sys.argv[1:4]
    for tool in ("Xvfb", "dbus-run-session", "orca", "xdotool"):
        if shutil.which(tool) is None:
            print("orca_speech.py: %s is missing" % tool, file=sys.stderr)
            return 2
    # Orca runs once per user: runs of this test from other builds on the machine take turns,
    # and the user's own Orca is neither stopped nor disturbed.
    lock = open(os.path.join(tempfile.gettempdir(), "zr50-orca-speech.lock"), "w")
    try:
        wait_for("turn among this machine's runs of the test", lambda: try_lock(lock), 300)
    except Failure as e:
        print("orca_speech.py: %s" % e, file=sys.stderr)
        return 1
    running = subprocess.run(["pgrep", "-u", str(os.getuid()), "-x", "orca"], stdout=subprocess.PIPE)
    if running.stdout.strip():
        print("orca_speech.py: skipped, Orca already runs for this user (pid %s)" % running.stdout.decode().split()[0])
        return SKIPPED
    folder = tempfile.mkdtemp(prefix="zr50-orca-")
    home = os.path.join(folder, "home")
    os.makedirs(os.path.join(home, ".local", "share", "orca"))
    with open(os.path.join(home, ".local", "share", "orca", "orca-customizations.py"), "w") as f:
        f.write(ORCA_CUSTOMIZATIONS)
    runtime = os.path.join(folder, "runtime")
    os.makedirs(runtime, mode=0o700)
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            start_new_session=True, preexec_fn=die_with_parent)
    os.close(write_end)
    ok = False
    try:
        with os.fdopen(read_end) as display_pipe:
            display = display_pipe.readline().strip()
        if not display:
            raise Failure("Xvfb gave no display")
        env = {key: value for key, value in os.environ.items()
               if not key.startswith(("DBUS_", "QT_", "AT_SPI", "XDG_"))}
        env.update(DISPLAY=":" + display, HOME=home, XDG_RUNTIME_DIR=runtime, QT_QPA_PLATFORM="xcb",
                   LANG="C.UTF-8", NO_AT_BRIDGE="0")
        inner_run = subprocess.run(["dbus-run-session", "--", sys.executable, os.path.abspath(__file__), "--inner",
                                    sim, flight, order, folder], env=env, timeout=150, preexec_fn=die_with_parent,
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if inner_run.returncode != 0:
            raise Failure("the session ended with %d:\n%s" % (inner_run.returncode, inner_run.stdout.decode(errors="replace")[-3000:]))
        log = read(os.path.join(folder, "orca-debug.log"))
        texts = check(log, order, float(read(os.path.join(folder, "quiet_from"))))
        print("Orca said, of the screen:")
        for text in texts:
            print("  " + text)
        ok = True
        return 0
    except (Failure, subprocess.TimeoutExpired) as e:
        print("orca_speech.py (%s): %s" % (order, e), file=sys.stderr)
        print("Orca's log and the programs' output are kept in " + folder, file=sys.stderr)
        return 1
    finally:
        os.killpg(xvfb.pid, signal.SIGTERM)
        xvfb.wait(10)
        if ok and not os.environ.get("ZR50_ORCA_KEEP"):
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
