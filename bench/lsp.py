#!/usr/bin/env python3
"""Times the language server from a change to its diagnostics: as85lsp
opens a generated program (gen.py, the assembler benchmark's own), then
each change edits one line, alternately putting an error in and taking it
out, and the time is taken from writing the change to reading the
publishDiagnostics of its version. A change is sent as editors send it, the
range it replaces (incremental sync); --full sends the whole text instead. The server waits for the changes to stop
(its debounce, 20 ms) before it assembles; that wait is part of every figure.

    lsp.py [--lines N] [--changes N] [--full] [AS85LSP]

AS85LSP defaults to build/as85lsp. Prints the median, 90th percentile and
worst of the changes, the time to the first diagnostics after opening, and
the server's own processor time per change (which a busy machine does not
inflate).
It never fails on a time.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def frame(message):
    body = json.dumps(message).encode()
    return b"Content-Length: %d\r\n\r\n" % len(body) + body


def read_message(stream):
    length = None
    while True:
        line = stream.readline()
        if not line:
            raise EOFError("the server ended")
        line = line.strip()
        if not line:
            break
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value)
    return json.loads(stream.read(length))


def wait_for_diagnostics(stream, version):
    while True:
        message = read_message(stream)
        if message.get("method") == "textDocument/publishDiagnostics" and message["params"].get("version") == version:
            return message["params"]["diagnostics"]


def cpu_seconds(pid):
    """The process's user and system time so far (Linux), or None."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    except (OSError, ValueError, IndexError):
        return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lines", type=int, default=10000)
    parser.add_argument("--changes", type=int, default=40)
    parser.add_argument("--full", action="store_true", help="send the whole text with each change")
    parser.add_argument("server", nargs="?", default=os.path.join(HERE, "..", "build", "as85lsp"))
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([sys.executable, os.path.join(HERE, "gen.py"), str(args.lines), folder], check=True)
        with open(os.path.join(folder, "prog.asm"), encoding="latin-1") as source:
            text = source.read()
    lines = text.split("\n")
    # An instruction line in the middle; with " 1" after it, it draws T.
    middle = next(i for i in range(len(lines) // 2, len(lines)) if lines[i][:1] in (" ", "\t") and ";" not in lines[i]
                  and lines[i].strip() and not lines[i].strip().startswith("."))
    uri = "file:///bench/prog.asm"

    server = subprocess.Popen([args.server], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    send = lambda message: (server.stdin.write(frame(message)), server.stdin.flush())
    send({"jsonrpc": "2.0", "id": 1, "method": "initialize", "params": {"capabilities": {}}})
    read_message(server.stdout)
    send({"jsonrpc": "2.0", "method": "initialized", "params": {}})

    began = time.perf_counter()
    send({"jsonrpc": "2.0", "method": "textDocument/didOpen",
          "params": {"textDocument": {"uri": uri, "languageId": "as85", "version": 1, "text": text}}})
    opened = wait_for_diagnostics(server.stdout, 1)
    first = time.perf_counter() - began
    if opened:
        sys.exit(f"the generated program should assemble cleanly; the server says {opened[0]}")

    times = []
    cpu_before = cpu_seconds(server.pid)
    for version in range(2, args.changes + 2):
        faulty = version % 2 == 0
        if args.full:
            changed = list(lines)
            if faulty:
                changed[middle] = lines[middle] + " 1"
            change = {"text": "\n".join(changed)}
        else:
            # " 1" put at the line's end, or taken off it (the text is ASCII:
            # a character is a UTF-16 unit).
            end = len(lines[middle])
            change = {"range": {"start": {"line": middle, "character": end},
                                "end": {"line": middle, "character": end if faulty else end + 2}},
                      "text": " 1" if faulty else ""}
        began = time.perf_counter()
        send({"jsonrpc": "2.0", "method": "textDocument/didChange",
              "params": {"textDocument": {"uri": uri, "version": version}, "contentChanges": [change]}})
        found = wait_for_diagnostics(server.stdout, version)
        times.append(time.perf_counter() - began)
        expected = [middle] if faulty else []
        if [d["range"]["start"]["line"] for d in found] != expected:
            sys.exit(f"change {version}: diagnostics on {found}, expected on lines {expected}")

    cpu_after = cpu_seconds(server.pid)
    send({"jsonrpc": "2.0", "id": 2, "method": "shutdown"})
    send({"jsonrpc": "2.0", "method": "exit"})
    server.wait(timeout=10)

    ms = sorted(t * 1000 for t in times)
    sync = "whole text" if args.full else "ranges"
    print(f"as85lsp, {len(lines)} lines, {len(ms)} changes sent as {sync} (each includes the 20 ms debounce):")
    print(f"  open to diagnostics   {first * 1000:7.1f} ms")
    print(f"  change to diagnostics {statistics.median(ms):7.1f} ms median, "
          f"{ms[int(len(ms) * 0.9) - 1]:.1f} ms 90th percentile, {ms[-1]:.1f} ms worst")
    if cpu_before is not None and cpu_after is not None:
        # On a shared machine the wall time waits for other processes too;
        # the server's own processor time per change does not.
        print(f"  server's processor time per change {(cpu_after - cpu_before) * 1000 / len(ms):5.1f} ms")


if __name__ == "__main__":
    main()
