#!/usr/bin/env python3
"""The stub writer on small planted trees: every form of marked declaration the core uses becomes the
body that names it, a declaration it cannot turn into a body fails naming the header, the line and the
declaration with nothing written, and a run that changes no stub leaves the sources untouched."""
import os
import subprocess
import sys
import tempfile

WRITER = sys.argv[1]

# (header text in model/area/, the stub heads that must be written): one planted header each.
FORMS = [
    ("class CA\n{\npublic:\n    KV_DRAW_LAYER void Draw(IModelView* pView) override;\n};\n",
     ["auto CA::Draw(IModelView* pView) -> void"]),
    # static, a return type on its own line, default values (one holding a comma in a literal).
    ("class CA\n{\n    KV_DRAW_LAYER static tavrel::geometry::CBoundingBox3d\n"
     "    GetBounds(CA* pA, int n = 3, const char* s = \"a,b\", bool b = f(1, 2));\n};\n",
     ["auto CA::GetBounds(CA* pA, int n, const char* s, bool b) -> tavrel::geometry::CBoundingBox3d"]),
    ("class CA\n{\n    KV_DRAW_LAYER virtual unsigned int Texture(double length, unsigned index) const;\n};\n",
     ["auto CA::Texture(double length, unsigned index) const -> unsigned int"]),
    # Free functions and classes in namespaces; a second class after the first one closes.
    ("namespace tavrel\n{\nclass NPREdge\n{\n    int Inline() const { return 1; }\n"
     "    KV_DRAW_LAYER int TextureCount() const;\n};\nKV_DRAW_LAYER bool Size(int& width);\n}\n"
     "struct CB : public CA\n{\n    KV_DRAW_LAYER void Draw() final;\n};\n",
     ["auto tavrel::NPREdge::TextureCount() const -> int", "auto tavrel::Size(int& width) -> bool",
      "auto CB::Draw() -> void"]),
    # A private nested type as the return type: in scope after the member's name.
    ("class CA\n{\nprivate:\n    struct Boxes;\n    KV_DRAW_LAYER const Boxes& UpdateBoxes();\n};\n",
     ["auto CA::UpdateBoxes() -> const Boxes&"]),
    ("class CA\n{\n    KV_DRAW_LAYER void TexGen(const double sPlane[4], "
     "const std::map<int, CString>& names, CPoint3d);\n};\n",
     ["auto CA::TexGen(const double sPlane[4], const std::map<int, CString>& names, CPoint3d) -> void"]),
    # Nested classes; a mark in a comment or a macro is no mark.
    ("// KV_DRAW_LAYER void Commented();\n#define LATER KV_DRAW_LAYER void Defined();\n"
     "class COuter\n{\n    class CInner\n    {\n        KV_DRAW_LAYER void Draw();\n    };\n"
     "    /* KV_DRAW_LAYER */ void Plain();\n};\n",
     ["auto COuter::CInner::Draw() -> void"]),
    ("class CA\n{\n    DECLARE_SERIAL(CA)\n\npublic:\n    CA() : m_a{0} {}\n    enum class E\n    {\n"
     "        kOne\n    };\n    KV_DRAW_LAYER [[nodiscard]] bool Picks(E e);\n    int m_a;\n};\n",
     ["auto CA::Picks(E e) -> bool"]),
]

# (header text, what the message must hold besides the header and the line): each fails alone.
REFUSED = [
    ("class CA\n{\n    KV_DRAW_LAYER CA();\n};\n", "constructor"),
    ("class CA\n{\n    KV_DRAW_LAYER ~CA();\n};\n", "destructor"),
    ("class CA\n{\n    KV_DRAW_LAYER void Draw() {}\n};\n", "not in its header"),
    ("class CA\n{\n    KV_DRAW_LAYER bool operator==(const CA& other) const;\n};\n", "operator"),
    ("class CA\n{\n    KV_DRAW_LAYER virtual void Draw() = 0;\n};\n", "pure"),
    ("class CA\n{\n    static KV_DRAW_LAYER void Draw();\n};\n", "must lead"),
    ("template <class T>\nclass CA\n{\n    KV_DRAW_LAYER void Draw();\n};\n", "template"),
    ("namespace\n{\nKV_DRAW_LAYER void Draw();\n}\n", "anonymous namespace"),
    ("class CA\n{\n    KV_DRAW_LAYER void Draw() noexcept(true);\n};\n", "after the parameters"),
]


def plant(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as handle:
            handle.write(text)


def run(root, *extra):
    return subprocess.run([sys.executable, WRITER, os.path.join(root, "out"), root, "model/area", *extra],
                          capture_output=True, text=True)


def written(root):
    path = os.path.join(root, "out", "areastubs.cpp")
    if not os.path.exists(path):
        return None
    with open(path) as handle:
        return handle.read()


def main():
    failures = []
    for index, (header, heads) in enumerate(FORMS):
        with tempfile.TemporaryDirectory() as root:
            plant(root, {"model/area/planted.h": header, "model/area/plain.h": "class CPlain;\n"})
            result = run(root)
            text = written(root) or ""
            found = [line for line in text.splitlines() if line.startswith("auto ")]
            if result.returncode != 0 or found != heads:
                failures.append(f"form {index}: expected {heads}, got {found} ({result.stderr.strip()})")
            elif text.count("    DrawingLayerMissing(__PRETTY_FUNCTION__);\n") != len(heads):
                failures.append(f"form {index}: a body does not name its member:\n{text}")
            elif '#include "model/area/planted.h"' not in text or "plain.h" in text:
                failures.append(f"form {index}: not the marked header alone included:\n{text}")
    for index, (header, reason) in enumerate(REFUSED):
        with tempfile.TemporaryDirectory() as root:
            plant(root, {"model/area/good.h": FORMS[0][0], "model/area/planted.h": header})
            result = run(root)
            line = 1 + header[:header.index("KV_DRAW_LAYER")].count("\n")
            if result.returncode == 0 or f"model/area/planted.h:{line}:" not in result.stderr or \
                    reason not in result.stderr or "KV_DRAW_LAYER" not in result.stderr:
                failures.append(f"refusal {index}: expected a failure at line {line} for {reason!r}, "
                                f"got {result.returncode}: {result.stderr!r}")
            elif written(root) is not None:
                failures.append(f"refusal {index}: a source was written all the same")
    # A class returned by value that the header only declares: its defining header is included, found
    # in the areas or the folders of the layers beneath.
    with tempfile.TemporaryDirectory() as root:
        plant(root, {"model/area/planted.h": "class CBox;\nclass CA\n{\n    KV_DRAW_LAYER CBox Bounds();\n"
                                             "    KV_DRAW_LAYER void Take(CBoxes* p, CCorner corners[4]);\n};\n",
                     "geometry/box.h": "class CBox\n{\n};\n", "geometry/boxes.h": "class CBoxes\n{\n};\n",
                     "geometry/corner.h": "struct CCorner\n{\n};\n"})
        text = written(root) if run(root, "--types", "geometry").returncode == 0 else None
        if text is None or '#include "geometry/box.h"' not in text or '#include "geometry/corner.h"' not in text \
                or "boxes.h" in text:
            failures.append(f"a class returned by value: its header not included alone:\n{text}")
    # Unchanged stubs leave the source as it was; a newly marked member rewrites it.
    with tempfile.TemporaryDirectory() as root:
        plant(root, {"model/area/planted.h": FORMS[0][0]})
        run(root)
        path = os.path.join(root, "out", "areastubs.cpp")
        os.utime(path, (1, 1))
        plant(root, {"model/area/planted.h": FORMS[0][0].replace("public:\n", "public:\n    int Count();\n")})
        run(root)
        if os.stat(path).st_mtime != 1:
            failures.append("an edit that left the marks alone rewrote the source")
        plant(root, {"model/area/planted.h": FORMS[0][0].replace("};", "    KV_DRAW_LAYER int Count();\n};")})
        run(root)
        if os.stat(path).st_mtime == 1 or "auto CA::Count() -> int" not in (written(root) or ""):
            failures.append("a newly marked member did not get its stub")
    total = len(FORMS) + len(REFUSED) + 2
    for failure in failures:
        print(failure)
    print(f"{total - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
