#!/usr/bin/env python3
"""The include-direction check on small planted trees: it passes downward includes and fails on an
upward one, on a file outside every layer, on an include of a layer not named on the line, on a GL
or Qt header in a layer whose line does not link that library, on a folder map that does not
match the tree, on an include up the order of a layer's areas or between areas of one rank, on a
file in no area of that order, on a file name that two sources of the layers share, and on a static
initialiser that registers (a call, an object whose constructor registers, one a macro defines), in
the tests too, while registrations that run only when called pass."""
import os
import subprocess
import sys
import tempfile

CHECK = sys.argv[1]
# The project's own layer map, when given: plants break it as the text promises.
REAL_MAP = sys.argv[2] if len(sys.argv) > 2 else None
REAL_CASES = [
    ("model/entity/planted.cpp", "#include <GL/gl.h>\n",
     "model/entity/planted.cpp:1: includes <GL/gl.h>, which layer kv_model may not use"),
    ("model/topology/planted.h", '#include "viewapi/imodelview.h"\n',
     "model/topology/planted.h:1: includes viewapi/imodelview.h from layer kv_viewapi"),
    ("model/text/planted.cpp", '#include "model/draw/facedisplay.h"\n',
     "model/text/planted.cpp:1: includes model/draw/facedisplay.h from layer kv_model_draw"),
    ("foundation/planted.cpp", '#include "model/entity/entity.h"\n',
     "foundation/planted.cpp:1: includes model/entity/entity.h from layer kv_model"),
    ("render/planted.cpp", "#include <EGL/egl.h>\n", "render/planted.cpp:1: includes <EGL/egl.h>"),
    ("app/documents/planted.cpp", '#include "app/modelwindow/korvantacontroller.h"\n',
     "app/documents/planted.cpp:1: includes app/modelwindow/korvantacontroller.h from area modelwindow, which area "
     "documents of layer kv_app may not use"),
    ("app/panels/planted.cpp", '#include "app/plugins/pluginmanager.h"\n',
     "includes app/plugins/pluginmanager.h from area plugins, which area panels"),
    ("app/common/planted.h", '#include "app/shell/appdelegate.h"\n',
     "includes app/shell/appdelegate.h from area shell, which area common"),
]
MAP = """
kv_layer(kv_low    DIRS low)
kv_shared(Engine   DIRS engine           LIBS ${SOME_LIBS})
kv_layer(kv_mid    DIRS mid mid/more     LAYERS kv_low LINK Engine LIBS ${KV_GL_LIBS})
kv_layer(kv_iface  DIRS high/interfaces  LAYERS kv_low)
kv_layer(kv_high   DIRS high             LAYERS kv_mid kv_iface)
kv_layer(kv_top    DIRS top top/a top/b top/c top/d LAYERS kv_high)
# kv_top areas, top to bottom: a > b c
#   > d
"""
GOOD = {
    "low/a.h": "#pragma once\n",
    "low/a.cpp": '#include "low/a.h"\n#include "a.h"\n#include <vector>\n',
    "engine/e.h": "#pragma once\n",
    "mid/b.cpp": '#include "low/a.h"\n#include "engine/e.h"\n',
    "mid/more/c.cpp": '#include "low/a.h"\n',
    "high/interfaces/i.h": '#include "low/a.h"\n',
    "high/d.cpp": '#include "mid/more/c.cpp"\n#include "high/interfaces/i.h"\n#include "low/a.h"\n',
    "tests/low/a_test.cpp": '#include "high/d.cpp"\n',
    "mid/draws.cpp": "#include <GL/gl.h>\n#include <EGL/egl.h>\n",
    "top/a/x.cpp": '#include "top/a/w.h"\n#include "top/b/y.h"\n#include "top/c/c.h"\n#include "top/d/z.h"\n'
                   '#include "high/d.cpp"\n',
    "top/a/w.h": "#pragma once\n",
    "top/b/y.h": '#include "top/d/z.h"\n#include "low/a.h"\n',
    "top/c/c.h": '#include "z.h"\n',
    "top/d/z.h": "#pragma once\n",
    "README.md": "# Tree\n\n## Folders\n\n- `low/` (low)\n- `engine/` (engine)\n- `mid/` (mid)\n"
                 "- `mid/more/` (mid)\n- `high/` (high)\n- `high/interfaces/` (interfaces)\n- `tests/`: tests\n"
                 "- `top/`\n- `top/a/`\n- `top/b/`\n- `top/c/`\n- `top/d/`\n"
                 "\n## Later\n\n- `nothere/` outside the map's section\n",
}
# (file planted, its text, what the message must name; None: the tree still passes)
CASES = [
    ("low/up.cpp", '#include "mid/b.cpp"\n', "low/up.cpp:1: includes mid/b.cpp from layer kv_mid"),
    ("low/up2.cpp", '// first\n#include "../high/d.cpp"\n', "low/up2.cpp:2: includes high/d.cpp"),
    ("engine/up.cpp", '#include "mid/b.cpp"\n', "engine/up.cpp:1: includes mid/b.cpp"),
    ("high/interfaces/j.h", '#include "high/d.cpp"\n', "includes high/d.cpp from layer kv_high"),
    ("mid/sideways.cpp", '#include "high/interfaces/i.h"\n', "mid/sideways.cpp:1"),
    ("low/test_use.cpp", '#include "tests/low/a_test.cpp"\n', "from no layer"),
    ("elsewhere/x.cpp", "int x;\n", "elsewhere/x.cpp: in no layer"),
    ("low/missing.cpp", '#include "nowhere/none.h"\n#include <high/d.cpp>\n', None),
    ("low/gl.cpp", "#include <vector>\n#include <GL/glu.h>\n", "low/gl.cpp:2: includes <GL/glu.h>, which layer kv_low"),
    ("high/egl.h", "#include <EGL/egl.h>\n", "high/egl.h:1: includes <EGL/egl.h>, which layer kv_high"),
    ("mid/qt.cpp", "#include <QWidget>\n", "mid/qt.cpp:1: includes <QWidget>"),
    ("mid/qt2.cpp", "#include <QtWidgets/QLabel>\n", "mid/qt2.cpp:1: includes <QtWidgets/QLabel>"),
    ("mid/unmapped/x.cpp", '#include "low/a.h"\n', "the folder map lacks mid/unmapped/"),
    ("README.md", "## Folders\n\n- `low/`\n- `engine/`\n- `mid/`\n- `mid/more/`\n- `high/`\n- `high/interfaces/`\n"
                  "- `tests/`\n- `gone/`\n", "the folder map names gone/, which holds no sources"),
    ("README.md", "# Tree\n", "no folder map"),
    ("high/a.h", "#pragma once\n", "a.h: the file name is used twice: high/a.h, low/a.h"),
    ("mid/more/b.cpp", "int b;\n", "b.cpp: the file name is used twice: mid/b.cpp, mid/more/b.cpp"),
    ("tests/mid/b.cpp", "int b;\n", None),
    ("top/d/up.cpp", '#include "top/a/w.h"\n',
     "top/d/up.cpp:1: includes top/a/w.h from area a, which area d of layer kv_top may not use"),
    ("top/b/side.cpp", '// beside\n#include "../c/c.h"\n', "top/b/side.cpp:2: includes top/c/c.h from area c, which area b"),
    ("top/c/up.h", '#include "top/a/x.cpp"\n', "top/c/up.h:1: includes top/a/x.cpp from area a"),
    ("top/e/new.cpp", "int e;\n", "top/e/new.cpp: in no area of layer kv_top"),
    ("top/loose.cpp", "int loose;\n", "top/loose.cpp: in no area of layer kv_top"),
    # Static initialisers that register, anywhere in the tree, tests too; what runs only when called passes.
    ("low/reg.cpp", "namespace\n{\nbool RegisterAll();\n[[maybe_unused]] const bool s_bDone = RegisterAll();\n}\n",
     "low/reg.cpp:4: a static initialiser registers"),
    ("low/typed.cpp", "struct Adder\n{\n    explicit Adder(int n) { RegisterNumber(n); }\n};\nstatic const Adder s_adder(3);\n",
     "low/typed.cpp:5: a static initialiser registers"),
    ("low/member.cpp", "class Info\n{\npublic:\n    Info(const char* name);\n};\n"
     "Info::Info(const char* name) : m_name{name}\n{\n    Registry()[name] = this;\n}\n"
     "struct Thing\n{\n    static Info info;\n};\nInfo Thing::info(\"thing\");\n", "low/member.cpp:14: a static initialiser"),
    ("low/macro.h", "#define KV_AUTO(name) \\\n    static const bool s_##name = Register##name();\n",
     "low/macro.h:2: a static initialiser registers"),
    ("low/objectmacro.h", "struct Init\n{\n    Init(void* p) { AfxClassInit(p); }\n};\n"
     "#define KV_CLASS(name) \\\n    int name::Size() { return 1; } \\\n    static const Init _init_##name(&name::record);\n",
     "low/objectmacro.h:7: a static initialiser registers"),
    ("low/lambda.cpp", "void f() {}\nconst bool s_done = [] { return RegisterAll(); }();\n", "low/lambda.cpp:2: a static"),
    ("low/braced.cpp", "namespace n\n{\nconst Token s_token{RegisterToken(1)};\n} // namespace n\n", "low/braced.cpp:3"),
    ("tests/low/env_test.cpp", "const bool s_b = RegisterAll();\n", "tests/low/env_test.cpp:1: a static initialiser"),
    ("low/inside.cpp", "void Start()\n{\n    static const bool s_b = RegisterAll();\n    RegisterMore(2);\n}\n", None),
    ("low/declares.cpp", "bool RegisterAll();\nvoid RegisterMore(int count);\nconst int kCount = Count();\n"
     "struct Registrar\n{\n    void RegisterAll() { Register(1); }\n};\nconst Registrar kPlain;\n", None),
    ("low/plain.cpp", "class Info\n{\npublic:\n    Info(const char* name) : m_name(name) {}\n    const char* m_name;\n};\n"
     "const Info s_info(\"plain\");\nconst bool kReady = [] { return IsReady(); }();\n", None),
    ("low/text.cpp", "// const bool s_b = RegisterAll();\nconst char* kText = \"x = RegisterAll();\";\n", None),
    ("tests/low/environment.cpp", "const void* const s_environment = ::testing::AddGlobalTestEnvironment(nullptr);\n", None),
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
        plant(root, {"CMakeLists.txt": MAP, **GOOD})
        result = run(root)
        if result.returncode != 0:
            failures.append("the downward tree failed: " + result.stderr)
        for path, text, expected in CASES:
            with tempfile.TemporaryDirectory() as planted:
                plant(planted, {"CMakeLists.txt": MAP, **GOOD, path: text})
                result = run(planted)
                if expected is None and result.returncode != 0:
                    failures.append(f"{path}: failed where it should pass: {result.stderr}")
                if expected is not None and (result.returncode == 0 or expected not in result.stderr):
                    failures.append(f"{path}: expected a failure naming {expected!r}, got {result.stderr!r}")
        # A listed exception lets one upward include through and no other.
        with tempfile.TemporaryDirectory() as planted:
            plant(planted, {"CMakeLists.txt": MAP, **GOOD, "low/up.cpp": '#include "mid/b.cpp"\n',
                            "README.md": GOOD["README.md"].replace("\n\n## Later", "\n- `cmake/`: build helpers\n\n## Later"),
                            "cmake/layer-exceptions.txt": "# moving\nlow/up.cpp -> mid/b.cpp\nlow/gone.cpp -> mid/b.cpp\n"})
            result = run(planted)
            if result.returncode != 0 or "low/gone.cpp -> mid/b.cpp is no longer needed" not in result.stderr:
                failures.append("an excepted include: " + result.stderr)
            plant(planted, {"low/up3.cpp": '#include "mid/b.cpp"\n'})
            if run(planted).returncode == 0:
                failures.append("an exception let a second file through")
    if REAL_MAP:
        for path, text, expected in REAL_CASES:
            with tempfile.TemporaryDirectory() as planted:
                targets = {"viewapi/imodelview.h": "", "model/draw/facedisplay.h": "", "model/entity/entity.h": "",
                           "app/modelwindow/korvantacontroller.h": "", "app/plugins/pluginmanager.h": "",
                           "app/shell/appdelegate.h": ""}
                plant(planted, {"CMakeLists.txt": open(REAL_MAP).read(), **targets, path: text})
                result = run(planted)
                if result.returncode == 0 or expected not in result.stderr:
                    failures.append(f"the project's map: {path}: expected a failure naming {expected!r}")
    total = len(CASES) + 3 + (len(REAL_CASES) if REAL_MAP else 0)
    for failure in failures:
        print(failure)
    print(f"{total - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
