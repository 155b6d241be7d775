"""The IDE page in the real program: a program that asks for a name runs on a toolchain laid out in
the test's data folder; the name is typed into the console and the greeting and the exit line come
back."""
import os
import subprocess

from harness import ROOT, WEB_PROGRAM, check, test, wait_until
from webapp import wait_for_route

ELEMENT = "element-6066-11e4-a52e-4f735466cecf"
ENTER = "\ue007"

PYTHON = "n = input('Name? ')\nprint('Hello, ' + n + '!')\n"
C = ('#include <stdio.h>\n\nint main(void) {\n    char name[64];\n    printf("Name? ");\n    fflush(stdout);\n'
     '    if (scanf("%63s", name) != 1) return 2;\n    printf("Hello, %s!\\n", name);\n    return 0;\n}\n')


def element(d, css):
    return d.find(css)[ELEMENT]


def click(d, css):
    d.cmd("POST", f"/element/{element(d, css)}/click", {})


def type_into(d, css, text):
    d.cmd("POST", f"/element/{element(d, css)}/value", {"text": text})


def console_text(d):
    return d.execute("const c = document.querySelector('[data-testid=ide-console-output]');"
                     "return c ? c.innerText : ''")


def run_program(ctx, lang, code, name, shot):
    subprocess.run([os.path.join(ROOT, "tools", "make-fake-toolchains"), "--data", ctx.home.app_data,
                    "--only", "python,gcc"], check=True, stdin=subprocess.DEVNULL)
    d = ctx.driver
    wait_for_route(d, "/sign_in/")
    # What the user typed last time in this language: the editor opens with it.
    d.execute("localStorage.setItem(arguments[0], arguments[1])", f"ovx-ide-0-{lang}", code)
    d.get(f"tamsket://localhost/virtual_labs/ide/?lang={lang}")
    first_line = code.splitlines()[0]
    wait_until(lambda: first_line in d.execute(
        "const e = document.querySelector('.cm-content'); return e ? e.innerText : ''"),
        timeout=30, what="the editor with the program")
    click(d, "[data-testid=ide-run]")
    wait_until(lambda: "Name? " in console_text(d), timeout=60, what=f"the prompt (console: {console_text(d)!r})")
    type_into(d, "[data-testid=ide-console-input]", name + ENTER)
    wait_until(lambda: "Process exited with code: 0" in console_text(d), timeout=30,
               what=f"the exit line (console: {console_text(d)!r})")
    text = console_text(d)
    check(f"Hello, {name}!" in text, f"the greeting: {text!r}")
    check(text.index(name) < text.index(f"Hello, {name}!") < text.index("Process exited with code: 0"),
          f"input, greeting, exit in order: {text!r}")
    colour = d.execute("const l = [...document.querySelectorAll('.console-line')].pop();"
                       "return l.className")
    check("console-success" in colour, f"the exit line is a success line: {colour}")
    path = d.screenshot(ctx.artifact(shot))
    check(os.path.getsize(path) > 1000, "screenshot has content")


@test("ide", program=WEB_PROGRAM)
def a_python_program_asks_for_a_name(ctx):
    run_program(ctx, 71, PYTHON, "Ada", "python.png")


@test("ide", program=WEB_PROGRAM)
def a_c_program_asks_for_a_name(ctx):
    run_program(ctx, 1, C, "Grace", "c.png")
