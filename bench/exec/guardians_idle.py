#!/usr/bin/env python3
"""What the harness and its guardians cost while the program only holds what it runs.

bench/exec/guardians_idle.py HARNESS [SECONDS] [COUNT...]

For each COUNT (default 0 50 400) a harness of its own holds that many live interactive
sessions (a C program waiting in pause()), then its CPU time and its guardians' are read over
SECONDS (default 60), with the guardians' wake-ups (context switches). The reference of the
same run is the program alone: the guardians' share is printed against it.
"""
import os
import pathlib
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[2]
TICK = os.sysconf("SC_CLK_TCK")
WAITER = "#include <unistd.h>\\nint main(void) { pause(); return 0; }\\n"


def cpu_ticks(pid):
    text = pathlib.Path(f"/proc/{pid}/stat").read_text()
    fields = text[text.rindex(")") + 2:].split()
    return int(fields[11]) + int(fields[12])


def switches(pid):
    text = pathlib.Path(f"/proc/{pid}/status").read_text()
    return sum(int(m) for m in re.findall(r"ctxt_switches:\s+(\d+)", text))


def guardians(pid):
    found = []
    for entry in pathlib.Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            text = (entry / "stat").read_text()
        except OSError:
            continue
        name = text[text.index("(") + 1:text.rindex(")")]
        ppid = int(text[text.rindex(")") + 2:].split()[1])
        if ppid == pid and name == "tamsket-guard":
            found.append(int(entry.name))
    return found


class Harness:
    def __init__(self, program, data, tmp):
        env = dict(os.environ, TMPDIR=str(tmp))
        self.proc = subprocess.Popen([program, "--data", str(data), "-"], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, env=env, text=True, bufsize=1)
        self.pending = ""

    def call(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()
        deadline = time.monotonic() + 120
        while time.monotonic() < deadline:
            if "\n" in self.pending:
                first, self.pending = self.pending.split("\n", 1)
                if first.startswith("ok") or first.startswith("err"):
                    return first
                continue
            ready, _, _ = select.select([self.proc.stdout], [], [], 1)
            if ready:
                chunk = os.read(self.proc.stdout.fileno(), 65536).decode()
                if not chunk:
                    break
                self.pending += chunk
        raise RuntimeError(f"no answer to {line[:60]}")

    def close(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=60)


def measure(program, count, seconds):
    root = pathlib.Path(tempfile.mkdtemp(prefix="tamsket-idle-"))
    try:
        data, tmp = root / "data", root / "tmp"
        tmp.mkdir()
        subprocess.run([str(ROOT / "tools/make-fake-toolchains"), "--data", str(data), "--only", "gcc"],
                       check=True, stdout=subprocess.DEVNULL)
        h = Harness(program, data, tmp)
        h.call("get_platform")
        for i in range(count):
            answer = h.call('run_code_interactive {"language":"c","sessionId":"s%d","code":"%s"}' % (i, WAITER))
            if not answer.startswith("ok"):
                raise RuntimeError(answer)
        time.sleep(2)
        pids = [h.proc.pid] + guardians(h.proc.pid)
        before = [cpu_ticks(p) for p in pids]
        woken = [switches(p) for p in pids[1:]]
        time.sleep(seconds)
        used = [(cpu_ticks(p) - b) / TICK for p, b in zip(pids, before)]
        wakeups = sum(switches(p) - w for p, w in zip(pids[1:], woken)) / seconds
        h.close()
        return used[0], sum(used[1:]), len(pids) - 1, wakeups
    finally:
        shutil.rmtree(root, ignore_errors=True)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    program = sys.argv[1]
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 60.0
    counts = [int(c) for c in sys.argv[3:]] or [0, 50, 400]
    for count in counts:
        app, guards, n, wakeups = measure(program, count, seconds)
        per_minute = 60.0 / seconds
        print(f"{count:4d} sessions over {seconds:.0f} s: program {app * per_minute:.2f} CPU-s/min "
              f"({100 * app / seconds:.2f} % of a core); {n} guardians {guards * per_minute:.2f} CPU-s/min "
              f"({100 * guards / seconds:.2f} %), {wakeups:.1f} wake-ups/s; "
              f"together {(app + guards) * per_minute:.2f} CPU-s/min", flush=True)


if __name__ == "__main__":
    main()
