"""A virtual display of a check's own: Xvfb on a display number drawn at random.

A number drawn at random, not the lowest free one (Xvfb's own choice with
-displayfd alone): checks that run side by side start and stop servers at the
same moments, and a server taking the number another has just given up can
lose its socket to that server's clean-up, so that the program under test
cannot connect. A number that is taken makes Xvfb exit at once; another is
drawn then.
"""

import os
import random
import shutil
import subprocess

TRIES = 20


def start_display():
    """Starts Xvfb; returns the process and the display name, or (None, None)."""
    if shutil.which("Xvfb") is None:
        return None, None
    for _ in range(TRIES):
        number = random.randrange(1000, 30000)
        read_end, write_end = os.pipe()
        server = subprocess.Popen(
            ["Xvfb", f":{number}", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
             "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as numbers:
            ready = numbers.readline().strip()
        if ready:
            return server, ":" + ready
        server.kill()
        server.wait()
    return None, None
