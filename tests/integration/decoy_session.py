#!/usr/bin/env python3
"""Runs a test program inside a decoy login session and fails if the program touched it.

usage: decoy_session.py PROGRAM [ARGUMENTS...]

The program gets HOME, the XDG base directories, XDG_RUNTIME_DIR and DBUS_SESSION_BUS_ADDRESS
pointing into a fresh decoy directory, as a user's desktop session would set them. Tests must
give every process they start directories and a bus of their own, so afterwards the decoy must
be exactly as it was: no entry created or removed anywhere in it (directory modification times
show even entries that were created and removed again) and no connection to the decoy bus.
"""

import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading


def snapshot(root):
    """Every path below root with its kind and, for directories, the modification time."""
    state = {}
    for directory, dirs, files in os.walk(root):
        state[directory] = ("dir", os.stat(directory).st_mtime_ns)
        for name in files:
            path = os.path.join(directory, name)
            st = os.lstat(path)
            state[path] = ("file", st.st_size, st.st_mtime_ns)
    return state


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    decoy = tempfile.mkdtemp(prefix="vantorel-decoy-session-")
    try:
        home = os.path.join(decoy, "home")
        runtime = os.path.join(decoy, "run")
        env = dict(os.environ)
        env.update({
            "HOME": home,
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_STATE_HOME": os.path.join(home, ".local", "state"),
            "XDG_RUNTIME_DIR": runtime,
        })
        for name in ("XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"):
            os.makedirs(env[name])
        os.makedirs(runtime, mode=0o700)

        # The session bus: a socket that only counts who connects to it.
        bus_path = os.path.join(runtime, "bus")
        bus = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        bus.bind(bus_path)
        bus.listen(16)
        env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + bus_path
        bus_clients = []

        def serve_bus():
            while True:
                try:
                    connection, _ = bus.accept()
                except OSError:
                    return
                bus_clients.append(connection)

        threading.Thread(target=serve_bus, daemon=True).start()

        before = snapshot(decoy)
        result = subprocess.run(sys.argv[1:], env=env)
        after = snapshot(decoy)
        bus.close()

        failed = False
        if result.returncode != 0:
            print(f"decoy session: {sys.argv[1]} failed (exit status {result.returncode})")
            failed = True
        for path in sorted(set(before) | set(after)):
            if before.get(path) != after.get(path):
                what = "created" if path not in before else "changed"
                print(f"decoy session: {what}: {path}")
                failed = True
        if bus_clients:
            print(f"decoy session: {len(bus_clients)} connection(s) to the session bus")
            failed = True
        if not failed:
            print("decoy session: untouched")
        return 1 if failed else 0
    finally:
        shutil.rmtree(decoy, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
