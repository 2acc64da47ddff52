#!/usr/bin/python3
# Listens on the accessibility bus as a screen reader does. It registers for
# the events a reader follows (changed states, names, descriptions, values,
# texts, carets, children, tables) and, for each, asks the program what a
# reader asks before it decides whether to speak: which application and
# window the event came from, and the source's name, role, states and
# attributes (its value for a value change). Nothing is taken from the
# client's cache, as a reader wants the program's present answer.
# Prints "listening" once registered; on SIGUSR1 the counts since the last
# report ("events total=N TYPE=N ...", a line for each type and source, and
# "end"), on SIGTERM the same, and ends.
import signal
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

EVENTS = [
    "object:state-changed",
    "object:property-change:accessible-name",
    "object:property-change:accessible-description",
    "object:property-change:accessible-value",
    "object:text-changed",
    "object:text-caret-moved",
    "object:children-changed",
    "object:table-changed",
    "object:value-changed",
    "window:activate",
    "focus:",
]

counts = {}
# The same by the source's name.
sources = {}
questions = 0


def ask(accessible, what):
    global questions
    questions += 1
    try:
        return what(accessible)
    except GLib.Error:
        return None


def window_of(accessible):
    # Up the parents to the one whose parent is the application.
    node = accessible
    for _ in range(40):
        parent = ask(node, lambda a: a.get_parent())
        if parent is None or ask(parent, lambda a: a.get_role()) == Atspi.Role.APPLICATION:
            return node
        node = parent
    return node


def heard(event):
    kind = event.type
    counts[kind] = counts.get(kind, 0) + 1
    source = event.source
    if source is None:
        return
    source.clear_cache()
    name = ask(source, lambda a: a.get_name()) or ""
    # A label's name holds its value: the caption before it names the source.
    where = "%s from %s %s" % (kind, ask(source, lambda a: a.get_role_name()), name.split(":")[0])
    sources[where] = sources.get(where, 0) + 1
    application = ask(source, lambda a: a.get_application())
    if application is not None:
        application.clear_cache()
        ask(application, lambda a: a.get_name())
    window = window_of(source)
    if window is not None:
        ask(window, lambda a: a.get_name())
    ask(source, lambda a: a.get_name())
    ask(source, lambda a: a.get_role())
    ask(source, lambda a: a.get_state_set())
    ask(source, lambda a: a.get_attributes())
    if "value" in kind:
        ask(source, lambda a: a.get_current_value())


def report():
    global questions
    total = sum(counts.values())
    parts = " ".join("%s=%d" % item for item in sorted(counts.items()))
    print("events total=%d questions=%d %s" % (total, questions, parts), flush=True)
    for where, n in sorted(sources.items(), key=lambda item: -item[1]):
        print("  %d %s" % (n, where), flush=True)
    print("end", flush=True)
    counts.clear()
    sources.clear()
    questions = 0
    return True


def stop():
    report()
    Atspi.event_quit()
    return False


def main():
    Atspi.init()
    listener = Atspi.EventListener.new(heard)
    for name in EVENTS:
        listener.register(name)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR1, report)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, stop)
    print("listening", flush=True)
    Atspi.event_main()
    return 0


if __name__ == "__main__":
    sys.exit(main())
