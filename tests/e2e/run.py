"""tests/e2e/run.py SUITE...: runs end-to-end suites (under xvfb-run and dbus-run-session)."""
import sys

import harness
import test_bridge  # noqa: F401
import test_courses  # noqa: F401
import test_flood  # noqa: F401
import test_interview  # noqa: F401
import test_ide  # noqa: F401
import test_labs  # noqa: F401
import test_onlinetests  # noqa: F401
import test_plugins  # noqa: F401
import test_resume  # noqa: F401
import test_sessions  # noqa: F401
import test_shell  # noqa: F401  (registers its tests)
import test_signin  # noqa: F401
import test_sql  # noqa: F401
import test_sqllab  # noqa: F401
import test_staff  # noqa: F401
import test_stores  # noqa: F401
import test_updater  # noqa: F401
import test_web  # noqa: F401
import test_webdev  # noqa: F401

if __name__ == "__main__":
    names = sys.argv[1:] or sorted(harness.SUITES)
    if names == ["all"]:
        names = sorted(harness.SUITES)
    unknown = [n for n in names if n not in harness.SUITES]
    if unknown:
        print(f"unknown suite(s): {' '.join(unknown)}; known: {' '.join(sorted(harness.SUITES))}")
        sys.exit(2)
    sys.exit(0 if harness.run_suites(names) else 1)
