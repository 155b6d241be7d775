"""Interactive program sessions from a page: run, prompt, input, answer, exit."""
import os
import subprocess

from harness import ROOT, check, check_eq, test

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
