#!/usr/bin/python3
"""What a screen reader sees of the window, through the accessibility bus alone.

Starts the program on a small directory of its own, finds the surname edit by
its accessible name, types a surname into it, presses Find and reads the rows
of the list "Results" (then again with a first name beside the surname) (cells and column headers) back over AT-SPI, as Orca
would, the columns titled and sized as in the settings that the sample
generator writes. Checks the names of every form control, that the status
panel is the window's status bar, whose new count reaches the bus as a name
change, and that the end of the search is announced once through the status
bar's notice.

    /usr/bin/python3 tests/atspi_check.py PROGRAM SAMPLE_GENERATOR

The script gives itself what it needs, so that checks running side by side
share nothing: a virtual display (Xvfb picks a free display number itself), a
runtime folder (where the accessibility bus puts its socket) and a session bus
(dbus-run-session, under which the script runs a second time to do the
checks). Needs Xvfb, dbus, at-spi2-core and python3-pyatspi. Exits 0 when
every check holds, 1 with the failed checks listed otherwise, 77 when a tool
is missing.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree
from xml.sax.saxutils import escape

from virtual_display import start_display

try:
    import pyatspi
    from gi.repository import GLib
except ImportError as error:
    print(f"atspi_check: {error} (install python3-pyatspi)", file=sys.stderr)
    sys.exit(77)

TOWNS = "".join(f"{n};Hidden {n}\n" for n in range(1, 8)) + "10;zeta\n11;Alpha\n"
STREETS = "1;10;Station Road\n2;10;Abbey Lane\n"
SUBSCRIBERS = (
    "020-100001;10;0;x;1;h;1001AB;Smith;Anna;;\n"
    "020-100002;10;1;x;2;h;1002AB;Jones;Bo;;\n"
    "020-100003;11;0;x;3;h;1003AB;Smith;Hendrika\nElisabeth;;\n"
    "020-100004;10;0;x;4;h;1004AB;Brown;Cy;;\n"
)
EXPECTED_ROWS = [
    ["020-100001", "Anna  Smith", "zeta", "Station Road", "1", "1001AB"],
    ["020-100003", "Hendrika Elisabeth  Smith", "Alpha", "", "3", "1003AB"],
]
CONTROL_NAMES = {
    "Town": pyatspi.ROLE_COMBO_BOX,
    "Street": pyatspi.ROLE_COMBO_BOX,
    "Phone area code": pyatspi.ROLE_TEXT,
    "Phone number": pyatspi.ROLE_TEXT,
    "Postal code": pyatspi.ROLE_TEXT,
    "Surname": pyatspi.ROLE_TEXT,
    "Surname match": pyatspi.ROLE_COMBO_BOX,
    "First name": pyatspi.ROLE_TEXT,
    "Keep results": pyatspi.ROLE_CHECK_BOX,
    "Results": pyatspi.ROLE_TABLE,
    "Search progress": pyatspi.ROLE_PROGRESS_BAR,
}

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
    return condition


def sample_columns(generator, work):
    """The (title, width) of each column, in order, in the config.xml that the sample generator writes."""
    sample = os.path.join(work, "sample")
    subprocess.run([generator, "--records", "100", "--out", sample], check=True, stderr=subprocess.DEVNULL)
    listview = ElementTree.parse(os.path.join(sample, "config.xml")).getroot().find("interface/listview")
    columns = []
    while (column := listview.find(f"column{len(columns) + 1}")) is not None:
        columns.append((column.findtext("name"), column.findtext("size")))
    return columns


def config_xml(columns):
    columns = "".join(
        f"<column{i + 1}><name>{escape(title)}</name><size>{width}</size><index>{i}</index></column{i + 1}>"
        for i, (title, width) in enumerate(columns)
    )
    return (
        '<?xml version="1.0"?>\n<quorvale><export><file><seperator>;</seperator></file>'
        "<clipboard><seperator>|</seperator></clipboard></export><data/>"
        f"<interface><listview>{columns}</listview></interface></quorvale>\n"
    )


def pump(seconds):
    """Lets the bus deliver events for a while."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        while context.iteration(False):
            pass
        time.sleep(0.02)


def wait_for(condition, seconds=20):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        pump(0.1)
    return None


def find_application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            continue
    return None


def descendants(root):
    found = []
    stack = [root]
    while stack:
        node = stack.pop()
        if node is None:
            continue
        found.append(node)
        try:
            # The list's cells are read through its table interface, not walked.
            if node.getRole() != pyatspi.ROLE_TABLE:
                stack.extend(node[i] for i in range(node.childCount))
        except Exception:
            continue
    return found


def named(nodes, name, role):
    for node in nodes:
        try:
            if node.name == name and node.getRole() == role:
                return node
        except Exception:
            continue
    return None


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--inside":
        return check_program(sys.argv[2], sys.argv[3])
    if len(sys.argv) != 3:
        print("usage: atspi_check.py PROGRAM SAMPLE_GENERATOR", file=sys.stderr)
        return 2
    if shutil.which("dbus-run-session") is None:
        print("atspi_check: no dbus-run-session (install dbus)", file=sys.stderr)
        return 77
    server, display = start_display()
    if server is None:
        print("atspi_check: no virtual display (install xvfb)", file=sys.stderr)
        return 77
    runtime = tempfile.mkdtemp(prefix="atspi-runtime-")
    try:
        environment = dict(os.environ, DISPLAY=display, XDG_RUNTIME_DIR=runtime)
        return subprocess.call(["dbus-run-session", "--", sys.executable, os.path.abspath(__file__), "--inside",
                                os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])], env=environment)
    finally:
        server.terminate()
        server.wait(10)
        shutil.rmtree(runtime, ignore_errors=True)


def check_program(program_file, generator_file):
    work = tempfile.mkdtemp(prefix="atspi-check-")
    program = subprocess.Popen
    try:
        columns = sample_columns(generator_file, work)
        configured = [title for title, _ in columns]
        check(len(configured) == len(EXPECTED_ROWS[0]) and all(configured),
              f"a title for each of the {len(EXPECTED_ROWS[0])} columns in the sample's settings (saw {configured})")
        # The program reads config.xml and the data files beside itself.
        shutil.copy(program_file, os.path.join(work, "quorvale"))
        for name, text in (("config.xml", config_xml(columns)), ("town.txt", TOWNS), ("street.txt", STREETS)):
            with open(os.path.join(work, name), "w", encoding="ascii") as out:
                out.write(text)
        with open(os.path.join(work, "subscriber.txt"), "wb") as out:
            out.write(SUBSCRIBERS.encode("ascii"))

        environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1",
                           QT_QPA_PLATFORM="xcb")
        program = subprocess.Popen([os.path.join(work, "quorvale")], env=environment)

        # A shown object is asked its role and name after the event, not in
        # the handler: a call that fails there, on a busy bus, would drop
        # the event unseen. A renaming is read at once, for the name it gave.
        renamed = []
        showings = []
        unanswered = []

        def on_name_change(event):
            try:
                if event.source.getRole() == pyatspi.ROLE_STATUS_BAR:
                    renamed.append(event.source.name)
            except Exception as error:
                unanswered.append(repr(error))

        def on_shown(event):
            if event.detail1 == 1:
                showings.append(event.source)

        def of_role(source, role):
            for _ in range(3):
                try:
                    return source.getRole() == role
                except Exception as error:
                    unanswered.append(repr(error))
            return False

        notices = []

        def announced():
            while showings:
                source = showings.pop(0)
                if of_role(source, pyatspi.ROLE_NOTIFICATION):
                    notices.append(source.name)
            return notices

        pyatspi.Registry.registerEventListener(on_name_change, "object:property-change:accessible-name")
        pyatspi.Registry.registerEventListener(on_shown, "object:state-changed:showing")

        app = wait_for(lambda: find_application(program.pid))
        if not check(app is not None, "the program's application on the accessibility bus"):
            return 1
        status = wait_for(lambda: named(descendants(app), "Not searching", pyatspi.ROLE_STATUS_BAR))
        check(status is not None, 'a status bar "Not searching" (the status panel after start-up)')
        nodes = descendants(app)
        for name, role in CONTROL_NAMES.items():
            check(named(nodes, name, role) is not None, f'a {pyatspi.Role(role)} named "{name}"')

        match = named(nodes, "Surname match", pyatspi.ROLE_COMBO_BOX)
        if check(match is not None, "the surname's match choice"):
            value = match.queryText().getText(0, -1)
            check(value == "exactly", f'the match choice reads "exactly" (saw {value!r})')
        surname = named(nodes, "Surname", pyatspi.ROLE_TEXT)
        first_name = named(nodes, "First name", pyatspi.ROLE_TEXT)
        find = named(nodes, "Find", pyatspi.ROLE_PUSH_BUTTON)
        table = named(nodes, "Results", pyatspi.ROLE_TABLE)
        if not (check(surname is not None, "the surname edit") and check(find is not None, "the Find button")
                and check(table is not None, "the result list")):
            return 1
        # The empty list: its header children and column descriptions carry
        # the titles. (Table.GetColumnHeader answers nothing here: Qt's bridge
        # finds a column's header through the cell of the first row.)
        headers = [table.getChildAtIndex(i) for i in range(table.childCount)]
        titles = [child.name for child in headers if child.getRole() == pyatspi.ROLE_TABLE_COLUMN_HEADER]
        check(titles == configured, f"the empty list's column headers {configured} (saw {titles})")
        descriptions = [table.queryTable().getColumnDescription(column) for column in range(6)]
        check(descriptions == configured, f"the empty list's column descriptions {configured} (saw {descriptions})")
        surname.queryEditableText().setTextContents("Smith")
        check(wait_for(lambda: surname.queryText().getText(0, -1) == "Smith", 5), 'the surname edit holds "Smith"')
        action = find.queryAction()
        press = [i for i in range(action.nActions) if action.getName(i) in ("Press", "press", "click")]
        check(bool(press), "a press action on Find")
        action.doAction(press[0] if press else 0)

        final = "2 records matching your search criteria"
        check(wait_for(lambda: named(descendants(app), final, pyatspi.ROLE_STATUS_BAR)) is not None,
              f'the status panel reads "{final}"')
        # Events reach the bus after the state they tell of, late on a busy
        # machine: each is waited for as long as the state.
        check(wait_for(lambda: final in renamed), f'a name change to "{final}" reached the bus (saw {renamed})')
        check(wait_for(lambda: announced()) and announced() == [final],
              f'the end of the search announced once as "{final}" (saw {announced()}; unanswered calls: {unanswered})')

        cells = table.queryTable()
        check(cells.nColumns == 6, f"6 columns (saw {cells.nColumns})")
        check(cells.nRows == len(EXPECTED_ROWS), f"{len(EXPECTED_ROWS)} rows (saw {cells.nRows})")
        for column, title in enumerate(configured):
            header = cells.getColumnHeader(column)
            check(header is not None and header.name == title,
                  f'column {column} header "{title}" (saw {header.name if header else None!r})')
        for row, expected in enumerate(EXPECTED_ROWS[: cells.nRows]):
            seen = [cells.getAccessibleAt(row, column).name for column in range(6)]
            check(seen == expected, f"row {row} {expected} (saw {seen})")

        # A first name beside the surname: one of the record's given names.
        if check(first_name is not None, "the first-name edit"):
            first_name.queryEditableText().setTextContents("Elisabeth")
            action.doAction(press[0] if press else 0)
            one = "1 records matching your search criteria"
            check(wait_for(lambda: named(descendants(app), one, pyatspi.ROLE_STATUS_BAR)) is not None,
                  f'with the first name "Elisabeth", the status panel reads "{one}"')
            seen = [table.queryTable().getAccessibleAt(0, column).name for column in range(6)]
            check(seen == EXPECTED_ROWS[1], f"with the first name, the row {EXPECTED_ROWS[1]} (saw {seen})")
    finally:
        if program is not subprocess.Popen:
            program.terminate()
            try:
                program.wait(10)
            except subprocess.TimeoutExpired:
                program.kill()
        shutil.rmtree(work, ignore_errors=True)

    for failure in failures:
        print(f"atspi_check: missing: {failure}", file=sys.stderr)
    if not failures:
        print("atspi_check: the form, the Find button, the status panel and the rows read over AT-SPI")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
