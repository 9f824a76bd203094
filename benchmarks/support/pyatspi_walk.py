#!/usr/bin/python3
"""The yardstick of the desktop walk: the same walk through pyatspi, the accessibility library's
own Python binding. It reads the role, the states, the extents and the text of every element below
the page whose title is given, in the application with the given process identifier, and prints the
number of elements and the seconds each walk took, one walk to a line.

    pyatspi_walk.py PID TITLE WALKS
"""
import sys
import time

import pyatspi


def find_page(accessible, title, depth=0):
    if accessible is None or depth > 64:
        return None
    if accessible.getRole() == pyatspi.ROLE_DOCUMENT_WEB and accessible.name == title:
        return accessible
    for index in range(accessible.childCount):
        found = find_page(accessible.getChildAtIndex(index), title, depth + 1)
        if found is not None:
            return found
    return None


def visit(accessible):
    accessible.getRole()
    accessible.getState()
    try:
        accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    except NotImplementedError:
        pass
    try:
        accessible.queryText().getText(0, -1)
    except NotImplementedError:
        pass
    count = 1
    for index in range(accessible.childCount):
        child = accessible.getChildAtIndex(index)
        if child is not None:
            count += visit(child)
    return count


def main():
    pid, title, walks = int(sys.argv[1]), sys.argv[2], int(sys.argv[3])
    desktop = pyatspi.Registry.getDesktop(0)
    application = next(app for app in desktop if app is not None and app.get_process_id() == pid)
    page = find_page(application, title)
    for _ in range(walks):
        start = time.perf_counter()
        count = visit(page)
        print(count, time.perf_counter() - start, flush=True)


if __name__ == "__main__":
    main()
