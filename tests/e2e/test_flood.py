"""A program that prints without end: its output keeps reaching the page, the window keeps
answering page scripts, and stopping the program ends it."""
import os
import subprocess
import time

from harness import ROOT, WEB_PROGRAM, check, test, wait_until
from webapp import wait_for_route

# Slowest answer to a page script that still counts as answering while the program floods.
# The window's own figure is in bench/; here a machine with three times its cores busy
# took 1.2 s, so the limit only catches a window that stops answering.
ANSWER_LIMIT_S = 3.0


def flood_program(pid_file):
    return ("import os, sys\n"
            f"open({pid_file!r}, 'w').write(str(os.getpid()))\n"
            "line = 'x' * 200 + '\\n'\n"
            "while True:\n"
            "    sys.stdout.write(line * 20)\n")


def fake_python(ctx):
    subprocess.run([os.path.join(ROOT, "tools", "make-fake-toolchains"), "--data", ctx.home.app_data,
                    "--only", "python"], check=True, stdin=subprocess.DEVNULL)


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().split(") ")[-1][:1] not in ("Z", "X")
    except FileNotFoundError:
        return False


def read_pid(path):
    return wait_until(lambda: os.path.exists(path) and open(path).read().strip(), timeout=30,
                      what="the program to start")


def answers_while_flooding(d, progress, seconds=4.0):
    """Asks the page for `progress` (a script returning a growing number) again and again;
    returns the slowest answer and the numbers seen."""
    slowest, seen = 0.0, []
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        t0 = time.monotonic()
        seen.append(d.execute(progress))
        slowest = max(slowest, time.monotonic() - t0)
        time.sleep(0.1)
    return slowest, seen


LISTEN = ("const I = window.__TAMSKET_INTERNALS__; const id = arguments[0];"
          "window.__flood = {bytes: 0, events: 0, exits: 0};"
          "const handler = I.transformCallback(e => {"
          "  const p = e.payload; if (p.session_id !== id) return;"
          "  if (p.output_type === 'exit') window.__flood.exits++;"
          "  else { window.__flood.bytes += p.data.length; window.__flood.events++; }"
          "});"
          "const listening = I.invoke('plugin:event|listen', {event: 'process-output', target: {kind: 'Any'}, handler});")
LISTEN_AND_RUN = ("const done = arguments[arguments.length - 1];" + LISTEN +
                  "listening.then(() => I.invoke('run_code_interactive', {language: 'python', code: arguments[1], sessionId: id}))"
                  ".then(r => done({result: r}), err => done({err: String(err)}));")
LISTEN_ONLY = ("const done = arguments[arguments.length - 1];" + LISTEN +
               "listening.then(() => done(true), err => done(String(err)));")


@test("flood")
def the_window_answers_while_a_program_floods_and_terminate_ends_it(ctx):
    fake_python(ctx)
    pid_file = os.path.join(ctx.home.root, "flood.pid")
    d = ctx.driver
    started = d.execute_async(LISTEN_AND_RUN, "flood", flood_program(pid_file))
    check(started == {"result": None}, f"the program started: {started}")
    pid = int(read_pid(pid_file))
    wait_until(lambda: d.execute("return window.__flood.bytes") > 100000, timeout=30, what="output in the page")

    slowest, seen = answers_while_flooding(d, "return window.__flood.bytes")
    check(slowest < ANSWER_LIMIT_S, f"every page script answered within {ANSWER_LIMIT_S}s; slowest {slowest:.2f}s")
    check(seen[-1] > seen[0], f"output kept arriving: {seen[0]} then {seen[-1]} characters")
    events = d.execute("return window.__flood.events")
    check(events > 0, "output events arrived")

    # A reload while output is on its way: the new page gets the output from then on.
    d.get(d.url())
    wait_until(lambda: d.execute("return document.readyState") == "complete", what="the reloaded page")
    check(d.execute_async(LISTEN_ONLY, "flood") is True, "listening again")
    wait_until(lambda: d.execute("return window.__flood.bytes") > 100000, timeout=20,
               what="output in the reloaded page")

    check(d.invoke("terminate_process", {"sessionId": "flood"}) == {"ok": None}, "terminate_process")
    wait_until(lambda: not alive(pid), timeout=10, what="the program to end")
    # What was under way reaches the page; then nothing more comes, and no exit event.
    time.sleep(0.5)
    before = d.execute("return window.__flood.bytes")
    time.sleep(0.5)
    check(d.execute("return window.__flood.bytes") == before, "no output after the end")
    check(d.execute("return window.__flood.exits") == 0, "a terminated run reports no exit")


def console_lines(d):
    return d.execute("return document.querySelectorAll('[data-testid=ide-console-output] .console-line').length")


@test("flood", program=WEB_PROGRAM)
def the_ide_stays_usable_while_a_program_floods_and_stop_ends_it(ctx):
    fake_python(ctx)
    pid_file = os.path.join(ctx.home.root, "flood.pid")
    d = ctx.driver
    wait_for_route(d, "/sign_in/")
    code = flood_program(pid_file)
    d.execute("localStorage.setItem('ovx-ide-0-71', arguments[0])", code)
    d.get("tamsket://localhost/virtual_labs/ide/?lang=71")
    wait_until(lambda: "import os, sys" in d.execute(
        "const e = document.querySelector('.cm-content'); return e ? e.innerText : ''"),
        timeout=30, what="the editor with the program")
    d.click(d.find("[data-testid=ide-run]"))
    pid = int(read_pid(pid_file))
    wait_until(lambda: console_lines(d) > 10, timeout=30, what="output in the console")

    # How fast this page answers is its console's own rendering (every line kept and drawn);
    # the window's part is proven above. Here: it answers, and keeps filling.
    # Rows shown plus rows dropped from the top of the bounded console: a count that only grows.
    slowest, seen = answers_while_flooding(
        d, "const rows = document.querySelectorAll('[data-testid=ide-console-output] .console-line').length;"
           "const note = document.querySelector('[data-testid=ide-console-dropped]');"
           "return rows + (note ? parseInt(note.textContent.replace(/[^0-9]/g, ''), 10) : 0)")
    print(f"  IDE console: {seen[0]} then {seen[-1]} lines in all; slowest page script answer {slowest:.2f}s")
    check(seen[-1] > seen[0], f"the console kept filling: {seen[0]} then {seen[-1]} lines")

    stop = wait_until(lambda: d.execute(
        "return [...document.querySelectorAll('.ide-console button')].find(b => b.textContent.trim() === 'Stop')"
        " || null"), timeout=10, what="the Stop button")
    d.click(stop)
    wait_until(lambda: not alive(pid), timeout=10, what="the program to end")
    # textContent: rows the console has not drawn yet (off screen) still count
    wait_until(lambda: "Program stopped." in d.execute(
        "return document.querySelector('[data-testid=ide-console-output]').textContent"), timeout=30,
        what="the console to say the program stopped")
    check(not d.execute("return !!document.querySelector('[data-testid=ide-run]').disabled"),
          "Run Code can be pressed again")
