#!/usr/bin/python3
"""Waits until the vertical scroll bars of an application stand at their ends, as they do once the
user has scrolled all the way down, and exits with 0; exits with 1 when that does not come within
the seconds given. Only the scroll bars' values are asked, never the text of the windows.

    scrolled_to_end.py PID SECONDS
"""
import sys
import time

import pyatspi


def vertical_scroll_bars(accessible, found, depth=0):
    if accessible is None or depth > 64:
        return found
    states = accessible.getState()
    if accessible.getRole() == pyatspi.ROLE_SCROLL_BAR and states.contains(pyatspi.STATE_VERTICAL):
        found.append(accessible)
    for index in range(accessible.childCount):
        vertical_scroll_bars(accessible.getChildAtIndex(index), found, depth + 1)
    return found


def can_scroll(bar):
    return bar.queryValue().maximumValue > 0


def stands_at_end(bar):
    value = bar.queryValue()
    return value.currentValue >= value.maximumValue


def main():
    pid, seconds = int(sys.argv[1]), float(sys.argv[2])
    desktop = pyatspi.Registry.getDesktop(0)
    application = next(app for app in desktop if app is not None and app.get_process_id() == pid)
    bars = [bar for bar in vertical_scroll_bars(application, []) if can_scroll(bar)]
    deadline = time.monotonic() + seconds
    while bars and time.monotonic() < deadline:
        if all(stands_at_end(bar) for bar in bars):
            return 0
        time.sleep(0.05)
    return 1


if __name__ == "__main__":
    sys.exit(main())
