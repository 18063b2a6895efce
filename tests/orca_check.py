#!/usr/bin/python3
"""The window as a blind user hears it: a session with Orca, keys only.

Starts Orca and the program on a directory of its own (5,000 towns, or the
directory given with --data), drives the window with keys as a person would
(Down on the town picker, Tab through the form, a surname, Down and Up on
its match, Enter, into the list, Down, Select all, Copy, the File menu) and checks what Orca says, read
from Orca's debug log ("SPEECH OUTPUT" lines):

- the window is spoken within 2 seconds of appearing, the focus on the town
  picker;
- the town picker is spoken with its value, "(Search in all towns)", and the
  town that Down picks is spoken;
- "Phone area code", "Phone number", "Surname" and "First name" are spoken on
  their first visits;
- the surname's match choice is spoken with its value, "exactly", and the
  entries that Down and Up pick;
- "N records matching your search criteria" once after Enter, and nothing of
  the count before;
- Orca's status-bar command reads the count;
- entering the list speaks its first row, Down the second;
- Select all and Copy say how many rows;
- the File menu opens (Alt held, then F) and its first item is spoken with its shortcut.

    /usr/bin/python3 tests/orca_check.py PROGRAM [--data DIR]

Every wait polls the log or the display against a deadline, and the whole
check against one of its own (CHECK_SECONDS). The check runs in a PID
namespace of its own (unshare --pid --fork --mount-proc --kill-child; with a
user namespace too when not run as root), whose first process it is: another
Orca of the same user, which Orca would refuse to start beside, is not seen
there and is left alone, and every process the check starts ends with it,
also when the check is killed from outside. It has its own temporary home,
XDG folders, runtime folder, sound server (PulseAudio with a null sink, its
socket in the runtime folder), speech-dispatcher (its output configured in
the home), session bus (dbus-run-session) and display (Xvfb); nothing is
written outside it. Before Orca starts, one line is spoken through
speech-dispatcher: speech that cannot start fails the check within
SPEECH_SECONDS, with what is missing. Exits 0 when every check holds, 1 with
the failed checks listed, 77 when a tool is missing or no PID namespace can
be made.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import tty

from virtual_display import start_display

TITLES = ["Phone", "Name", "Town", "Street", "No.", "Postal code"]
WIDTHS = ["90", "150", "80", "100", "40", "70"]
TOWN_COUNT = 5000
SURNAME = "Jansen"
# The generated directory: seven towns the picker does not offer, then 5,000
# towns whose names come in no order (as in a real town file, where each town
# sorted in before the current entry moved it); Jansen lives 25 times in the
# town that sorts first.
FIRST_TOWN = 8
JANSEN_ROWS = 25
WAIT = 20
# Speech that works says its test line in about 3 s; Orca, its first line
# in about 2 s.
SPEECH_SECONDS = 20
ORCA_START_SECONDS = 20
# The whole check, including start-up and clean-up: about 10 s when it
# works; below the test's time limit in tests/CMakeLists.txt.
CHECK_SECONDS = 120
# Tools the check needs, with the Debian package of each
# (scripts/install-deps test installs them).
TOOLS = (("orca", "orca"), ("openbox", "openbox"), ("Xvfb", "xvfb"), ("xdotool", "xdotool"),
         ("dbus-run-session", "dbus"), ("unshare", "util-linux"), ("speech-dispatcher", "speech-dispatcher"),
         ("spd-say", "speech-dispatcher"), ("pulseaudio", "pulseaudio"), ("pactl", "pulseaudio-utils"))
IN_NAMESPACE = "ORCA_CHECK_IN_NAMESPACE"

failures = []
quoted = []


def check(condition, what, line=None):
    if condition:
        quoted.append((what, line))
    else:
        failures.append(what)
    return condition


def town_name(number):
    # 7919 is prime to 10000: 5,000 different names.
    return f"Town {(number * 7919) % 10000:04d}"


PICKED_TOWN = min(range(FIRST_TOWN, FIRST_TOWN + TOWN_COUNT), key=town_name)


def write_generated_directory(folder):
    with open(os.path.join(folder, "town.txt"), "w", encoding="ascii") as out:
        for number in range(1, 8):
            out.write(f"{number};Hidden {number}\n")
        for number in range(FIRST_TOWN, FIRST_TOWN + TOWN_COUNT):
            out.write(f"{number};{town_name(number)}\n")
    with open(os.path.join(folder, "street.txt"), "w", encoding="ascii") as out:
        for number in range(FIRST_TOWN, FIRST_TOWN + TOWN_COUNT):
            out.write(f"{number};{number};Dorpsstraat\n{number};{number};Kerkweg\n")
    with open(os.path.join(folder, "subscriber.txt"), "w", encoding="ascii") as out:
        for row in range(1000):
            town = PICKED_TOWN if row % 40 == 0 else FIRST_TOWN + row % TOWN_COUNT
            surname = SURNAME if row % 2 == 0 else "de Vries"
            out.write(f"020-{1000000 + row};{town};{row % 2};x;{row % 90 + 1};h;{1000 + row}AB;{surname};Anna;;\n")


def town_names(data):
    with open(os.path.join(data, "town.txt"), encoding="cp1252", errors="replace") as towns:
        return {line.rstrip("\r\n").split(";", 1)[-1] for line in towns}


def expected_first_phones():
    """The phone numbers of the first two rows the search lists."""
    phones = [f"020-{1000000 + row}" for row in range(1000) if row % 40 == 0 and row % 2 == 0]
    assert len(phones) == JANSEN_ROWS
    return phones[:2]


def config_xml(data):
    columns = "".join(
        f"<column{i + 1}><name>{TITLES[i]}</name><size>{WIDTHS[i]}</size><index>{i}</index></column{i + 1}>"
        for i in range(6))
    locations = "".join(f"<{name}>{os.path.join(data, name)}</{name}>"
                        for name in ("town.txt", "street.txt", "subscriber.txt"))
    return ('<?xml version="1.0"?>\n<quorvale><export><file><seperator>;</seperator></file>'
            "<clipboard><seperator>|</seperator></clipboard></export>"
            f"<data><location>{locations}</location></data>"
            f"<interface><listview>{columns}</listview></interface></quorvale>\n")


class SpeechLog:
    """Orca's debug log, read as it grows: the spoken lines with their times."""

    # "SPEECH OUTPUT: 'text'", then maybe " voice=name", then the voice's settings.
    LINE = re.compile(r"^(\d\d):(\d\d):(\d\d\.\d+) - SPEECH OUTPUT: '(.*)'(?: voice=\S+)? ?(?:\{[^{}]*\})?$")

    def __init__(self, path):
        self.path = path
        self.offset = 0
        self.lines = []  # (seconds of the day, text)

    def read(self):
        try:
            with open(self.path, "rb") as log:
                log.seek(self.offset)
                data = log.read()
        except FileNotFoundError:
            return
        # Only whole lines: the rest is read next time.
        end = data.rfind(b"\n") + 1
        self.offset += end
        for line in data[:end].decode("utf-8", errors="replace").splitlines():
            match = self.LINE.match(line)
            if match:
                seconds = int(match[1]) * 3600 + int(match[2]) * 60 + float(match[3])
                self.lines.append((seconds, match[4]))

    def mark(self):
        self.read()
        return len(self.lines)

    def wait_for(self, pattern, since, seconds=WAIT):
        """The first spoken line from index `since` on matching `pattern`."""
        expression = re.compile(pattern)
        deadline = time.monotonic() + seconds
        while True:
            self.read()
            for index in range(since, len(self.lines)):
                if expression.search(self.lines[index][1]):
                    return index
            if time.monotonic() > deadline:
                return None
            time.sleep(0.05)

    def text(self, index):
        return self.lines[index][1] if index is not None else None

    def since(self, start):
        self.read()
        return [text for _, text in self.lines[start:]]

    def lines_between(self, start, end):
        return [text for _, text in self.lines[start:end]]


def seconds_of_day():
    now = time.time()
    local = time.localtime(now)
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec + (now % 1)


def wait_until(condition, seconds=WAIT):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    return None


def xdotool(*arguments):
    return subprocess.run(["xdotool", *arguments], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          text=True).stdout.strip()


def visible_window():
    return xdotool("search", "--onlyvisible", "--name", "^Quorvale")


class Silent(Exception):
    """Orca said nothing at all after a key: the rest would wait in vain."""


class Session:
    def __init__(self, log):
        self.log = log

    def key(self, keys, expect, what, seconds=WAIT):
        """Presses `keys` and waits for a spoken line matching `expect`."""
        start = self.log.mark()
        xdotool("key", "--clearmodifiers", *keys.split())
        index = self.log.wait_for(expect, start, seconds)
        heard = self.log.since(start)
        check(index is not None, f"{what}: a line matching {expect!r} (heard {heard})", self.log.text(index))
        if index is None and not heard:
            raise Silent(f"Orca said nothing in {seconds} s after {keys} ({what})")
        return start, index


def run_session(program, data, work):
    log = SpeechLog(os.path.join(work, "orca-debug.log"))
    say = Session(log)

    started = seconds_of_day()
    app = subprocess.Popen([program], stdout=subprocess.DEVNULL, stderr=open(os.path.join(work, "program.log"), "w"))
    try:
        if not check(wait_until(visible_window) is not None, "the window appears"):
            return
        appeared = seconds_of_day()
        frame = log.wait_for(r"^Quorvale v0\.12b frame", 0)
        if check(frame is not None, "the window is spoken", log.text(frame)):
            delay = log.lines[frame][0] - appeared
            check(delay <= 2.0, f"the window spoken within 2 s of appearing (after {delay:.2f} s)",
                  f"{log.text(frame)} ({delay:.2f} s after the window appeared, "
                  f"{appeared - started:.2f} s after the start)")
        town = log.wait_for(r"^Town combo box", 0)
        check(town is not None, "the focus on Town is spoken", log.text(town))
        check(town is not None and log.wait_for(r"^\(Search in all towns\)$", town) is not None,
              "the town picker's value at the start", "(Search in all towns)")
        # The picker's second entry: the first town in sorted order.
        start, picked = say.key("Down", re.escape(town_name(PICKED_TOWN)) if data is None else r"[^ ]$",
                                "Down on Town")
        if data is not None and picked is not None:
            check(log.text(picked).rstrip(".") in town_names(data), "Down on Town speaks a town of the town file")
        say.key("Tab", r"^Phone area code", "first visit of the area code")
        say.key("Tab", r"^Phone number", "first visit of the number")
        say.key("Tab", r"^Street combo box", "Tab to Street")
        say.key("Tab", r"^Postal code", "first visit of the postal code")
        say.key("Tab", r"^Surname", "first visit of the surname")
        typed = log.mark()
        xdotool("type", "--delay", "20", SURNAME)
        check(log.wait_for(r"^n $", typed) is not None, "the surname typed, its last letter echoed")
        start, _ = say.key("Tab", r"^Surname match combo box", "Tab to the surname's match")
        check(log.wait_for(r"^exactly\.?$", start) is not None, "the match's value on reaching it", "exactly")
        say.key("Down", r"^with \* and \?", "Down on the match")
        say.key("Up", r"^exactly", "Up on the match")
        say.key("Tab", r"^First name", "first visit of the first name")
        start, found = say.key("Return", r"(\d+) records matching your search criteria", "Find by Enter")
        count = None
        if found is not None:
            count = int(re.search(r"(\d+) records", log.text(found))[1])
            if data is None:
                check(count == JANSEN_ROWS, f"{JANSEN_ROWS} rows found (heard {count})")
        searched = start
        say.key("Tab", r"^Keep results check box", "Tab to Keep results")
        say.key("Tab", r"^Find push button", "Tab to Find")
        start, entered = say.key("Tab", rf"table with {count if count is not None else ''}\d* rows 6 columns",
                                 "Tab into the list")
        phones = expected_first_phones() if data is None else None
        first_row = log.wait_for(re.escape(phones[0]) if phones else r"^\d+-\d+\.$", start)
        check(first_row is not None and (entered is None or first_row > entered),
              "the first row's phone number on entering the list", log.text(first_row))
        if first_row is not None:
            row_cells = [text for _, text in log.lines[first_row:first_row + 6]]
            quoted.append(("the first row's cells on entering the list", " | ".join(row_cells)))
        say.key("Down", re.escape(phones[1]) if phones else r"^\d+-\d+\.$", "Down to the second row")
        # In the list, where Enter presses nothing (the keypad's Enter in a
        # form field would reach the window and search again).
        before_command = log.mark()
        say.key("KP_Insert+KP_Enter KP_Insert+KP_Enter", r"records matching your search criteria status ?bar",
                "Orca's status-bar command")
        # Every refresh of the search has had its turn by now: the count was
        # said once, at the end.
        heard = [text for text in log.lines_between(searched, before_command)
                 if re.search(r"records matching your search criteria\.?$", text)]
        check(len(heard) == 1, f"the count spoken once, at the end of the search (heard {heard})",
              heard[0] if heard else None)
        rows = min(count, 5000) if count is not None else None
        say.key("ctrl+a", rf"^{count} rows selected" if count is not None else r"rows selected", "Select all")
        say.key("ctrl+c", rf"^{rows} rows copied to the clipboard" if rows is not None else r"rows copied",
                "Copy")
        # Alt held until Orca has heard it, then F: after a quick Alt+F the
        # window is activated anew just after the menu is shown, and the
        # menu closes (not mended: see the README). On a busy machine a held
        # Alt can still come out as a quick one, twice in a row beside three
        # test suites under way: up to four tries then.
        for attempt in (1, 2, 3, 4):
            start = log.mark()
            xdotool("keydown", "alt")
            check(log.wait_for(r"^left alt", start) is not None, "Alt heard")
            xdotool("key", "f")
            item = log.wait_for(r"^New search", start, WAIT / 2)
            xdotool("keyup", "alt")
            if item is not None:
                break
            quoted.append((f"the File menu not heard on try {attempt}", " | ".join(log.since(start))))
            xdotool("key", "Escape")
        check(item is not None and "Ctrl+N" in log.text(item),
              f"the File menu's first item with its shortcut (heard {log.since(start)})", log.text(item))
        say.key("Escape", r".", "closing the menu")
    except Silent as silence:
        check(False, f"{silence}; the rest of the session was not tried")
    finally:
        stop(app)


def stop(process):
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def copy_terminal(master, path):
    """Copies what Orca writes to its debug terminal into `path`, as it comes."""
    with open(path, "ab", buffering=0) as log:
        while True:
            try:
                data = os.read(master, 65536)
            except OSError:
                return
            if not data:
                return
            log.write(data.replace(b"\r\n", b"\n"))


def start_orca(prefs, terminal, log):
    """Orca, once it says "Screen reader on"; None if it did not."""
    start = log.mark()
    orca = subprocess.Popen(["orca", "-u", prefs, "--debug-file=" + terminal],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + ORCA_START_SECONDS
    while time.monotonic() < deadline and orca.poll() is None:
        if log.wait_for(r"^Screen reader on", start, 0.5) is not None:
            return orca
    return None


def inside(program, data, work):
    """Under the session bus: the window manager, Orca, then the session."""
    window_manager = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    prefs = os.path.join(work, "orca-prefs")
    os.makedirs(prefs)
    # Orca writes its debug log through a buffer that a file would hold back
    # for kilobytes; to a terminal it writes each line as it is made.
    master, terminal = os.openpty()
    tty.setraw(terminal)
    copier = threading.Thread(target=copy_terminal, args=(master, os.path.join(work, "orca-debug.log")), daemon=True)
    copier.start()
    orca = None
    try:
        log = SpeechLog(os.path.join(work, "orca-debug.log"))
        orca = start_orca(prefs, os.ttyname(terminal), log)
        if check(orca is not None, f"Orca has started and said \"Screen reader on\" within {ORCA_START_SECONDS} s "
                 f"(heard {log.since(0)})"):
            run_session(program, data, work)
    finally:
        stop(orca)
        stop(window_manager)
        os.close(terminal)
        copier.join(10)
        os.close(master)
    keep = os.environ.get("ORCA_CHECK_KEEP_LOG")
    if keep:
        shutil.copy(os.path.join(work, "orca-debug.log"), keep)
    for what, line in quoted:
        if line is not None:
            print(f"orca_check: {what}: {line!r}")
    for failure in failures:
        print(f"orca_check: failed: {failure}", file=sys.stderr)
    if not failures:
        print("orca_check: the window, the form, the search, the list and the menu as Orca speaks them")
    return 1 if failures else 0


def namespace_command():
    """unshare's words for a PID namespace whose first process is the command that follows.

    --kill-child: when unshare ends, however it ends, that first process is
    killed, and with it every process of the namespace."""
    command = ["unshare", "--pid", "--fork", "--mount-proc", "--kill-child"]
    if os.geteuid() != 0:
        command[1:1] = ["--user", "--map-root-user"]
    return command


def tail(path, lines=15):
    try:
        with open(path, encoding="utf-8", errors="replace") as text:
            return "".join(text.readlines()[-lines:])
    except OSError:
        return ""


def speechd_config(home):
    """speech-dispatcher's settings in the check's own home: espeak-ng through PulseAudio."""
    folder = os.path.join(home, ".config", "speech-dispatcher")
    os.makedirs(folder)
    with open(os.path.join(folder, "speechd.conf"), "w", encoding="ascii") as out:
        out.write('LogLevel 3\nLogDir "default"\nAudioOutputMethod "pulse"\nDefaultModule espeak-ng\n'
                  'AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"\n')


def start_sound_server(runtime, environment, log_path):
    """PulseAudio with a null sink, reached through a socket in the runtime folder; None if it did not answer."""
    socket = os.path.join(runtime, "pulse-native")
    server = subprocess.Popen(
        ["pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "-n", "--disable-shm=yes", "--use-pid-file=no",
         "-L", "module-null-sink sink_name=nowhere",
         "-L", f"module-native-protocol-unix socket={socket} auth-anonymous=1",
         "--log-target=file:" + log_path],
        env=environment, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    environment["PULSE_SERVER"] = "unix:" + socket
    answered = wait_until(lambda: server.poll() is None and subprocess.run(
        ["pactl", "info"], env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0,
        SPEECH_SECONDS)
    return server if answered else None


def speech_problem(environment, root):
    """Speaks one line through speech-dispatcher; what went wrong, or None."""
    try:
        said = subprocess.run(["spd-say", "--wait", "Quorvale"], env=environment, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=SPEECH_SECONDS)
    except subprocess.TimeoutExpired:
        problem = f"spd-say did not finish speaking within {SPEECH_SECONDS} s"
    else:
        if said.returncode == 0:
            return None
        problem = f"spd-say failed with status {said.returncode}: {said.stdout.strip()}"
    logs = []
    for folder, _, files in os.walk(root):
        if "speech-dispatcher" in folder:
            logs += [f"{os.path.join(folder, name)}:\n{tail(os.path.join(folder, name))}" for name in files
                     if name.endswith(".log")]
    return (f"speech does not start: {problem} (speech-dispatcher with its espeak-ng module, through the "
            "sound server of the check)" + ("\n" + "\n".join(logs) if logs else ""))


def end_everything_else():
    """As the namespace's first process: every other process of the check ends now.

    SIGTERM first, so that Xvfb and the sound server remove their sockets and
    lock files from the shared /tmp; SIGKILL for whatever is left after 5 s."""
    for signal_number, seconds in ((signal.SIGTERM, 5), (signal.SIGKILL, None)):
        try:
            os.kill(-1, signal_number)
        except ProcessLookupError:
            return
        deadline = time.monotonic() + seconds if seconds is not None else None
        while deadline is None or time.monotonic() < deadline:
            try:
                pid, _ = os.waitpid(-1, os.WNOHANG if deadline is not None else 0)
            except ChildProcessError:
                return
            if pid == 0:
                time.sleep(0.05)


def run_in_namespace(arguments, data):
    """The check proper, as the first process of its own PID namespace."""
    def out_of_time(*_):
        raise TimeoutError(f"the check did not end within {CHECK_SECONDS} s")

    signal.signal(signal.SIGALRM, out_of_time)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    signal.alarm(CHECK_SECONDS)
    root = tempfile.mkdtemp(prefix="orca-check-")
    # A file system of the namespace's own: the files go with it, also when
    # the check is killed before it cleans up.
    private = subprocess.run(["mount", "-t", "tmpfs", "-o", "mode=0700", "tmpfs", root], stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0
    try:
        home = os.path.join(root, "home")
        runtime = os.path.join(root, "runtime")
        work = os.path.join(root, "work")
        for folder in (home, work):
            os.makedirs(folder)
        os.makedirs(runtime, mode=0o700)
        # ALSA, should anything open it, sends sound nowhere.
        with open(os.path.join(home, ".asoundrc"), "w", encoding="ascii") as out:
            out.write("pcm.!default { type null }\nctl.!default { type hw card 0 }\n")
        speechd_config(home)
        directory = data
        if directory is None:
            directory = os.path.join(work, "directory")
            os.makedirs(directory)
            write_generated_directory(directory)
        # The program reads config.xml beside itself.
        shutil.copy(os.path.abspath(arguments[0]), os.path.join(work, "quorvale"))
        with open(os.path.join(work, "config.xml"), "w", encoding="utf-8") as out:
            out.write(config_xml(directory))

        environment = {key: value for key, value in os.environ.items()
                       if not key.startswith(("XDG_", "DBUS_", "WAYLAND_", "QT_", "AT_SPI", "PULSE_",
                                              "SPEECHD_", IN_NAMESPACE))}
        environment.update(HOME=home, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                           XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                           XDG_CACHE_HOME=os.path.join(home, ".cache"),
                           XDG_STATE_HOME=os.path.join(home, ".local", "state"))
        sound_log = os.path.join(work, "pulseaudio.log")
        if start_sound_server(runtime, environment, sound_log) is None:
            print(f"orca_check: failed: the sound server (PulseAudio with a null sink) did not answer within "
                  f"{SPEECH_SECONDS} s\n{tail(sound_log)}", file=sys.stderr)
            return 1
        problem = speech_problem(environment, root)
        if problem is not None:
            print(f"orca_check: failed: {problem}", file=sys.stderr)
            return 1

        server, display = start_display()
        if server is None:
            print("orca_check: skipped: the virtual display did not start", file=sys.stderr)
            return 77
        environment["DISPLAY"] = display
        return subprocess.call(["dbus-run-session", "--", sys.executable, os.path.abspath(__file__), "--inside",
                                os.path.join(work, "quorvale"), data if data is not None else "-", work],
                               env=environment)
    except TimeoutError as timeout:
        print(f"orca_check: failed: {timeout}; every process of the check was ended", file=sys.stderr)
        return 1
    finally:
        signal.alarm(0)
        end_everything_else()
        if private:
            subprocess.run(["umount", root], stdin=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.rmtree(root, ignore_errors=True)


def main():
    arguments = sys.argv[1:]
    if len(arguments) >= 3 and arguments[0] == "--inside":
        return inside(arguments[1], arguments[2] if arguments[2] != "-" else None, arguments[3])
    data = None
    if len(arguments) == 3 and arguments[1] == "--data":
        data = os.path.abspath(arguments[2])
    elif len(arguments) != 1:
        print("usage: orca_check.py PROGRAM [--data DIR]", file=sys.stderr)
        return 2
    if os.environ.get(IN_NAMESPACE) == "1" and os.getpid() == 1:
        return run_in_namespace(arguments, data)
    for tool, package in TOOLS:
        if shutil.which(tool) is None:
            print(f"orca_check: skipped: no {tool} (install {package}; scripts/install-deps test does)",
                  file=sys.stderr)
            return 77
    unshare = namespace_command()
    probe = subprocess.run([*unshare, "true"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, text=True)
    if probe.returncode != 0:
        print(f"orca_check: skipped: no PID namespace of its own, where another Orca is not seen "
              f"({' '.join(unshare)}: {probe.stderr.strip()})", file=sys.stderr)
        return 77
    # unshare takes this process's place, so that whoever ends this process
    # (CTest at its time limit, with SIGKILL included) ends the namespace.
    os.environ[IN_NAMESPACE] = "1"
    program = os.path.abspath(arguments[0])
    os.execvp(unshare[0], [*unshare, sys.executable, os.path.abspath(__file__), program,
                           *(["--data", data] if data is not None else [])])


if __name__ == "__main__":
    sys.exit(main())
