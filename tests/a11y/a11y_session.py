#!/usr/bin/python3
"""One check of a11y.sh inside its session: openbox, the window, the reader.

    a11y_session.py CHECK TROVIX

Runs as the ordinary user, in the lab's PC namespace, on the session bus of
dbus-run-session (a11y.sh sets all of it up). Starts openbox and the window,
reads the window through AT-SPI (pyatspi) and types with xdotool. Prints what
it saw; exit 0 when the check holds, 1 when it does not, 77 when the window
cannot be read at all (no accessibility bus).

The view read is TROVIX_A11Y_VIEW: "tree" (the device tree) or "table" (the
module table, a tab away: Ctrl+T first), or the view named
TROVIX_A11Y_VIEW_NAME; the table check reads both, from the tree. Either is
read the same way, row by row through the Table interface, a row being the
texts of its cells; a module's row is one with a cell that starts with an
IPv4 address. A row's marks are what its address cell describes in the tree,
its "Status" in the table.
"""

import ipaddress
import json
import os
import re
import subprocess
import sys
import time

import pyatspi

WORK = os.environ["TROVIX_A11Y_WORK"]
VIEW = os.environ.get("TROVIX_A11Y_VIEW", "tree")
START = time.monotonic()

ADDRESS = re.compile(r"^(\d{1,3}(?:\.\d{1,3}){3})\b")
# What the window's texts must never read in the checks below, per language.
OTHER_DEVICE = ("Other device", "Inne urządzenie")
UNRECOGNIZED = ("Unrecognized devices", "Nierozpoznane urządzenia")
FIND_BUTTON = ("Find devices", "Szukaj urządzeń")
SLOW_MODULE = "10.79.1.13"
SLOW_CONTROLLER = "SNET"
# A search of the lab ends within this (the safety end is 15 s).
SEARCH_S = 30
# The texts below in the window's language: 0 English, 1 Polish.
LANGUAGE = 1 if os.environ.get("LANG", "").startswith("pl") else 0


def log(message):
    print(f"[{time.monotonic() - START:6.2f}] {message}", flush=True)


class CheckFailed(Exception):
    pass


def wait_for(what, condition, timeout_s, interval_s=0.1):
    deadline = time.monotonic() + timeout_s
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise CheckFailed(f"timed out after {timeout_s} s waiting for {what}")
        time.sleep(interval_s)


FRAME = None


def wait_active():
    """The main window active (openbox activates it when it maps it, and
    after a dialog closes), or a dialog of it shown, so that a key is not
    typed into nothing."""
    if FRAME is not None:
        wait_for("the window to be active",
                 lambda: FRAME.getState().contains(pyatspi.STATE_ACTIVE) or
                 message_box(FRAME.getApplication()) is not None, 5, 0.05)


def key(*keys):
    """Typed into whatever has the X input focus, as a keyboard does."""
    wait_active()
    subprocess.run(["xdotool", "key", "--clearmodifiers", *keys], check=True)


# ---- The session ----


def start_window_manager():
    # An accessibility bus of an earlier session on this display is gone; the
    # readers would look it up on the screen before asking the session bus.
    subprocess.run(["xprop", "-root", "-remove", "AT_SPI_BUS"], stderr=subprocess.DEVNULL,
                   check=False)
    log_file = open(os.path.join(WORK, "openbox.log"), "w")
    # Its start-up command runs once it manages the screen and has settled its
    # focus: a window mapped earlier may lose the focus to openbox's own.
    ready = os.path.join(WORK, "openbox-ready")
    manager = subprocess.Popen(["openbox", "--startup", f"touch {ready}"], stdout=log_file,
                               stderr=subprocess.STDOUT)
    wait_for("openbox to manage the screen", lambda: os.path.exists(ready), 15)
    return manager


def start_window(program):
    log_file = open(os.path.join(WORK, "trovix.log"), "w")
    import resource
    return subprocess.Popen([program], stdout=log_file, stderr=subprocess.STDOUT, cwd=WORK,
        preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_CORE, (resource.RLIM_INFINITY, resource.RLIM_INFINITY)))


def find_application(process):
    def application():
        if process.poll() is not None:
            raise CheckFailed(f"trovix ended with status {process.returncode}")
        desktop = pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            app = desktop.getChildAtIndex(index)
            try:
                if app is not None and app.get_process_id() == process.pid:
                    return app
            except Exception:
                continue
        return None

    return wait_for("the window on the accessibility bus", application, 30, 0.2)


def descendants(accessible, depth=0, limit=12):
    """Every accessible below accessible (depth-first), skipping the rows of views."""
    if accessible is None or depth > limit:
        return
    yield accessible
    role = accessible.getRole()
    if role in (pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TABLE, pyatspi.ROLE_LIST):
        return
    for index in range(accessible.childCount):
        yield from descendants(accessible.getChildAtIndex(index), depth + 1, limit)


def showing(accessible):
    return accessible.getState().contains(pyatspi.STATE_SHOWING)


def main_frame(app):
    def frame():
        for index in range(app.childCount):
            child = app.getChildAtIndex(index)
            if child.getRole() == pyatspi.ROLE_FRAME and showing(child):
                return child
        return None

    return wait_for("the main window", frame, 30)


DEVICE_TREE = ("Connections and modules", "Połączenia i moduły")
PROPERTY_LIST = ("Properties", "Właściwości")


def find_view(frame, viewed):
    """The device tree by its name; a table: one that is not the property list
    (or the one named TROVIX_A11Y_VIEW_NAME)."""
    roles = (pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TABLE)
    name = os.environ.get("TROVIX_A11Y_VIEW_NAME")

    def wanted(accessible):
        if name:
            return accessible.name == name
        if viewed == "tree":
            return accessible.name in DEVICE_TREE
        return accessible.getRole() == pyatspi.ROLE_TABLE and \
            accessible.name not in PROPERTY_LIST + DEVICE_TREE

    def view():
        for accessible in descendants(frame):
            if accessible.getRole() in roles and showing(accessible) and wanted(accessible):
                return accessible
        return None

    return wait_for(f"the window's {viewed}", view, 30)


def find_button(frame):
    for accessible in descendants(frame):
        if accessible.getRole() == pyatspi.ROLE_PUSH_BUTTON and accessible.name in FIND_BUTTON:
            return accessible
    raise CheckFailed(f"no button named {' or '.join(FIND_BUTTON)}")


def enabled(accessible):
    return accessible.getState().contains(pyatspi.STATE_ENABLED)


def read_rows(view):
    """The view's rows, each a tuple of its cells' texts."""
    table = view.queryTable()
    rows = []
    for row in range(table.nRows):
        cells = []
        for column in range(table.nColumns):
            cell = table.getAccessibleAt(row, column)
            cells.append(cell.name if cell is not None else "")
        rows.append(tuple(cells))
    return rows


_last_written = None


def descriptions(view):
    """Each module row's address and what the row says of its marks, in the
    order of the rows: in the tree what its address cell describes (the
    meaning of the marks over its picture), in the module table its "Status"
    (nothing when that says only "identified")."""
    table = view.queryTable()
    headers = column_headers(view)
    status = TABLE_HEADERS[LANGUAGE][TABLE_HEADERS[0].index("Status")]
    status = headers.index(status) if status in headers else None
    said = []
    for row in range(table.nRows):
        for column in range(table.nColumns):
            cell = table.getAccessibleAt(row, column)
            match = ADDRESS.match(cell.name) if cell is not None else None
            if match:
                text = cell.description
                if status is not None:
                    text = table.getAccessibleAt(row, status).name
                    text = "" if text == IDENTIFIED[LANGUAGE] else text
                said.append((match.group(1), text))
                break
    return said


def stable_rows(view):
    """Two readings in a row that agree, or None: a model changing between two
    cells' reads would show a mix of before and after. Each reading unlike the
    one before goes to readings.txt in the run's folder."""
    global _last_written
    first = read_rows(view)
    second = read_rows(view)
    if first != second:
        return None
    if first != _last_written:
        with open(os.path.join(WORK, "readings.txt"), "a") as readings:
            readings.write(f"-- {time.monotonic() - START:.2f} s\n")
            readings.writelines(" | ".join(row) + "\n" for row in first)
        _last_written = first
    return first


def address_of(row):
    """The module's address: the first cell that starts with one (the tree's
    one cell, a table's address column)."""
    for cell in row:
        match = ADDRESS.match(cell)
        if match:
            return match.group(1)
    return None


def module_rows(rows):
    return [row for row in rows if address_of(row)]


def groups_of(rows):
    """For each module row, the group row it is listed under, if any: the rows
    after a group's row and before the next row that is not a module."""
    group = None
    placed = []
    for row in rows:
        if address_of(row):
            placed.append((row, group))
        else:
            group = row[0] if row and row[0] in UNRECOGNIZED else None
    return placed


def search_over(button):
    return enabled(button)


def wait_search_over(button, what):
    # The button is disabled while a search runs; a search that just ended may
    # still hand its last rows over: a short settle after.
    wait_for(what, lambda: search_over(button), SEARCH_S, 0.1)
    time.sleep(0.5)


def shown_windows():
    """The window's X windows that are shown. Qt leaves its popups (menus) out
    of the windows it lists on the accessibility bus, so a menu is seen here:
    an override-redirect window of the program's class."""
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "Trovix"],
                         capture_output=True, text=True).stdout
    return set(out.split())


def message_box(app):
    for index in range(app.childCount):
        child = app.getChildAtIndex(index)
        if child.getRole() in (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG) and showing(child):
            return child
    return None


def texts_of(accessible):
    texts = []
    for node in descendants(accessible):
        if node.name:
            texts.append(node.name)
        try:
            text = node.queryText()
            if text.characterCount > 0:
                texts.append(text.getText(0, -1))
        except NotImplementedError:
            pass
    return texts


# ---- The module table ----

MODULE_TABLE = ("Modules", "Moduły")
FILTER_FIELD = ("Filter", "Filtr")
TABLE_HEADERS = (("IP", "MAC", "Protocol", "Module", "Controller", "Controller firmware", "Status",
                  "Connection", "Note"),
                 ("IP", "MAC", "Protokół", "Moduł", "Sterownik", "Firmware sterownika", "Stan",
                  "Połączenie", "Notatka"))
NO_ANSWER = ("no answer", "brak odpowiedzi")
IDENTIFIED = ("identified", "zidentyfikowany")
# What the English window's "Status" says of the mixed site's modules.
ENGLISH_STATUS = ("identified", "no answer", "address conflict", "outside")
# The mixed site's modules whose controllers do not answer: nothing listens
# (10.79.1.14), it accepts and never answers (.21), it refuses (.31), the
# module is outside every subnet of the PC (192.168.1.50). Every other module
# answers or is the device itself.
SILENT_MODULES = {"10.79.1.14", "10.79.1.21", "10.79.1.31", "192.168.1.50"}
# One module of the site has a MAC that starts so (sites-mixed1.json).
MAC_SOUGHT = "00:20:4A:0A"


def site_modules():
    """The modules of the lab's mixed site, each (address, its MACs), from
    the site's configurations that a11y.sh copies beside the checks' folders."""
    folder = os.path.join(os.path.dirname(WORK), "site")
    modules = []
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name)) as configuration:
            for device in json.load(configuration)["devices"]:
                macs = {device[protocol]["mac"].upper() for protocol in ("qel", "lantronix", "addp")
                        if protocol in device}
                modules.append((device["ip"], macs))
    return modules


def find_shown(frame, names, roles):
    """The shown accessible of one of the roles named one of names, or None."""
    for accessible in descendants(frame):
        if accessible.getRole() in roles and accessible.name in names and showing(accessible):
            return accessible
    return None


def focused(accessible):
    return accessible.getState().contains(pyatspi.STATE_FOCUSED)


def column_headers(view):
    table = view.queryTable()
    headers = []
    for column in range(table.nColumns):
        header = table.getColumnHeader(column)
        headers.append(header.name if header is not None else "")
    return headers


def selected_rows(view):
    """The rows the view has selected, each a tuple of its cells' texts. By
    their cells' states: Qt's tree gives its selected rows (getSelectedRows)
    by their row under their parent, not among the rows it shows."""
    table = view.queryTable()
    rows = read_rows(view)
    return [rows[row] for row in range(len(rows))
            if table.getAccessibleAt(row, 0).getState().contains(pyatspi.STATE_SELECTED)]


def field_text(field):
    return field.queryText().getText(0, -1)


def type_text(text):
    """Typed as keys, into whatever has the X input focus."""
    wait_active()
    subprocess.run(["xdotool", "type", "--clearmodifiers", "--delay", "30", text], check=True)


def show_table(frame):
    """Ctrl+T from the tree: the module table shown, with the keyboard in it."""
    key("ctrl+t")
    table = wait_for("the module table", lambda: find_shown(frame, (MODULE_TABLE[LANGUAGE],),
                                                           (pyatspi.ROLE_TABLE,)), 10)
    wait_for("the keyboard in the table", lambda: focused(table), 5)
    return table


def check_table_rows(table, rows):
    """The table's columns by their headers (what the Polish window calls
    them too); every module of the site in one row of its own, the silent
    controllers said so and no other, the addresses as numbers in order."""
    headers = column_headers(table)
    log(f"the table {table.name!r}, columns " + " | ".join(headers))
    if tuple(headers) != TABLE_HEADERS[LANGUAGE]:
        raise CheckFailed(f"the table's columns are {headers}, not {list(TABLE_HEADERS[LANGUAGE])}")
    ip, mac, status = 0, 1, TABLE_HEADERS[0].index("Status")
    for row in rows:
        log("  " + " | ".join(row))
    problems = []
    modules = site_modules()
    for address, macs in modules:
        listed = [row for row in rows if row[ip] == address and row[mac].upper() in macs]
        if len(listed) != 1:
            problems.append(f"{address} ({', '.join(sorted(macs))}) listed {len(listed)} times")
    if len(rows) != len(modules):
        problems.append(f"{len(rows)} rows for the site's {len(modules)} modules")
    for row in rows:
        silent = NO_ANSWER[LANGUAGE] in row[status]
        if silent != (row[ip] in SILENT_MODULES):
            problems.append(f"{row[ip]} {row[mac]}: status {row[status]!r}")
    if LANGUAGE != 0:
        english = [f"{row[ip]}: {row[status]}" for row in rows
                   if any(word in row[status] for word in ENGLISH_STATUS)]
        if english:
            problems.append(f"statuses in English: {english}")
    numbers = [ipaddress.IPv4Address(row[ip]) for row in rows]
    if numbers != sorted(numbers):
        problems.append("the addresses are not in numeric order: " +
                        ", ".join(row[ip] for row in rows))
    if sorted(row[ip] for row in rows) == [row[ip] for row in rows]:
        problems.append("the site has no addresses whose order as text differs (10.79.1.9, "
                        "10.79.1.10): the order is not tried")
    if problems:
        raise CheckFailed("the table's rows:\n" + "\n".join(problems))


class TReadings:
    """The view read every 50 ms for at most SEARCH_S: iterating yields each
    stable reading, counted, and counts the torn ones it leaves out."""

    def __init__(self, view):
        self.view = view
        self.count = self.torn = 0

    def __iter__(self):
        deadline = time.monotonic() + SEARCH_S
        while time.monotonic() < deadline:
            rows = stable_rows(self.view)
            if rows is None:
                self.torn += 1
                continue
            self.count += 1
            yield rows
            time.sleep(0.05)

    def __str__(self):
        return f"{self.count} readings ({self.torn} torn)"


# ---- The checks ----


def check_slow(app, frame, view, button):
    """The start-up search while 10.79.1.13's controller takes 2.5 s."""
    readings = TReadings(view)
    asking = 0
    wrong = []
    named = None
    for rows in readings:
        for row, group in groups_of(rows):
            if address_of(row) != SLOW_MODULE:
                continue
            text = " | ".join(row)
            if any(other in text for other in OTHER_DEVICE) or group is not None:
                wrong.append(f"reading {readings.count}: {text}" +
                             (f" (under {group})" if group else ""))
            elif SLOW_CONTROLLER in text:
                named = text
            else:
                asking += 1
        if named and search_over(button):
            break
    log(f"{readings}, {asking} with {SLOW_MODULE} still asked")
    if wrong:
        raise CheckFailed(f"{SLOW_MODULE} shown as unrecognised in {len(wrong)} readings:\n" +
                          "\n".join(wrong[:10]))
    if not named:
        raise CheckFailed(f"{SLOW_MODULE} never showed its controller's name")
    if asking == 0:
        log("note: no reading caught the controller still being asked")
    log(f"then: {named}")
    # What the marks show is said: a controller that did not answer, modules
    # sharing an address, one outside its connection's subnet.
    wait_search_over(button, "the search's end")
    said = descriptions(view)
    for address, description in said:
        if description:
            log(f"  {address}: {description!r}")
    for address, wanted in (("10.79.1.14", "no answer"), ("10.79.1.50", "Address conflict"),
                            ("192.168.1.50", "outside")):
        if not any(a == address and wanted.lower() in d.lower() for a, d in said):
            raise CheckFailed(f"{address} is not described with {wanted!r}")
    if any(a == "10.79.1.10" and d for a, d in said):
        raise CheckFailed("10.79.1.10, which answered, is described with a mark")


def check_second(app, frame, view, button):
    """A second search (F5), read every 50 ms from the key to its end; its
    end, marks included, as the first's."""
    wait_search_over(button, "the start-up search's end")
    first = wait_for("a stable reading", lambda: stable_rows(view), 10)
    first_modules = module_rows(first)
    log(f"after the first search: {len(first_modules)} module rows")
    for row in first_modules:
        log("  " + " | ".join(row))
    if len(first_modules) < 10:
        raise CheckFailed("the first search found fewer than 10 modules: is the lab up?")
    first_addresses = sorted(address_of(row) for row in first_modules)
    first_said = descriptions(view)

    key("F5")
    wait_for("the second search to start", lambda: not search_over(button), 5, 0.02)
    readings = TReadings(view)
    problems = []
    over_since = None
    last = None
    for rows in readings:
        last = rows
        modules = module_rows(rows)
        texts = [" | ".join(row) for row in modules]
        twice = sorted({text for text in texts if texts.count(text) > 1})
        addresses = sorted(address_of(row) for row in modules)
        if twice:
            problems.append(f"reading {readings.count}: twice: {twice}")
        if addresses != first_addresses:
            missing = sorted(set(first_addresses) - set(addresses))
            extra = [a for a in set(addresses) if addresses.count(a) > first_addresses.count(a)]
            problems.append(f"reading {readings.count}: missing {missing}, "
                            f"more than before {extra}")
        elif modules != first_modules:
            changed = [" | ".join(row) for row in modules if row not in first_modules]
            problems.append(f"reading {readings.count}: rows not as before: {changed}")
        # Read on for a second after the end: nothing may change then either.
        if search_over(button):
            over_since = over_since or time.monotonic()
            if time.monotonic() - over_since > 1.0:
                break
    log(f"second search: {readings}")
    if over_since is None:
        raise CheckFailed("the second search did not end")
    if problems:
        raise CheckFailed(f"{len(problems)} readings differ from the first search's end:\n" +
                          "\n".join(problems[:15]))
    if last != first:
        raise CheckFailed("the end differs from the first search's end")
    # The marks too, and what the reader hears of them.
    said = descriptions(view)
    if said != first_said:
        raise CheckFailed("the marks differ from the first search's end: " +
                          str([pair for pair in said if pair not in first_said]))


def end_and_copy():
    """End, then Ctrl+C: what the clipboard then holds."""
    subprocess.run(["xclip", "-selection", "clipboard", "-i", "/dev/null"], check=True)
    key("End")
    time.sleep(0.3)
    key("ctrl+c")
    return wait_for("the clipboard", lambda: subprocess.run(
        ["xclip", "-selection", "clipboard", "-o"], capture_output=True, text=True).stdout, 5)


def check_keyboard(app, frame, view, button):
    """Keys alone from the start: End, Ctrl+C, Shift+F10, Enter, a failing opener."""
    wait_search_over(button, "the start-up search's end")
    rows = wait_for("a stable reading", lambda: stable_rows(view), 10)
    last = rows[-1]
    if not address_of(last):
        raise CheckFailed(f"the view's last row is no module: {last}")
    copied = end_and_copy()
    log(f"End, Ctrl+C: {copied!r} (last row: {' | '.join(last)})")
    if copied != address_of(last):
        raise CheckFailed(f"Ctrl+C gave {copied!r}, not the last module's address "
                          f"{address_of(last)}")
    # Find is disabled while a search runs: the keys stay with the tree.
    key("F5")
    wait_for("the search to start", lambda: not search_over(button), 5, 0.02)
    wait_search_over(button, "the search's end")
    copied = end_and_copy()
    log(f"F5, its end, End, Ctrl+C: {copied!r}")
    if copied != address_of(last):
        raise CheckFailed(f"after F5, Ctrl+C gave {copied!r}, not {address_of(last)}")

    before = shown_windows()
    key("shift+F10")
    menu = wait_for("a context menu", lambda: shown_windows() - before, 5)
    geometry = subprocess.run(["xdotool", "getwindowgeometry", menu.pop()], capture_output=True,
                              text=True).stdout.split("\n")
    log(f"Shift+F10: a menu window, {geometry[2].strip() if len(geometry) > 2 else ''}")
    key("Escape")
    wait_for("the menu to close", lambda: shown_windows() == before, 5)

    opened = os.path.join(WORK, "opened.log")
    opener = os.path.join(os.path.dirname(WORK), "bin", "xdg-open")
    key("Return")
    wait_for("the opener to be run", lambda: os.path.exists(opened), 10)
    with open(opened) as log_file:
        asked = log_file.read().strip()
    log(f"Enter: the opener was asked for {asked!r}")
    if address_of(last) not in asked:
        raise CheckFailed(f"Enter opened {asked!r}, not the page of {address_of(last)}")
    # Its end is handled on the window's thread before the reading that follows.
    wait_for("the opener to end", lambda: subprocess.run(
        ["pgrep", "-f", opener], capture_output=True).returncode != 0, 10)
    read_rows(view)
    if message_box(app) is not None:
        raise CheckFailed("a message box showed although the opener succeeded")

    with open(os.path.join(WORK, "opener-status"), "w") as status:
        status.write("3\n")
    key("Return")
    box = wait_for("a warning from the failing opener", lambda: message_box(app), 10)
    said = " / ".join(texts_of(box))
    log(f"failing opener: {said}")
    if address_of(last) not in said:
        raise CheckFailed(f"the warning does not name {address_of(last)}: {said}")
    key("Escape")


def check_table(app, frame, tree, button):
    """The module table with the keyboard alone: Ctrl+T shows it, every
    module in it once, the silent controllers said; Ctrl+F and a MAC's start
    leave the one module, Down goes to it, Escape in the filter brings every
    row back with it selected, Ctrl+T back to the tree keeps it selected."""
    wait_search_over(button, "the start-up search's end")
    table = show_table(frame)
    rows = wait_for("a stable reading", lambda: stable_rows(table), 10)
    check_table_rows(table, rows)
    wanted = [row for row in rows if row[1].upper().startswith(MAC_SOUGHT)]
    if len(wanted) != 1:
        raise CheckFailed(f"the site has {len(wanted)} modules whose MAC starts {MAC_SOUGHT}")

    def reading_of(count):
        """A stable reading of the table of count rows, or None."""
        now = stable_rows(table)
        return now if now is not None and len(now) == count else None

    key("ctrl+f")
    field = wait_for("the filter field", lambda: find_shown(
        frame, (FILTER_FIELD[LANGUAGE],), (pyatspi.ROLE_ENTRY, pyatspi.ROLE_TEXT)), 5)
    wait_for("the keyboard in the filter", lambda: focused(field), 5)
    type_text(MAC_SOUGHT)
    wait_for("the text in the filter", lambda: field_text(field) == MAC_SOUGHT, 5)
    left = wait_for("the filter to leave one row", lambda: reading_of(1), 5)
    log(f"Ctrl+F, {field_text(field)!r}: " + " / ".join(" | ".join(row) for row in left))
    if left != wanted:
        raise CheckFailed(f"the filter left {left}, not {wanted}")
    key("Down")
    wait_for("the keyboard in the table", lambda: focused(table), 5)
    if selected_rows(table) != wanted:
        raise CheckFailed(f"Down selected {selected_rows(table)}, not the module left")

    key("ctrl+f")
    wait_for("the keyboard in the filter", lambda: focused(field), 5)
    key("Escape")
    back = wait_for("every row back", lambda: reading_of(len(rows)), 5)
    log(f"Escape: the filter {field_text(field)!r}, {len(back)} rows, selected: " +
        " / ".join(" | ".join(row) for row in selected_rows(table)))
    if field_text(field):
        raise CheckFailed(f"Escape left {field_text(field)!r} in the filter")
    if back != rows:
        raise CheckFailed("the rows back are not the rows before the filter")
    if selected_rows(table) != wanted:
        raise CheckFailed(f"with every row back the table selects {selected_rows(table)}, "
                          "not the module it did")

    key("ctrl+t")
    wait_for("the tree", lambda: showing(tree) and not showing(table), 5)
    wait_for("the keyboard in the tree", lambda: focused(tree), 5)
    selected = selected_rows(tree)
    log("Ctrl+T: the tree selects " + " / ".join(" | ".join(row) for row in selected))
    if [address_of(row) for row in selected] != [wanted[0][0]]:
        raise CheckFailed(f"back in the tree, {selected} selected, not {wanted[0][0]}")


# Texts of Qt's file dialog in English that its Polish translation replaces.
ENGLISH_DIALOG = ("Look in:", "File name:", "Files of type:", "Save", "Cancel", "Name", "Size",
                  "Date Modified", "Type", "Back", "Forward", "Parent Directory",
                  "Create New Folder", "Detail View", "List View")


def check_polish(app, frame, view, button):
    """The system's language Polish: the tree, the table, then the save dialog."""
    wait_search_over(button, "the start-up search's end")
    rows = wait_for("a stable reading", lambda: stable_rows(view), 10)
    english = [" | ".join(row) for row in rows
               if any(text in " ".join(row) for text in OTHER_DEVICE[:1] + UNRECOGNIZED[:1])]
    if english:
        raise CheckFailed(f"English rows in a Polish window: {english}")
    # The table too: its columns, and the silent controllers in Polish.
    table = view if VIEW == "table" else show_table(frame)
    check_table_rows(table, wait_for("a stable reading", lambda: stable_rows(table), 10))
    key("ctrl+s")
    dialog = wait_for("the save dialog", lambda: message_box(app), 10)
    texts = texts_of(dialog)
    log("save dialog: " + " / ".join(dict.fromkeys(texts)))
    stripped = {text.replace("&", "").strip() for text in texts}
    left = sorted(stripped & set(ENGLISH_DIALOG))
    if left:
        raise CheckFailed(f"the save dialog speaks English: {left}")
    # Qt's Polish names the file dialog's Save "Zachowaj".
    if "Anuluj" not in stripped or not stripped & {"Zapisz", "Zachowaj"}:
        raise CheckFailed(f"the save dialog's buttons are not Polish: {sorted(stripped)}")
    key("Escape")


def check_flood(app, frame, view, button):
    """One address answering with 4000 MACs beside one real module: the window
    lists the real module and 64 at that address, answers the reader all the
    while, and says what it left out in a box after the search."""
    slowest = 0.0
    box = None
    deadline = time.monotonic() + SEARCH_S
    while box is None and time.monotonic() < deadline:
        began = time.monotonic()
        read_rows(view)
        slowest = max(slowest, time.monotonic() - began)
        box = message_box(app)
        time.sleep(0.05)
    log(f"the longest reading of the tree while the flood came in: {slowest * 1000:.0f} ms")
    if box is None:
        raise CheckFailed("no box said what the search left out")
    said = " / ".join(texts_of(box))
    log(f"the box: {said}")
    if not re.search(r"10\.77\.1\.66 answered with \d+ different hardware addresses; "
                     r"64 are listed\.", said):
        raise CheckFailed(f"the box does not say what was left out: {said}")
    rows = wait_for("a stable reading", lambda: stable_rows(view), 10)
    flood = [row for row in module_rows(rows) if address_of(row) == "10.77.1.66"]
    real = [" | ".join(row) for row in module_rows(rows) if address_of(row) == "10.77.1.10"]
    log(f"the tree: {len(flood)} rows at 10.77.1.66; the real module: {real}")
    if len(flood) != 64:
        raise CheckFailed(f"{len(flood)} rows at 10.77.1.66, not 64")
    if len(real) != 1 or "ST-40" not in real[0]:
        raise CheckFailed(f"the real module is not shown identified: {real}")


CHECKS = {"slow": check_slow, "second": check_second, "keyboard": check_keyboard,
          "polish": check_polish, "flood": check_flood, "table": check_table}


def main():
    check, program = sys.argv[1], sys.argv[2]
    try:
        manager = start_window_manager()
    except CheckFailed as error:
        log(f"{check}: FAIL: {error}")
        return 1
    window = start_window(program)
    try:
        try:
            app = find_application(window)
        except CheckFailed as error:
            if window.poll() is not None:
                raise
            print(f"SKIP: the window cannot be read through AT-SPI: {error}", flush=True)
            return 77
        frame = main_frame(app)
        global FRAME
        FRAME = frame
        # The table check goes from the tree to the table itself. The window
        # opens on its tree; its table is a tab away.
        viewed = "tree" if check == "table" else VIEW
        if viewed == "table":
            key("ctrl+t")
        view = find_view(frame, viewed)
        button = find_button(frame)
        log(f"window read through AT-SPI: {frame.name!r}, its {viewed} found")
        CHECKS[check](app, frame, view, button)
        log(f"{check}: PASS")
        return 0
    except CheckFailed as error:
        log(f"{check}: FAIL: {error}")
        try:
            for child in app:
                log(f"  the window's {child.getRoleName()} {child.name!r}, "
                    f"{'shown' if showing(child) else 'hidden'}: " +
                    " / ".join(texts_of(child)[:12]))
            active = subprocess.run(["xdotool", "getactivewindow", "getwindowname"],
                                    capture_output=True, text=True).stdout.strip()
            focus = subprocess.run(["xdotool", "getwindowfocus", "-f", "getwindowname"],
                                   capture_output=True, text=True).stdout.strip()
            log(f"  the active window: {active!r}, the X input focus: {focus!r}, the main "
                f"window {'active' if frame.getState().contains(pyatspi.STATE_ACTIVE) else 'inactive'}"
                " to Qt")
        except Exception as failure:
            log(f"  (its windows cannot be read: {failure})")
        return 1
    except Exception as error:
        # The bus's own errors: the window gone from it, or not answering it.
        ended = window.poll()
        log(f"{check}: FAIL: {error}; the window " +
            ("still runs" if ended is None else f"ended with status {ended}"))
        return 1
    finally:
        for process in (window, manager):
            process.terminate()
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()


if __name__ == "__main__":
    sys.exit(main())
