"""Interactive program sessions from a page: run, prompt, input, answer, exit."""
import os
import signal
import subprocess

from harness import ROOT, check, check_eq, descendants, test, wait_until

RUN = ("const done = arguments[arguments.length - 1];"
       "const I = window.__TAMSKET_INTERNALS__; const id = arguments[0]; const seen = [];"
       "let sent = false;"
       "const handler = I.transformCallback(e => {"
       "  const p = e.payload; if (p.session_id !== id) return;"
       "  seen.push([p.output_type, p.data]);"
       "  const out = seen.filter(s => s[0] === 'stdout').map(s => s[1]).join('');"
       "  if (!sent && out === 'Name? ') {"
       "    sent = true;"
       "    I.invoke('send_process_input', {sessionId: id, input: 'Ada'}).catch(err => done({err: String(err)}));"
       "  }"
       "  if (p.output_type === 'exit') done({seen});"
       "});"
       "I.invoke('plugin:event|listen', {event: 'process-output', target: {kind: 'Any'}, handler})"
       ".then(() => I.invoke('run_code_interactive', {language: 'Python', code: arguments[1], sessionId: id}))"
       ".then(r => { if (r !== null) done({result: r}); })"
       ".catch(err => done({err: String(err)}));")


@test("sessions")
def a_page_runs_python_interactively(ctx):
    subprocess.run([os.path.join(ROOT, "tools", "make-fake-toolchains"), "--data", ctx.home.app_data,
                    "--only", "python"], check=True, stdin=subprocess.DEVNULL)
    d = ctx.driver
    r = d.execute_async(RUN, "e2e-session", "n = input('Name? ')\nprint('Hi ' + n)\n")
    check("seen" in r, f"the run ended with an exit event: {r}")
    out = "".join(data for kind, data in r["seen"] if kind == "stdout")
    check_eq(out, "Name? Hi Ada\n", "prompt and answer")
    check_eq(r["seen"][-1], ["exit", "Process exited with code: 0\n"], "the exit comes last")
    check_eq(d.invoke("send_process_input", {"sessionId": "e2e-session", "input": "x"}),
             {"err": "Process session not found: e2e-session"}, "input after the exit")


def _read_pids(path):
    with open(path) as f:
        return [int(p) for p in f.read().split()]


def _gone(pid):
    """Gone, or ended and only waiting to be collected by whoever adopted it."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except (OSError, IndexError):
        return True


def _program_pid(ctx):
    found = [p for p in descendants(ctx.driver.proc.pid) if _name(p) == "tamsket"]
    check_eq(len(found), 1, "one program under the driver")
    return found[0]


def _name(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return ""


def _start_everything(ctx, folder):
    """A session whose grandchild leaves for a session of its own, a terminal with `&`,
    `nohup`, `setsid` and `setsid -f` jobs, and an endless one-shot run that forked, once
    into a session of its own: every pid of them, all running."""
    d = ctx.driver
    files = {name: os.path.join(folder, name) for name in ("session", "bg", "nohup", "setsid", "setsid-f", "run")}

    def writes(name, what="os.getpid()"):
        return f"open({files[name] + '.part'!r}, 'w').write(str({what}))\nos.rename({files[name] + '.part'!r}, {files[name]!r})\n"

    session = ("import os, time\nc = os.fork()\nif c == 0:\n    os.setsid()\n    time.sleep(600)\n"
               + writes("session", "f'{os.getpid()} {c}'") + "time.sleep(600)\n")
    check_eq(d.invoke("run_code_interactive", {"language": "python", "code": session, "sessionId": "k"}),
             {"ok": None}, "the session starts")
    term = d.invoke("create_terminal_session")
    check("ok" in term, f"a terminal: {term}")

    def sh(name, leader="exec sleep 600"):
        return f"sh -c 'echo $$ > {files[name]}.part; mv {files[name]}.part {files[name]}; {leader}'"

    jobs = (f"{sh('bg')} &\r nohup {sh('nohup')} >/dev/null 2>&1 &\r setsid {sh('setsid')} >/dev/null 2>&1 &\r"
            f" setsid -f {sh('setsid-f')}\r")
    check_eq(d.invoke("write_to_terminal", {"sessionId": term["ok"], "data": jobs}), {"ok": None}, "the jobs")
    run = ("import os, time\nc = os.fork()\nif c == 0:\n    time.sleep(600)\nd = os.fork()\nif d == 0:\n"
           "    os.setsid()\n    time.sleep(600)\n" + writes("run", "f'{os.getpid()} {c} {d}'") + "while True: pass\n")
    # Not awaited: the run answers at its time bound.
    d.execute("window.__TAMSKET_INTERNALS__.invoke('run_code', {language: 'python', code: arguments[0]})"
              ".catch(() => {});", run)
    wait_until(lambda: all(os.path.exists(f) for f in files.values()), timeout=60, what="every process to start")
    pids = [p for f in files.values() for p in _read_pids(f)]
    for f in files.values():
        os.remove(f)
    check_eq(len(pids), 9, f"processes started {pids}")
    check(not any(_gone(p) for p in pids), "all running")
    return pids


def _guardians(app):
    return [p for p in descendants(app) if _name(p) == "tamsket-guard"]


@test("sessions")
def a_kill_of_any_kind_leaves_nothing_the_window_started(ctx):
    subprocess.run([os.path.join(ROOT, "tools", "make-fake-toolchains"), "--data", ctx.home.app_data,
                    "--only", "python"], check=True, stdin=subprocess.DEVNULL)
    folder = os.path.join(ctx.home.root, "pids")
    os.makedirs(folder)

    def guardian_first(app):
        first = _guardians(app)[0]
        os.kill(first, signal.SIGKILL)
        wait_until(lambda: _gone(first), what="the guardian to end")
        os.kill(app, signal.SIGKILL)

    def group(app):
        # The driver starts the program in this runner's group, with the display and the
        # bus: of that group, what a kill of the program's own group would reach, the
        # program and what it started that stayed in its group, all at once.
        target = os.getpgid(app)
        if target != os.getpgrp():
            os.killpg(target, signal.SIGKILL)
            return
        members = []
        for pid in [app] + descendants(app):
            try:
                if os.getpgid(pid) == target:
                    members.append(pid)
            except OSError:
                pass
        check(len(members) > 1, f"the program's group holds more than the program: {members}")
        for pid in members:
            os.kill(pid, signal.SIGKILL)

    kills = {
        "SIGTERM": lambda app: os.kill(app, signal.SIGTERM),
        "SIGKILL": lambda app: os.kill(app, signal.SIGKILL),
        "SIGQUIT": lambda app: os.kill(app, signal.SIGQUIT),
        "the program's group": group,
        "the guardian first": guardian_first,
    }
    for what, kill in kills.items():
        pids = _start_everything(ctx, folder)
        app = _program_pid(ctx)
        check_eq(len(_guardians(app)), 2, f"{what}: two guardians")
        kill(app)
        wait_until(lambda: _gone(app), timeout=30, what=f"{what}: the program to end")
        wait_until(lambda: all(_gone(p) for p in pids), timeout=20,
                   what=f"{what}: nothing it started to run ({[p for p in pids if not _gone(p)]})")
        ctx.restart()


@test("sessions")
def what_the_opener_starts_and_detaches_outlives_the_program(ctx):
    """Showing a saved file's folder hands it to the desktop's opener (a stand-in found on
    PATH, as the real one is), whose helpers detach in the usual ways: they are the user's,
    left running when the window closes and when the program is killed."""
    bin_dir = os.path.join(ctx.home.root, "bin")
    os.makedirs(bin_dir)
    with open(os.path.join(ctx.home.config, "user-dirs.dirs"), "w") as f:
        f.write('XDG_DOWNLOAD_DIR="$HOME/Downloads"\n')
    names = ("setsid-f", "subshell", "background")
    files = {name: os.path.join(ctx.home.root, name) for name in names}

    def says(name):
        return f"sh -c 'echo $$ > {files[name]}.part; mv {files[name]}.part {files[name]}; exec sleep 600'"

    opener = os.path.join(bin_dir, "xdg-open")
    with open(opener, "w") as f:
        f.write(f"#!/bin/sh\nsetsid -f {says('setsid-f')}\n( setsid {says('subshell')} & )\n{says('background')} &\n")
    os.chmod(opener, 0o755)
    ctx.home.env["PATH"] = bin_dir + ":" + ctx.home.env.get("PATH", "/usr/bin:/bin")
    helpers = []
    ctx.on_close(lambda: [os.kill(p, signal.SIGKILL) for p in helpers if not _gone(p)])

    for what in ("the window closed", "the program killed"):
        d = ctx.driver
        saved = d.invoke("save_to_downloads", {"fileName": "a.csv", "base64Data": "aGk="})
        check("ok" in saved, f"{what}: saved {saved}")
        check_eq(d.invoke("show_in_folder", {"path": saved["ok"]}), {"ok": None}, f"{what}: the folder shown")
        wait_until(lambda: all(os.path.exists(f) for f in files.values()), timeout=30,
                   what=f"{what}: the opener's helpers to start")
        started = [p for f in files.values() for p in _read_pids(f)]
        for f in files.values():
            os.remove(f)
        helpers.extend(started)
        app = _program_pid(ctx)
        guardians = _guardians(app)
        if what == "the program killed":
            os.kill(app, signal.SIGKILL)
        ctx.restart()
        wait_until(lambda: _gone(app) and all(_gone(g) for g in guardians), timeout=30,
                   what=f"{what}: the program and its guardians to end")
        check(not any(_gone(p) for p in started), f"{what}: the opener's helpers still run {started}")
