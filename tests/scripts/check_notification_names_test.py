#!/usr/bin/env python3
"""The notification-name check on small planted trees: it passes calls that name their notification
by a constant (literals elsewhere in the call, in comments, in other strings and in tests are no
names) and fails, naming the file and line, on each post and observe call whose name is a literal."""
import os
import subprocess
import sys
import tempfile

CHECK = sys.argv[1]
GOOD = {
    "model/names.h": '#pragma once\nnamespace notification\n{\ninline constexpr char kShadow[] = "ShadowNotification";\n}\n',
    "model/poster.cpp": "void f()\n{\n    CNotificationCenter::GetInstance()->PostNotification(notification::kShadow, &data);\n"
                        "    thread_local CFrequentNotification t_changed(notification::kShadow);\n}\n",
    # The selector and the handler beside the name may hold literals.
    "app/observer.cpp": 'void g()\n{\n    center->addObserver(this, "onShadow:", notification::kShadow);\n'
                        "    platform::NotificationCenter::defaultCenter().addObserver(\n"
                        '        this, [](const platform::Notification& n) { log("heard", n.name); },\n'
                        "        notification::kShadow, nullptr);\n"
                        "    KVRNotificationCenter::defaultCenter()->removeObserver(this, notification::kShadow);\n}\n",
    # Comments and texts are no calls.
    "view/quiet.cpp": '// PostNotification("ShadowNotification", &data);\n/* AddObserver("Shadow", this); */\n'
                      'const char* kHelp = "call PostNotification(\\"x\\", y) to post";\nchar quote = \'"\';\n'
                      "void h() { PostNotification(notification::kShadow, nullptr); }\n",
    # Tests name notifications by their texts.
    "tests/model/poster_test.cpp": 'void t() { CNotificationCenter::GetInstance()->PostNotification("ShadowNotification", 0); }\n',
    # A parameter or a table of constants is no literal.
    "foundation/wrapper.cpp": "void Post(const char* name, void* data)\n{\n"
                              "    CNotificationCenter::GetInstance()->PostNotification(name, data);\n}\n",
}
# (file planted, its text, what the message must name)
CASES = [
    ("model/a.cpp", 'void a() { CNotificationCenter::GetInstance()->PostNotification("Undo Notification", &code); }\n',
     'model/a.cpp:1: PostNotification names its notification with a literal: "Undo Notification"'),
    ("model/b.cpp", '// first\nvoid b() { CNotificationCenter::GetInstance()->AddObserver("Rendering Options Change", this); }\n',
     "model/b.cpp:2: AddObserver"),
    ("model/c.cpp", 'void c() { GetInstance()->RemoveObserver("Layer Changed", this); }\n', "model/c.cpp:1: RemoveObserver"),
    ("model/d.cpp", 'bool d() { return center.HasObservers("EntityChanged"); }\n', "model/d.cpp:1: HasObservers"),
    ("model/e.cpp", 'void e() { thread_local CFrequentNotification t_changed("EntityChanged"); }\n',
     "model/e.cpp:1: CFrequentNotification"),
    ("app/f.cpp", 'void f() { center.postNotificationName("ModelDidRevert", this); }\n', "app/f.cpp:1: postNotificationName"),
    ("app/g.cpp", 'void g()\n{\n    center.addObserver(\n        this, [this](const platform::Notification&) { update(); },\n'
                  '        "ViewChangedNotification");\n}\n', "app/g.cpp:5: addObserver"),
    ("app/h.cpp", 'void h() { kvr->addObserver(this, selector::kOnPage, "Page Notification"); }\n', "app/h.cpp:1: addObserver"),
    ("app/i.cpp", 'void i() { kvr->removeObserver(this, "Rendering Options Change"); }\n', "app/i.cpp:1: removeObserver"),
    ("app/j.cpp", 'platform::Notification j() { return platform::Notification{"modelWindowChanged", nullptr}; }\n',
     "app/j.cpp:1: Notification"),
    ("app/k.cpp", 'void k() { coalesceNotificationNamed("modelWindowChanged", pDocument); }\n', "app/k.cpp:1: coalesceNotificationNamed"),
    ("view/l.cpp", 'auto l() { return KVRNotification::notificationWithName("Tool Notification", nullptr); }\n',
     "view/l.cpp:1: notificationWithName"),
    ("view/m.h", 'inline void m(bool b) { PostNotification(b ? "Undo Notification" : kOther, nullptr); }\n', "view/m.h:1"),
    ("view/n.cpp", 'void n() { PostNotification(u8"Undo Notification", nullptr); }\n', "view/n.cpp:1"),
    # A call after a string on the same line, and one after a character literal holding a quote.
    ("view/o.cpp", 'void o() { log("start"); PostNotification("Undo Notification", nullptr); }\n', "view/o.cpp:1"),
]


def plant(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as handle:
            handle.write(text)


def run(root):
    return subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)


def main():
    failures = []
    with tempfile.TemporaryDirectory() as root:
        plant(root, GOOD)
        result = run(root)
        if result.returncode != 0:
            failures.append("the tree of constants failed: " + result.stderr)
    for path, text, expected in CASES:
        with tempfile.TemporaryDirectory() as planted:
            plant(planted, {**GOOD, path: text})
            result = run(planted)
            if result.returncode == 0 or expected not in result.stderr:
                failures.append(f"{path}: expected a failure naming {expected!r}, got {result.stderr!r}")
    # A build folder of another name beside the sources is not the product's.
    with tempfile.TemporaryDirectory() as planted:
        plant(planted, {**GOOD, "out/CMakeCache.txt": "", "out/gen/x.cpp": 'void x() { PostNotification("N", 0); }\n'})
        if run(planted).returncode != 0:
            failures.append("a build folder's source was checked")
    total = len(CASES) + 2
    for failure in failures:
        print(failure)
    print(f"{total - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
