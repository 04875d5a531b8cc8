#!/usr/bin/env python3
"""as85sim --tty at a real terminal (a pseudo-terminal): the minimax85 echo
example gets each key as it is typed, with no echo of the terminal's own
(raw mode); waiting for a key leaves the host's processor idle; Ctrl-]
leaves with status 0; and the terminal is left in the mode it was in.

    keyboard_test.py AS85 AS85SIM ECHO_ASM
"""
import os
import shutil
import subprocess
import sys
import tempfile
import termios
import time

as85, as85sim, echo_source = sys.argv[1:4]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def read_until(fd, wanted, seconds):
    seen = b""
    deadline = time.monotonic() + seconds
    while wanted not in seen and time.monotonic() < deadline:
        try:
            seen += os.read(fd, 4096)
        except BlockingIOError:
            time.sleep(0.02)
        except OSError:  # the other side is closed
            break
    return seen


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


with tempfile.TemporaryDirectory() as work:
    shutil.copy(echo_source, os.path.join(work, "echo.asm"))
    subprocess.run([as85, "echo.asm"], cwd=work, check=True, stdout=subprocess.DEVNULL)
    master, slave = os.openpty()
    os.set_blocking(master, False)
    cooked = termios.tcgetattr(slave)
    sim = subprocess.Popen([as85sim, "--board", "minimax85", "--tty", "echo.LST"], cwd=work,
                           stdin=slave, stdout=slave, stderr=slave, start_new_session=True)
    try:
        banner = read_until(master, b"Ctrl-] leaves", 10)
        check(b"Ctrl-] leaves" in banner, f"no banner naming the key that leaves: {banner!r}")
        lflag = termios.tcgetattr(slave)[3]
        check(not lflag & (termios.ICANON | termios.ECHO), "the terminal is not in raw mode during the run")

        # The echo program sends each character back, and a line feed after
        # a carriage return: the terminal itself echoes nothing.
        os.write(master, b"hi\r")
        echoed = read_until(master, b"\n", 5)
        check(echoed.replace(b"\r", b"") == b"hi\n", f"typed hi and Enter, saw {echoed!r}")

        # A second of waiting for the next key: the board runs in real time,
        # a 3 MHz 8085 costs the host a few milliseconds a second.
        before = cpu_seconds(sim.pid)
        time.sleep(1.0)
        spent = cpu_seconds(sim.pid) - before
        check(spent < 0.5, f"waiting a second for a key took {spent:.2f} s of the processor")

        os.write(master, b"\x1d")
        try:
            status = sim.wait(timeout=10)
        except subprocess.TimeoutExpired:
            status = "none: still running 10 s after it"
        ending = read_until(master, b"T-states", 5)
        check(status == 0, f"Ctrl-] ended with status {status}")
        check(b"Left: Ctrl-] typed." in ending, f"no word of leaving: {ending!r}")
        check(termios.tcgetattr(slave) == cooked, "the terminal's mode is not what it was before the run")
    finally:
        if sim.poll() is None:
            sim.kill()
            sim.wait()
        os.close(master)
        os.close(slave)

for failure in failures:
    print("FAILED:", failure)
sys.exit(1 if failures else 0)
