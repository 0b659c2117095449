"""Runs the test_ functions of a script's module and closes with the line
"N passed, M failed". An environment variable may pick tests by a part of
their names."""

import os
import time
import traceback


def run_tests(namespace, only_variable):
    tests = [(name, f) for name, f in sorted(namespace.items()) if name.startswith("test_")]
    only = os.environ.get(only_variable)
    passed = failed = 0
    for name, f in tests:
        if only and only not in name:
            continue
        began = time.time()
        try:
            f()
            passed += 1
            print(f"ok   {name} ({time.time() - began:.1f} s)", flush=True)
        except Exception:
            failed += 1
            print(f"FAIL {name}", flush=True)
            traceback.print_exc()
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0
