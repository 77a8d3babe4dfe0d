#!/usr/bin/env python3
"""Rules of the house that the compiler cannot see, checked over the source tree.

    check_house.py <source dir> <check>      check: ui | catch | includes | codes | pump | nested
    check_house.py --self-test               each check's pattern on inline samples

Every offence is printed as file:line: what; any offence fails the run.

ui        No user-interface call outside app/, shell/, platform/ and the qt
          folders. What counts: any use of the accessor `Ui()` (a box, a
          question, the beep, the wait cursor or status text called directly)
          and of the interface `IUserInterface` itself. Engine code reaches the
          user through the report channel of platform/ui.h instead (`Report`,
          `ReportScope`, `ReportBeep`, `ReportStatus`, `ReportQuestion`), so
          that batch runs and tests decide how it is shown. The `WaitCursor`
          object is part of that channel (a batch run ignores it) and
          `MessagePump()` is the message queue, not a dialog: neither counts.
          Tests and benchmarks are not checked; they install and read the
          services.
catch     No empty catch block: a catch that swallows says why in a comment
          inside the block (or reports). Tests are checked too.
includes  No #include that points upwards in the library order (the table
          LIBRARY_ORDER below, from the dependency line of
          docs/architecture.md). Folders are matched by the longest prefix, so
          a new subfolder (render/drawing/) belongs to its parent's entry until
          it gets one of its own.
codes     No bare message numbers: the program names the message codes it
          sends, posts and handles (core/elements/messagecodes.h). Flags a
          numeric literal as the code of a send/post call or of a new message,
          compared with or assigned to a message's code, or as a `case` of a
          switch over a message's code. Tests may post bare numbers, as
          scripts do, and are not checked.
pump      No status text or log line lets messages run: the messages it would
          run may free what its caller still holds (a unit being read, the
          window a tool sits in), and a caller cannot know that showing a
          text did. A status or log function repaints what it changed
          (`MessagePump().Repaint()`) and calls neither the pump
          (`ProcessMessages`, `processEvents`) nor a function of ours that
          does (every definition of that name calls one, directly or
          further down). What counts as such a function: a definition, or a
          lambda assigned to a name, whose name has one of the words of
          STATUS_WORDS (`ShowStatusText`, `Say`, `WriteProtocol`,
          `StatusControl = [...]`; `Dialog` is no `Log`), and the call
          operator of a class so named (`StatusLine`). Work that must let
          messages in (a progress start or step, a window with Storno) may:
          what the run frees waits for the outermost loop (see nested).
          Tests and benchmarks are not checked.
nested    Every message run but the outermost loop is counted: a function
          that runs Qt's loop (`processEvents`, the `exec()` of a dialog, a
          box or an event loop) opens a `NestedMessageRun` before it, and so
          does every definition of `ProcessMessages`. Inside such a run
          `Free` unlinks and marks, and the memory waits for the outermost
          loop, so a pointer held across the run never reaches freed memory;
          a run not counted would let the outermost loop's release in under
          it. `QApplication::exec()` is the outermost loop. Tests and
          benchmarks are not checked.
"""

import os
import re
import sys

SOURCE_EXTENSIONS = (".cpp", ".h", ".hpp", ".cc")
# Folders of the tree that hold no product code, or no code of ours.
SKIPPED_FOLDERS = ("build", ".git", "third_party", "data", "docs")

# The library order: each folder with the folders it builds on directly
# (their own foundations follow). A folder's `qt` subfolder may include what
# its parent may, the parent itself, and the qt folders of those.
LIBRARY_ORDER = {
    "platform": [],
    "core/base": [],
    "core/elements": ["core/base", "platform"],
    "core/tools": ["core/elements"],
    "core/walk": ["core/tools"],
    "core/files": ["core/walk"],
    "core/commands": ["core/walk"],
    "core": ["core/files", "core/commands"],
    "script": ["core"],
    "script/structured": ["core"],
    "script/editor": ["shell", "script", "script/structured"],
    "script/xml": ["core"],
    "geometry": ["core"],
    "geometry/spatial": ["geometry"],
    "tables": ["core/base", "platform"],
    "exchange": ["geometry", "tables"],
    "exchange/export": ["exchange", "geometry/spatial"],
    "render/drawing": ["exchange", "geometry/spatial"],
    "render/models": ["render/drawing"],
    "render/layout": ["render/models"],
    "render": ["render/layout"],
    "forestmodel": ["exchange", "geometry/spatial"],
    "forestmodel/cadastre": ["forestmodel"],
    "forestdata/codelists": ["core", "tables"],
    "forestdata/codelists/qt": ["forestdata/codelists"],
    "forestdata/records": ["forestdata/codelists", "script"],
    "forestdata/records/qt": ["forestdata/records"],
    "forestdata/inventory": ["forestdata/records", "tables", "geometry", "forestmodel", "script/xml"],
    "forestdata/inventory/qt": ["forestdata/inventory", "forestdata/records/qt", "forestdata/codelists/qt"],
    "forestmodel/builders": ["forestmodel", "render"],
    "forestmodel/tools": ["forestmodel/builders", "tables"],
    "forestui": ["shell", "forestmodel/tools"],
    "editing": ["forestui"],
    "digitising": ["shell"],
    "checks/framework": ["editing", "forestdata/inventory", "script"],
    "checks/layers": ["checks/framework"],
    "checks/reports": ["checks/layers"],
    "checks": ["checks/reports"],
    "ui": ["render"],
    "shell": ["ui"],
    "script/library": ["script", "ui"],
    "app/maintool": ["shell"],
    "app": ["app/maintool", "script", "script/xml", "forestmodel/tools", "forestmodel/cadastre", "forestui", "editing", "checks", "forestdata/codelists", "digitising", "script/editor"],
}
# The program itself: it puts every library together, the qt ones included.
PROGRAM = "app"

# Where a direct user-interface call is allowed (folder prefixes), besides
# every folder named qt.
UI_ALLOWED = ("app", "shell", "platform")
NOT_PRODUCT = ("tests", "bench")

# The words that make a function one that shows a status text or writes a
# log line (matched against the words of its name, case aside).
STATUS_WORDS = ("status", "log", "protocol", "say", "tell", "hint")
# The message pump itself.
PUMP_NAMES = ("ProcessMessages", "processEvents")

MESSAGE_CALLS = ("PostMessageTo", "SendMessageTo", "PostToOwners", "SendToOwners", "PostText",
                 "PostTextToOwners", "SetPostIt", "SetSendIt")


# ---------------------------------------------------------------- reading

def strip_code(text, keep_comments=False):
    """The text with string and character literals blanked and, unless kept,
    comments blanked; line breaks stay where they were."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        nxt = text[i + 1] if i + 1 < n else ""
        if c == "/" and nxt == "/":
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(text[i:j] if keep_comments else " " * (j - i))
            i = j
        elif c == "/" and nxt == "*":
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            chunk = text[i:j]
            out.append(chunk if keep_comments else re.sub(r"[^\n]", " ", chunk))
            i = j
        elif c == "R" and nxt == '"' and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if not m:
                out.append(c)
                i += 1
                continue
            end = text.find(")" + m.group(1) + '"', i)
            j = n if end < 0 else end + len(m.group(1)) + 2
            out.append('"' + re.sub(r"[^\n]", " ", text[i + 1:j - 1]) + '"')
            i = j
        elif c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isalnum():
                # A digit separator (1'000) inside a number; a prefix (U' ')
                # opens a character literal.
                k = i - 1
                while k > 0 and (text[k - 1].isalnum() or text[k - 1] in "'."):
                    k -= 1
                if text[k].isdigit():
                    out.append(c)
                    i += 1
                    continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(c + " " * max(0, j - i - 2) + (c if j - i >= 2 else ""))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def line_of(text, pos):
    return text.count("\n", 0, pos) + 1


def source_files(root):
    for folder, dirs, files in os.walk(root):
        rel = os.path.relpath(folder, root).replace(os.sep, "/")
        if rel == ".":
            dirs[:] = [d for d in dirs if d not in SKIPPED_FOLDERS and not d.startswith("build")]
        dirs.sort()
        for f in sorted(files):
            if f.endswith(SOURCE_EXTENSIONS):
                yield (f if rel == "." else rel + "/" + f)


def under(path, folder):
    return path == folder or path.startswith(folder + "/")


def in_qt_folder(path):
    return "/qt/" in "/" + path


# ---------------------------------------------------------------- checks

UI_CALL = re.compile(r"(?<![\w.>:])(?:sulka::)?Ui\s*\(\s*\)|\bIUserInterface\b")


def check_ui(path, text):
    if any(under(path, f) for f in UI_ALLOWED + NOT_PRODUCT) or in_qt_folder(path):
        return []
    code = strip_code(text)
    return [(line_of(code, m.start()), "user-interface call " + m.group(0).strip() +
             " (use the report channel of platform/ui.h)") for m in UI_CALL.finditer(code)]


EMPTY_CATCH = re.compile(r"\bcatch\s*\((?:[^()]|\([^()]*\))*\)\s*\{(\s*)\}")


def check_catch(path, text):
    code = strip_code(text, keep_comments=True)
    return [(line_of(code, m.start()), "empty catch block: say why it swallows, or report")
            for m in EMPTY_CATCH.finditer(code)]


INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def layer_of(path):
    """The entry of the library order a file or folder belongs to, or None."""
    best = None
    for folder in LIBRARY_ORDER:
        if under(path, folder) and (best is None or len(folder) > len(best)):
            best = folder
    return best


def foundations(layer, seen=None):
    """Every folder a layer may include: itself and what it builds on."""
    seen = set() if seen is None else seen
    if layer in seen:
        return seen
    seen.add(layer)
    for below in LIBRARY_ORDER[layer]:
        foundations(below, seen)
    return seen


def include_allowed(path, target):
    own, their = layer_of(path), layer_of(target)
    if own is None or their is None or own == PROGRAM:
        return True
    allowed = foundations(own)
    if in_qt_folder(target):
        # A qt folder is above its parent: only qt folders of allowed layers,
        # from a qt folder, may include it.
        return in_qt_folder(path) and their in allowed
    return their in allowed


def check_includes(path, text, root):
    if any(under(path, f) for f in NOT_PRODUCT):
        return []
    offences = []
    for m in INCLUDE.finditer(text):
        name = m.group(1)
        local = os.path.normpath(os.path.join(os.path.dirname(path), name)).replace(os.sep, "/")
        target = local if root is not None and os.path.exists(os.path.join(root, local)) else name
        if not include_allowed(path, target):
            offences.append((line_of(text, m.start()), "include points upwards: " + layer_of(path) +
                             " may not include " + target))
    return offences


NUMBER = r"-?\s*(?:0[xX][0-9a-fA-F]+|[0-9]+)[uUlL]*"
CALL_WITH_CODE = re.compile(r"\b(?:" + "|".join(MESSAGE_CALLS) + r")\s*\(\s*(?:[^(),]|\([^()]*\))+,\s*(" +
                            NUMBER + r")\s*[,)]")
SETTER_WITH_CODE = re.compile(r"\b(?:SetPostIt|SetSendIt)\s*\(\s*(" + NUMBER + r")\s*\)")
NEW_MESSAGE = re.compile(r"\b(?:TFenraMessage|TFenraTextMessage|TProgressMessage)\s*[({]\s*(" + NUMBER +
                         r")\s*,|make_unique\s*<\s*(?:TFenra\w*Message|TProgressMessage)\s*>\s*\(\s*(" +
                         NUMBER + r")\s*,")
CODE_COMPARED = re.compile(r"(?:\.|->)(?:Message|Code)\b\s*(?:==|!=|=(?!=))\s*(" + NUMBER + r")\b")
MESSAGE_SWITCH = re.compile(r"\bswitch\s*\(([^;{]*(?:\bMessage\b|(?:\.|->)Code\b)[^;{]*)\)\s*\{")
NUMBER_CASE = re.compile(r"\bcase\s+(" + NUMBER + r")\s*:")


def check_codes(path, text):
    if any(under(path, f) for f in NOT_PRODUCT):
        return []
    code = strip_code(text)
    offences = []
    for pattern in (CALL_WITH_CODE, SETTER_WITH_CODE, NEW_MESSAGE, CODE_COMPARED):
        for m in pattern.finditer(code):
            number = next(g for g in m.groups() if g is not None)
            offences.append((line_of(code, m.start()), "bare message number " + number.replace(" ", "") +
                             " (name it in core/elements/messagecodes.h)"))
    for m in MESSAGE_SWITCH.finditer(code):
        depth, i = 1, m.end()
        while i < len(code) and depth:
            depth += {"{": 1, "}": -1}.get(code[i], 0)
            i += 1
        for c in NUMBER_CASE.finditer(code, m.end(), i):
            offences.append((line_of(code, c.start()), "bare message number " + c.group(1) +
                             " as a case (name it in core/elements/messagecodes.h)"))
    return sorted(set(offences))


KEYWORDS = {"if", "for", "while", "switch", "catch", "return", "sizeof", "decltype", "alignof", "alignas",
            "static_assert", "else", "do", "new", "delete", "throw", "case", "noexcept", "requires", "co_await"}
FUNCTION_HEAD = re.compile(r"(?<![\w.>])((?:~?\w+::)*(?:operator\s*\(\s*\)|~?\w+))\s*\(")
TRAILING = re.compile(r"\s*(?:const|override|final|noexcept|mutable|volatile|&&|&|->\s*[\w:<>,\s*&]+?(?=\{))*\s*")
NAMED_LAMBDA = re.compile(r"(\w+)\s*=\s*\[[^\[\]]*\]\s*")
CLASS_HEAD = re.compile(r"\b(?:class|struct)\s+(\w+)[^;{()]*\{")
CALL = re.compile(r"(?<![\w])(\w+)\s*\(")


def words_of(name):
    return [w.lower() for w in re.findall(r"[A-Z]+(?=[A-Z][a-z])|[A-Z]?[a-z]+|[A-Z]+|\d+", name)]


def matching(code, i, opening, closing):
    """The index after the bracket that closes the one at i, or -1."""
    depth = 0
    for j in range(i, len(code)):
        if code[j] == opening:
            depth += 1
        elif code[j] == closing:
            depth -= 1
            if depth == 0:
                return j + 1
    return -1


def definitions(code):
    """(name, words, body start, body end) of every function definition and
    named lambda of a stripped text; a call operator's words are its class's."""
    classes = []
    for m in CLASS_HEAD.finditer(code):
        end = matching(code, m.end() - 1, "{", "}")
        if end > 0:
            classes.append((m.end(), end, m.group(1)))
    found = []
    for m in FUNCTION_HEAD.finditer(code):
        qualified = m.group(1)
        name = re.sub(r"\s+", "", qualified.split("::")[-1])
        if name in KEYWORDS:
            continue
        close = matching(code, m.end() - 1, "(", ")")
        if close < 0:
            continue
        t = TRAILING.match(code, close)
        start = t.end()
        if start >= len(code) or code[start] != "{":
            continue
        end = matching(code, start, "{", "}")
        if end < 0:
            continue
        if name.startswith("operator"):
            owner = qualified.split("::")[-2] if "::" in qualified else next(
                (c for s, e, c in reversed(classes) if s <= m.start() < e), "")
            words = words_of(owner)
        else:
            words = words_of(name)
        found.append((name, words, start, end))
    for m in NAMED_LAMBDA.finditer(code):
        i = m.end()
        if i < len(code) and code[i] == "(":
            i = matching(code, i, "(", ")")
            if i < 0:
                continue
        t = TRAILING.match(code, i)
        start = t.end()
        if start >= len(code) or code[start] != "{":
            continue
        end = matching(code, start, "{", "}")
        if end > 0:
            found.append((m.group(1), words_of(m.group(1)), start, end))
    return found


def calls_in(code, start, end):
    return [(m.start(1), m.group(1)) for m in CALL.finditer(code, start, end)]


def pumping_names(parsed):
    """The names of our functions that let messages run: the pump, and every
    name all of whose definitions call one of these. parsed: (stripped code,
    its definitions) of each text."""
    defs = {}
    for code, found in parsed:
        for name, _, start, end in found:
            defs.setdefault(name, []).append({called for _, called in calls_in(code, start, end)})
    pumping = set(PUMP_NAMES)
    while True:
        more = {name for name, bodies in defs.items() if name not in pumping and
                all(called & pumping for called in bodies)}
        if not more:
            return pumping
        pumping |= more


# Per source tree: each product file's stripped code and definitions, and
# the pumping names over all of them.
_TREES = {}


def parse(text):
    code = strip_code(text)
    return code, definitions(code)


def product_tree(root):
    if root not in _TREES:
        files = {}
        for path in source_files(root):
            if not any(under(path, f) for f in NOT_PRODUCT):
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                    files[path] = parse(f.read())
        _TREES[root] = (files, pumping_names(files.values()))
    return _TREES[root]


def check_pump(path, text, root):
    if any(under(path, f) for f in NOT_PRODUCT):
        return []
    if root is None:
        code, found = parse(text)
        pumping = pumping_names([(code, found)])
    else:
        files, pumping = product_tree(root)
        code, found = files[path] if path in files else parse(text)
    offences = []
    for name, words, start, end in found:
        if not set(words) & set(STATUS_WORDS):
            continue
        for at, called in calls_in(code, start, end):
            if called in pumping and called != name:
                offences.append((line_of(code, at), f"status or log text {name} lets messages run through "
                                 f"{called} (repaint with MessagePump().Repaint() instead)"))
    return sorted(set(offences))


# A run of Qt's loop, and what counts it.
QT_LOOP_RUN = re.compile(r"\bprocessEvents\s*\(|(?<!::)\bexec\s*\(")
NESTED_SCOPE = "NestedMessageRun"


def check_nested(path, text, root):
    if any(under(path, f) for f in NOT_PRODUCT):
        return []
    code, found = parse(text)
    offences = []
    for name, _, start, end in found:
        body = code[start:end]
        if name == "ProcessMessages" and NESTED_SCOPE not in body:
            offences.append((line_of(code, start), "ProcessMessages runs messages without a NestedMessageRun"))
            continue
        for m in QT_LOOP_RUN.finditer(code, start, end):
            if NESTED_SCOPE not in code[start:m.start()]:
                offences.append((line_of(code, m.start()), f"{name} runs Qt's loop without a NestedMessageRun "
                                 "before it (what the run frees would be released under its caller)"))
    return sorted(set(offences))


CHECKS = {
    "ui": lambda path, text, root: check_ui(path, text),
    "catch": lambda path, text, root: check_catch(path, text),
    "includes": check_includes,
    "codes": lambda path, text, root: check_codes(path, text),
    "pump": check_pump,
    "nested": check_nested,
}


# ---------------------------------------------------------------- self-test

SAMPLES = [
    # check, path, text, offences expected
    ("ui", "geometry/a.cpp", "void f() { Ui().ShowError(\"x\"); }", 1),
    ("ui", "render/a.cpp", "IUserInterface& ui = sulka::Ui();", 2),
    ("ui", "render/a.cpp", "// Ui().Beep() would be wrong here\nReport(\"Ui().x\");", 0),
    ("ui", "render/a.cpp", "WaitCursor wait; MessagePump().ProcessMessages(); x.Ui();", 0),
    ("ui", "render/qt/a.cpp", "Ui().Beep();", 0),
    ("ui", "app/maintool/a.cpp", "Ui().Beep();", 0),
    ("catch", "core/a.cpp", "try { f(); } catch (...) {}", 1),
    ("catch", "core/a.cpp", "try { f(); } catch (const std::exception& e) {\n  \n}", 1),
    ("catch", "core/a.cpp", "try { f(); } catch (...) {\n  // the file may be gone: nothing to close\n}", 0),
    ("catch", "core/a.cpp", "try { f(); } catch (...) { Report(\"x\"); }", 0),
    ("catch", "core/a.cpp", "const char* s = \"catch (...) {}\";", 0),
    ("catch", "core/a.cpp", "int n = 1'000; char32_t c = U'{';\ntry { f(); } catch (...) {}", 1),
    ("includes", "geometry/a.cpp", '#include "render/device.h"', 1),
    ("includes", "geometry/a.cpp", '#include "geometry/spatial/qtree.h"', 1),
    ("includes", "geometry/spatial/a.cpp", '#include "geometry/page.h"\n#include "core/base/text.h"', 0),
    ("includes", "render/drawing/a.cpp", '#include "exchange/dbf/dbf.h"\n#include "platform/ui.h"', 0),
    ("includes", "core/elements/a.cpp", '#include "core/files/inifile.h"', 1),
    ("includes", "render/a.cpp", '#include "render/qt/memo.h"', 1),
    ("includes", "shell/qt/a.cpp", '#include "render/qt/memo.h"\n#include "shell/a.h"', 0),
    ("includes", "script/a.cpp", '#include "geometry/page.h"', 1),
    ("includes", "app/qt/a.cpp", '#include "app/maintool/maintool.h"\n#include <QWidget>', 0),
    ("codes", "render/a.cpp", "PostMessageTo(this, 35, target, nullptr);", 1),
    ("codes", "render/a.cpp", "PostText(owner(x), 8, \"a, 9\");\nSetPostIt(12);", 2),
    ("codes", "render/a.cpp", "PostMessageTo(this, MessageCode::Redraw, t, nullptr);\nf(a, 3);", 0),
    ("codes", "ui/a.cpp", "if (in.Code == 66 && k) x; in.Code = 67; msg->Message != 3;", 3),
    ("codes", "ui/a.cpp", "auto* m = new TFenraMessage(35, a, b, c);", 1),
    ("codes", "ui/a.cpp", "switch (msg->Message) {\n case 24: f(); break;\n case kX: break; }\n"
                          "switch (n) { case 1: break; }", 1),
    ("codes", "render/a.cpp", "switch (code) { case 2: break; }", 0),
    ("includes", "app/main.cpp", '#include "app/qt/mainform.h"', 0),
    ("codes", "tests/a_test.cpp", "PostMessageTo(this, 35, target, nullptr);", 0),
    ("pump", "forestdata/a.cpp", "void ShowStatusText(std::string_view t, const F& c) {\n  if (c) c(t);\n"
                                 "  MessagePump().ProcessMessages();\n}", 1),
    ("pump", "exchange/a.cpp", "void TDxfImport::Say(const std::string& t) {\n  PostText(this, c, t);\n"
                               "  MessagePump().ProcessMessages();\n}", 1),
    ("pump", "forestdata/a.cpp", "void Tell(std::string_view t) const { Show(t); MessagePump().Repaint(); }", 0),
    ("pump", "app/qt/a.cpp", "void F() {\n  unit->StatusControl = [this](std::string_view t) {\n    e->setText(t);\n"
                             "    QApplication::processEvents();\n  };\n}", 1),
    ("pump", "editing/a.cpp", "void TSluckovani::RunDialog() { MessagePump().ProcessMessages(); }", 0),
    ("pump", "shell/a.cpp", "void LetRun() { MessagePump().ProcessMessages(); }\n"
                            "void Tell(const char* t) { Show(t); if (t) LetRun(); }", 1),
    ("pump", "forestdata/a.cpp", "class StatusLine {\n public:\n  void operator()(const std::string& t) const {\n"
                                 "    MessagePump().ProcessMessages();\n  }\n};", 1),
    ("pump", "core/a.cpp", "void TTool::StartProgress(int n) { MessagePump().ProcessMessages(); }", 0),
    ("pump", "core/a.cpp", "// void Status() { ProcessMessages(); }\nvoid Log() { f(\"ProcessMessages()\"); }", 0),
    ("pump", "tests/a_test.cpp", "void Status() { MessagePump().ProcessMessages(); }", 0),
    ("nested", "core/a.cpp", "void TTool::StartProgress(int n) { MessagePump().ProcessMessages(); }", 0),
    ("nested", "platform/qt/a.cpp", "void QtMessagePump::ProcessMessages() { QCoreApplication::processEvents(); }", 1),
    ("nested", "platform/qt/a.cpp", "void QtMessagePump::ProcessMessages() {\n  NestedMessageRun nested;\n"
                                    "  QCoreApplication::processEvents();\n}", 0),
    ("nested", "platform/a.cpp", "void HeadlessMessagePump::ProcessMessages() {\n  for (auto& t : now) t->Run();\n}", 1),
    ("nested", "ui/qt/a.cpp", "void RunIt(F& form) {\n  form.exec();\n  NestedMessageRun nested;\n"
                              "  dialog->exec();\n}", 1),
    ("nested", "app/a.cpp", "int Run() {\n  if (t) status = QApplication::exec();\n  return status;\n}", 0),
    ("nested", "tests/a_test.cpp", "void Run(F& form) { form.exec(); }", 0),
    ("nested", "forestdata/qt/a.cpp", "bool TForm::Choose() { return exec() == QDialog::Accepted; }\n"
                                      "void Q() { sqlite3_exec(db, s); }", 1),
]


def self_test():
    failures = 0
    for check, path, text, expected in SAMPLES:
        got = CHECKS[check](path, text, None)
        if len(got) != expected:
            failures += 1
            print(f"self-test {check} on {path}: {expected} offences expected, found {got}\n  {text!r}")
    print(f"{len(SAMPLES) - failures} of {len(SAMPLES)} samples right")
    return 1 if failures else 0


def main(argv):
    if len(argv) == 2 and argv[1] == "--self-test":
        return self_test()
    if len(argv) != 3 or argv[2] not in CHECKS:
        print(__doc__)
        return 2
    root, check = argv[1], CHECKS[argv[2]]
    count = 0
    for path in source_files(root):
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for line, what in check(path, text, root):
            print(f"{path}:{line}: {what}")
            count += 1
    print(f"{count} offences" if count else "no offences")
    return 1 if count else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
