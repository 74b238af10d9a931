#!/usr/bin/env python3
"""cmake --install into a scratch prefix, as a user's desktop would take it: the desktop entry passes
desktop-file-validate, the shared MIME database of the prefix knows a ".kvr" file (and one without the
extension, by its first bytes) as the "Korvanta Document" type and a ".kvrkmz" as its package type, the
icon is the hicolor theme's scalable one, and the installed program opens a model from a folder outside
the source and build trees by the resources it installed. A failing desktop step names itself.

Usage: install_test.py <build folder> <sample model>"""
import os
import shutil
import subprocess
import sys
import tempfile

BUILD = os.path.abspath(sys.argv[1])
SAMPLE = os.path.abspath(sys.argv[2])
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED: " + what)


def run(args, env, cwd=None):
    return subprocess.run(args, env=env, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)


def install(prefix, env):
    return run(["cmake", "--install", BUILD, "--prefix", prefix], env)


with tempfile.TemporaryDirectory() as scratch:
    env = dict(os.environ)
    # The desktop's own folders stay the scratch ones: nothing reaches the real home.
    env.update(HOME=os.path.join(scratch, "home"), XDG_CONFIG_HOME=os.path.join(scratch, "config"),
               XDG_DATA_DIRS="/usr/share", XDG_CURRENT_DESKTOP="GNOME")
    env.pop("KORVANTA_RESOURCES", None)
    prefix = os.path.join(scratch, "prefix")
    env["XDG_DATA_HOME"] = os.path.join(prefix, "share")
    done = install(prefix, env)
    check(done.returncode == 0, "cmake --install: " + done.stdout)
    share = os.path.join(prefix, "share")
    for path in ["bin/Korvanta", "share/korvanta/en-US/Templates/default.kvr", "share/korvanta/Samples/red-box.kvr",
                 "share/applications/korvanta.desktop", "share/mime/packages/korvanta.xml",
                 "share/icons/hicolor/scalable/apps/korvanta.svg", "share/korvanta/ToolOrbitLarge.png",
                 "share/korvanta/ToolOrbitLarge@2x.png", "share/korvanta/SmallAppIcon.png"]:
        check(os.path.exists(os.path.join(prefix, path)), "installed: " + path)
    check(not os.path.exists(os.path.join(share, "korvanta", "Desktop")), "the desktop files stay out of the resources")
    check(not os.path.exists(os.path.join(share, "korvanta", "Icons")), "the icons' drawings stay out of the resources")

    entry = os.path.join(share, "applications", "korvanta.desktop")
    validated = run(["desktop-file-validate", entry], env)
    check(validated.returncode == 0 and validated.stdout.strip() == "", "desktop-file-validate: " + validated.stdout)
    with open(entry, encoding="utf-8") as f:
        text = f.read()
    check("Exec=" + os.path.join(prefix, "bin", "Korvanta") + " %F\n" in text, "the entry runs the installed program")
    check("MimeType=application/x-korvanta-model;application/x-korvanta-kmz;" in text, "the entry's file types")
    # The desktop database lists the program for the type.
    cache = os.path.join(share, "applications", "mimeinfo.cache")
    check(os.path.exists(cache) and "application/x-korvanta-model=korvanta.desktop" in open(cache).read(),
          "update-desktop-database listed the program for .kvr files")

    models = os.path.join(scratch, "models")
    os.makedirs(models)
    shutil.copy(SAMPLE, os.path.join(models, "box.kvr"))
    shutil.copy(SAMPLE, os.path.join(models, "no extension"))
    with open(os.path.join(models, "pack.kvrkmz"), "wb") as f:
        f.write(b"PK\x05\x06" + bytes(18))
    for name, expected in [("box.kvr", "application/x-korvanta-model"),
                           ("no extension", "application/x-korvanta-model"),
                           ("pack.kvrkmz", "application/x-korvanta-kmz")]:
        asked = run(["xdg-mime", "query", "filetype", os.path.join(models, name)], env)
        check(asked.stdout.strip() == expected, "xdg-mime query filetype " + name + ": " + asked.stdout.strip())
    described = run(["gio", "mime", "application/x-korvanta-model"], env)
    check("korvanta.desktop" in described.stdout, "gio mime names the program: " + described.stdout)

    # Neither the build's program and XML module nor the installed ones look for their libraries in the
    # working folder (an empty or relative entry of their search paths).
    module = "libkv_xerces.so"
    for program in [os.path.join(BUILD, "bin", "Korvanta"), os.path.join(prefix, "bin", "Korvanta"),
                    os.path.join(BUILD, "lib", module), os.path.join(prefix, "lib", "korvanta", module)]:
        check(os.path.exists(program), program + " is there")
        dynamic = run(["readelf", "-d", program], env).stdout
        paths = [line.split("[", 1)[1].rsplit("]", 1)[0] for line in dynamic.splitlines()
                 if "(RUNPATH)" in line or "(RPATH)" in line]
        entries = [entry for path in paths for entry in path.split(":")]
        check(all(entry.startswith("/") or entry.startswith("$ORIGIN/") for entry in entries),
              "the library search path of " + program + ": " + ":".join(paths))

    # The installed program, from a folder of the user's, reads the model with its installed resources.
    opened = run([os.path.join(prefix, "bin", "Korvanta"), "--headless", "box.kvr"], env, cwd=models)
    check(opened.returncode == 0 and opened.stdout.startswith("box.kvr: status 0"), "the installed program: " +
          opened.stdout)
    shot = run([os.path.join(prefix, "bin", "Korvanta"), "--snapshot", "box.png", "--size", "64x48", "box.kvr"],
               env, cwd=models)
    check(shot.returncode == 0 and os.path.exists(os.path.join(models, "box.png")), "--snapshot: " + shot.stdout)
    check(not os.path.isdir(os.path.join(prefix, "bin", "Resources")), "no resources beside the installed program")

    # A desktop step that fails fails the install and says which step it was.
    fakes = os.path.join(scratch, "fakes")
    os.makedirs(fakes)
    fake = os.path.join(fakes, "update-mime-database")
    with open(fake, "w") as f:
        f.write("#!/bin/sh\necho 'the database is locked' >&2\nexit 1\n")
    os.chmod(fake, 0o755)
    broken = dict(env, PATH=fakes + os.pathsep + env["PATH"])
    done = install(os.path.join(scratch, "other"), broken)
    check(done.returncode != 0, "an install whose MIME step fails fails")
    check("Korvanta install: adding the file types to the MIME database failed" in done.stdout and
          "the database is locked" in done.stdout, "the failing step is named: " + done.stdout)

sys.exit(1 if failures else 0)
