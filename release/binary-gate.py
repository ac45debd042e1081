#!/usr/bin/env python3
"""The binary gate: every rule a Windows shop's gate reads in a shipped binary, checked
against the file, and the table docs/release.md shows of them.

    binary-gate.py --arch x86|x64|arm64 --kind dll|exe [--pdb PDB] IMAGE
    binary-gate.py --arch ARCH --kind dll --under-wine PREFIX WINEARCH HOST IMAGE
    binary-gate.py --table

RULES below is the one list: each entry names the binaries it applies to, the function
that checks it and the columns of its row in docs/release.md. A plain run checks every rule
of the binary that reads the file and the PDB beside it, which is what ships: a rule reads a
property of the image (its headers, its load configuration as the loader reads it, its code,
the symbols of its PDB), never how one build happened to arrange its objects; --under-wine
checks the rules that need the image loaded, by a host that loads it, in a Wine prefix.
--table prints the rows.
"""
import argparse
import bisect
import collections
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

IMAGE_FILE_MACHINES = {"x86": 0x14C, "x64": 0x8664, "arm64": 0xAA64}
IMAGE_DLLCHARACTERISTICS_HIGH_ENTROPY_VA = 0x20
IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE = 0x40
IMAGE_DLLCHARACTERISTICS_NX_COMPAT = 0x100
IMAGE_DLLCHARACTERISTICS_NO_SEH = 0x400
IMAGE_DLLCHARACTERISTICS_GUARD_CF = 0x4000
IMAGE_DLLCHARACTERISTICS_EX_CET_COMPAT = 0x1
IMAGE_GUARD_CF_INSTRUMENTED = 0x100
IMAGE_GUARD_CF_FUNCTION_TABLE_PRESENT = 0x400
IMAGE_DEBUG_TYPE_CODEVIEW = 2
IMAGE_DEBUG_TYPE_EX_DLLCHARACTERISTICS = 20
IMAGE_SCN_MEM_EXECUTE = 0x20000000
IMAGE_SCN_MEM_WRITE = 0x80000000
IMAGE_SUBSYSTEM_WINDOWS_GUI = 2
IMAGE_SUBSYSTEM_WINDOWS_CUI = 3
OPTIONAL_HEADER_MAGIC_PE32_PLUS = 0x20B
RT_VERSION = 16
RT_MANIFEST = 24
# Windows 7, the oldest Windows every binary runs on.
WINDOWS_VERSION = (6, 1)
# The manifest's supportedOS entries for Windows 7 and Windows 10 and 11.
SUPPORTED_OS_WINDOWS_7 = "35138b9a-5d96-4fbd-8e2d-a2440225f93a"
SUPPORTED_OS_WINDOWS_10 = "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"
# An exception to the DLL's rule of no TLS directory, said with its reason in the table's row
# of launchpdf.exe: it links the mingw-w64 C runtime, whose start-up registers two TLS
# callbacks of its own (the TLS initialisers, the destructors at a thread's exit);
# winpthreads would add a third.
C_RUNTIME_TLS_CALLBACKS = 2
# Sections of start-up code the DLL must not need (it has none to run them) and debug
# sections that belong in the PDB.
UNWANTED_SECTIONS = (b".tls", b".CRT", b".ctors", b".dtors", b".init_array", b".eh_frame", b".debug_")
# The lists of constructors and destructors the linker gathers for mingw code (lld's
# __CTOR_LIST__ and __DTOR_LIST__): a marker of all ones, the entries, a terminating 0. A
# static initialiser anywhere in the DLL would be an entry.
INITIALISER_LISTS = ("__CTOR_LIST__", "__DTOR_LIST__")
# The stack protector (-fstack-protector) guards every function with a character array of at
# least this many bytes on its stack (clang's ssp-buffer-size).
GUARDED_ARRAY_BYTES = 8
# CodeView's one-byte character types: char, signed char, unsigned char, __int8, unsigned __int8.
CHARACTER_TYPES = {0x0070, 0x0010, 0x0020, 0x0068, 0x0069}
# What a program's C runtime names its stack guard.
STACK_GUARD_SYMBOL = "__stack_chk_guard"
# The platform's default cookie value (DEFAULT_SECURITY_COOKIE), the one a loader replaces,
# and the offset of the load configuration's SecurityCookie field.
def default_cookies():
    """The default cookies as host/runtime/DefaultCookie.h defines them for the guard."""
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "host", "runtime",
                           "DefaultCookie.h")) as header:
        found = dict(re.findall(r"#define ZERUVIVA_DEFAULT_COOKIE_(\w+) (0x[0-9A-Fa-f]+)", header.read()))
    return {"x86": int(found["X86"], 16), "x64": int(found["64"], 16), "arm64": int(found["64"], 16)}


DEFAULT_COOKIES = default_cookies()
# The load configuration's fields the rules read (IMAGE_LOAD_CONFIG_DIRECTORY32 and 64): each
# one's offset and width. A loader reads a field only where both the directory's size and the
# structure's own Size field reach past its end; the gate reads it so.
LOAD_CONFIG_FIELDS = {
    4: {"Size": (0x00, 4), "SecurityCookie": (0x3C, 4), "SEHandlerTable": (0x40, 4), "SEHandlerCount": (0x44, 4),
        "GuardCFCheckFunctionPointer": (0x48, 4), "GuardCFDispatchFunctionPointer": (0x4C, 4),
        "GuardCFFunctionTable": (0x50, 4), "GuardCFFunctionCount": (0x54, 4), "GuardFlags": (0x58, 4),
        "GuardAddressTakenIatEntryTable": (0x68, 4), "GuardAddressTakenIatEntryCount": (0x6C, 4),
        "GuardLongJumpTargetTable": (0x70, 4), "GuardLongJumpTargetCount": (0x74, 4)},
    8: {"Size": (0x00, 4), "SecurityCookie": (0x58, 8), "SEHandlerTable": (0x60, 8), "SEHandlerCount": (0x68, 8),
        "GuardCFCheckFunctionPointer": (0x70, 8), "GuardCFDispatchFunctionPointer": (0x78, 8),
        "GuardCFFunctionTable": (0x80, 8), "GuardCFFunctionCount": (0x88, 8), "GuardFlags": (0x90, 4),
        "GuardAddressTakenIatEntryTable": (0xA0, 8), "GuardAddressTakenIatEntryCount": (0xA8, 8),
        "GuardLongJumpTargetTable": (0xB0, 8), "GuardLongJumpTargetCount": (0xB8, 8)},
}
# The tables the linker fills for the guard, which a loader must find inside the structure: it
# has to reach at least through the long-jump target count (120 bytes on x86, 192 on 64-bit).
LOAD_CONFIG_NEEDED = "GuardLongJumpTargetCount"
IMAGE_DIRECTORY_ENTRY_SECURITY = 4
IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG = 10
IMAGE_REL_BASED_HIGHLOW, IMAGE_REL_BASED_DIR64 = 3, 10
# The function every binary's symbols are tried on: the DLL's export, and its source file.
DLL_MAIN_FUNCTION = ("LaunchPDF", "launcher\\LaunchPDF.cpp")
ENTRY_REASONS = ("PROCESS_ATTACH", "THREAD_ATTACH", "THREAD_DETACH", "PROCESS_DETACH")
OBJDUMP, SYMBOLIZER, PDBUTIL = "llvm-objdump-16", "llvm-symbolizer-16", "llvm-pdbutil-16"

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, ".."))


class Binary:
    """One binary under the gate: the image and its PDB, copied alone into a folder of their
    own (nothing else to resolve from), what it is, and what each rule says of it."""

    def __init__(self, pefile, path, arch, kind, folder, wine, pdb=None):
        self.arch, self.kind, self.folder = arch, kind, folder
        self.name = os.path.basename(path)
        self.stem = os.path.splitext(self.name)[0]
        self.image = os.path.join(folder, self.name)
        self.source_folder = os.path.dirname(os.path.abspath(path))
        shutil.copy(path, self.image)
        pdb = pdb or os.path.join(self.source_folder, self.stem + ".pdb")
        if os.path.exists(pdb):
            shutil.copy(pdb, os.path.join(folder, self.stem + ".pdb"))
        self.pe = pefile.PE(self.image)
        self.base = self.pe.OPTIONAL_HEADER.ImageBase
        self.wine = wine
        self.failures, self.notes = [], []
        self.rule = None
        self._config = self._pdb = self._code = None

    def fail(self, message):
        self.failures.append("%s: %s" % (self.rule, message))

    def note(self, message):
        self.notes.append(message)

    def width(self):
        return 8 if self.pe.OPTIONAL_HEADER.Magic == OPTIONAL_HEADER_MAGIC_PE32_PLUS else 4

    def config(self):
        """The load configuration as a loader reads it, or None when there is none."""
        if self._config is None:
            self._config = LoadConfig(self)
        return self._config if self._config.present else None

    def pdb(self):
        """The PDB beside the image, read, or None when there is none (the symbols rule says so)."""
        if self._pdb is None:
            path = os.path.join(self.folder, self.stem + ".pdb")
            self._pdb = Pdb(path) if os.path.exists(path) else False
        return self._pdb or None

    def code(self):
        """The disassembly of .text: (address, instruction text) in address order."""
        if self._code is None:
            self._code = []
            for line in run(OBJDUMP, "-d", "--no-show-raw-insn", "--section=.text", self.image).splitlines():
                m = re.match(r"\s*([0-9a-f]+):\s+(.*)$", line)
                if m:
                    self._code.append((int(m.group(1), 16), re.sub(r"\s+", " ", m.group(2).strip())))
        return self._code

    def pointer_at(self, rva):
        return self.pe.get_qword_at_rva(rva) if self.width() == 8 else self.pe.get_dword_at_rva(rva)

    def section_of(self, rva, size=1):
        return next((s for s in self.pe.sections
                     if s.VirtualAddress <= rva and rva + size <= s.VirtualAddress + s.Misc_VirtualSize), None)

    def import_slots(self):
        return {symbol.address for module in getattr(self.pe, "DIRECTORY_ENTRY_IMPORT", [])
                for symbol in module.imports}

    def resources(self):
        return self.pe.DIRECTORY_ENTRY_RESOURCE.entries if hasattr(self.pe, "DIRECTORY_ENTRY_RESOURCE") else []

    def section_name(self, section):
        return section.Name.rstrip(b"\0").decode()


class LoadConfig:
    """The load configuration's fields that lie within both the directory's size and the
    structure's own Size field: what a loader reads. A field beyond them reads as None."""

    def __init__(self, b):
        directory = b.pe.OPTIONAL_HEADER.DATA_DIRECTORY[IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG]
        self.rva, self.directory_size = directory.VirtualAddress, directory.Size
        self.present = bool(self.rva and self.directory_size)
        self.size = b.pe.get_dword_at_rva(self.rva) if self.present else 0
        self.fields = LOAD_CONFIG_FIELDS[b.width()]
        self.reach = min(self.directory_size, self.size or 0)
        self.values = {}
        for name, (offset, width) in self.fields.items():
            if self.present and offset + width <= self.reach:
                data = b.pe.get_data(self.rva + offset, width)
                self.values[name] = int.from_bytes(data, "little")

    def end_of(self, name):
        offset, width = self.fields[name]
        return offset + width

    def __getattr__(self, name):
        if name in LOAD_CONFIG_FIELDS[4]:
            return self.values.get(name)
        raise AttributeError(name)


class Pdb:
    """What the rules read of a PDB, through llvm-pdbutil: its public symbols, and each
    function the compiler described (its address, its size and the types of the locals in it
    and in what was inlined into it), with the array types those locals may have."""

    def __init__(self, path):
        self.path = path
        self.publics = {}
        out = run(PDBUTIL, "dump", "--publics", path)
        for name, flags, section, offset in re.findall(
                r"S_PUB32 \[[^\]]*\] `([^`]+)`\s+flags = ([^,]*), addr = (\d+):(\d+)", out):
            self.publics[name] = (int(section), int(offset), "function" in flags)
        self.arrays = self._arrays(run(PDBUTIL, "dump", "--types", path))
        self.functions = self._functions(run(PDBUTIL, "dump", "--symbols", path))

    @staticmethod
    def _arrays(out):
        """Array type index -> (bytes, whether its elements are one-byte characters)."""
        modifiers = {int(i, 16): int(r, 16) for i, r in re.findall(
            r"(0x[0-9A-F]+) \| LF_MODIFIER \[[^\]]*\]\s+referent = (0x[0-9A-F]+)", out)}
        arrays = {}
        for index, size, element in re.findall(
                r"(0x[0-9A-F]+) \| LF_ARRAY \[[^\]]*\]\s+size: (\d+), index type: [^,]*, element type: (0x[0-9A-F]+)", out):
            element = int(element, 16)
            element = modifiers.get(element, element)
            arrays[int(index, 16)] = (int(size), element in CHARACTER_TYPES)
        return arrays

    @staticmethod
    def _functions(out):
        """Each function: [name, section, offset, code size, [(local type index, the function
        inlined into it that holds the local, or None)]]."""
        functions, current, end, inlined = [], None, None, []
        for record in re.split(r"\n(?=\s*\d+ \| S_|Mod \d+ \|)", out):
            head = re.match(r"\s*(\d+) \| (S_\w+) \[size = \d+\](?: `([^`]*)`)?", record)
            if head is None:
                current = None  # a new module: its offsets start again
                continue
            offset, kind = int(head.group(1)), head.group(2)
            if current is not None and offset >= end:
                current = None
            if kind in ("S_GPROC32", "S_LPROC32", "S_GPROC32_ID", "S_LPROC32_ID") and current is None:
                m = re.search(r"end = (\d+), addr = (\d+):(\d+), code size = (\d+)", record)
                if m:
                    current = [head.group(3), int(m.group(2)), int(m.group(3)), int(m.group(4)), []]
                    end, inlined = int(m.group(1)), []
                    functions.append(current)
            elif kind == "S_INLINESITE" and current is not None:
                m = re.search(r"inlinee = 0x[0-9A-F]+ \(([^)]*)\)", record)
                inlined.append(m.group(1) if m else "?")
            elif kind == "S_INLINESITE_END" and inlined:
                inlined.pop()
            elif kind in ("S_LOCAL", "S_REGREL32", "S_BPREL32") and current is not None:
                m = re.search(r"type ?= ?(0x[0-9A-F]+)", record)
                if m and "flags = param" not in record:
                    current[4].append((int(m.group(1), 16), inlined[-1] if inlined else None))
        return functions


def run(tool, *args, cwd=None):
    return subprocess.run([tool, *args], check=True, capture_output=True, text=True, cwd=cwd).stdout


def facts():
    """What release/dll-facts says a DLL must be, read as the shell would source it."""
    out = subprocess.run(["bash", "-c", 'source "$0"; for v in ${!dll_@} ${!program_@}; do printf "%s=%s\\0" "$v" "${!v}"; done',
                          os.path.join(HERE, "dll-facts")], check=True, capture_output=True, text=True).stdout
    return dict(entry.split("=", 1) for entry in out.split("\0") if "=" in entry)


def own_import_count(arch):
    return len(facts()["dll_own_imports_" + arch].split())


def symbolize(b, address):
    out = run(SYMBOLIZER, "--obj=" + b.image, "--functions=linkage", "--demangle", hex(address), cwd=b.folder)
    lines = [line for line in out.splitlines() if line.strip()]
    return (lines[0], lines[1]) if len(lines) >= 2 else ("??", "??:0")


def rva_of(b, section, offset):
    return b.pe.sections[section - 1].VirtualAddress + offset if 1 <= section <= len(b.pe.sections) else None


def function_starts(b):
    """The RVAs where the DLL's functions begin, by its PDB: each function the compiler
    described, and each public symbol that names a function."""
    pdb = b.pdb()
    if pdb is None:
        return set()
    starts = {rva_of(b, section, offset) for _, section, offset, _, _ in pdb.functions}
    starts |= {rva_of(b, section, offset) for section, offset, function in pdb.publics.values() if function}
    return starts - {None}


def relocated_pointers(b):
    """(where, to) of every pointer the loader relocates: the image's absolute addresses."""
    pointers = []
    for block in getattr(b.pe, "DIRECTORY_ENTRY_BASERELOC", []):
        for entry in block.entries:
            if entry.type in (IMAGE_REL_BASED_HIGHLOW, IMAGE_REL_BASED_DIR64):
                value = b.pe.get_dword_at_rva(entry.rva) if entry.type == IMAGE_REL_BASED_HIGHLOW \
                    else b.pe.get_qword_at_rva(entry.rva)
                if value is not None:
                    pointers.append((entry.rva, value - b.base))
    return pointers


def referenced_addresses(b, lines):
    """Each address the instructions name as data or code, one list a line: x86's absolute
    operands, x64's rip-relative ones (the disassembler's comment), ARM64's page (adrp) and
    the offset a later instruction adds to it, while the register still holds the page."""
    found = []
    pages = {}
    for _, text in lines:
        named = []
        if b.arch == "arm64":
            m = re.match(r"adrp\s+(x\d+), 0x([0-9a-f]+)$", text)
            if m:
                pages[m.group(1)] = int(m.group(2), 16)
                named.append(pages[m.group(1)])
            else:
                for register, offset in re.findall(r"\[(x\d+)(?:, #(-?0x[0-9a-f]+|-?\d+))?\]", text):
                    if register in pages:
                        named.append(pages[register] + int(offset or "0", 0))
                m = re.match(r"add\s+x\d+, (x\d+), #(0x[0-9a-f]+|\d+)$", text)
                if m and m.group(1) in pages:
                    named.append(pages[m.group(1)] + int(m.group(2), 0))
                m = re.match(r"(?!str|stp|stur|cmp|cmn|tst|b\.|cb|tb|b\s|bl\s|ret)\w+\s+[xw](\d+)\b", text)
                if m:
                    pages.pop("x" + m.group(1), None)  # written: no longer the page
        elif b.arch == "x64":
            named += [int(v, 16) for v in re.findall(r"#\s*0x([0-9a-f]+)", text)]
        else:
            named += [int(v, 16) for v in re.findall(r"(?<![\w$])0x([0-9a-f]+)", text.split("<")[0])]
            named += [int(v, 16) for v in re.findall(r"\$0x([0-9a-f]+)", text)]
        found.append(named)
    return found


# The checks, one a rule.

def check_machine_and_exports(b):
    if b.pe.FILE_HEADER.Machine != IMAGE_FILE_MACHINES[b.arch]:
        b.fail("machine %#x, not %s" % (b.pe.FILE_HEADER.Machine, b.arch))
    if b.kind != "dll":
        return
    exports = getattr(b.pe, "DIRECTORY_ENTRY_EXPORT", None)
    if exports is None:
        b.fail("no export directory")
        return
    if b.pe.get_string_at_rva(exports.struct.Name) != b"zeruviva.dll":
        b.fail("the export directory does not name the module zeruviva.dll")
    if exports.struct.Base != 1:
        b.fail("ordinal base %d, not 1" % exports.struct.Base)
    listed = [(e.name, e.ordinal) for e in exports.symbols]
    if listed != [(DLL_MAIN_FUNCTION[0].encode(), 1)]:
        b.fail("the exports are %s, not %s alone at ordinal 1" % (listed, DLL_MAIN_FUNCTION[0]))


def check_aslr(b):
    characteristics = b.pe.OPTIONAL_HEADER.DllCharacteristics
    if not characteristics & IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE:
        b.fail("no DYNAMIC_BASE: ASLR cannot move the image")
    if not getattr(b.pe, "DIRECTORY_ENTRY_BASERELOC", None):
        b.fail("no relocations: ASLR cannot move the image")
    if b.arch != "x86" and not characteristics & IMAGE_DLLCHARACTERISTICS_HIGH_ENTROPY_VA:
        b.fail("no HIGH_ENTROPY_VA")


def check_dep(b):
    if not b.pe.OPTIONAL_HEADER.DllCharacteristics & IMAGE_DLLCHARACTERISTICS_NX_COMPAT:
        b.fail("no NX_COMPAT")
    for section in b.pe.sections:
        if section.Characteristics & IMAGE_SCN_MEM_EXECUTE and section.Characteristics & IMAGE_SCN_MEM_WRITE:
            b.fail("section %s is writable and executable" % b.section_name(section))


def guard_functions(b, config):
    """The RVAs of the guard's function table; each entry has (flags >> 28) extra bytes."""
    stride = 4 + ((config.GuardFlags >> 28) & 0xF)
    table = config.GuardCFFunctionTable - b.base
    return [b.pe.get_dword_at_rva(table + i * stride) for i in range(config.GuardCFFunctionCount)]


def check_load_config_reach(b, config):
    """The structure reaches as far as the fields the linker fills for the guard: a loader
    reads nothing beyond the smaller of its Size field and the directory's size."""
    needed = config.end_of(LOAD_CONFIG_NEEDED)
    if config.reach < needed:
        b.fail("the load configuration's Size is %d and its directory's %d: a loader reads %d bytes of it, "
               "not the %d through %s" % (config.size, config.directory_size, config.reach, needed,
                                         LOAD_CONFIG_NEEDED))
        return False
    return True


def check_control_flow_guard(b):
    if not b.pe.OPTIONAL_HEADER.DllCharacteristics & IMAGE_DLLCHARACTERISTICS_GUARD_CF:
        b.fail("no GUARD_CF characteristic")
    config = b.config()
    if config is None:
        b.fail("no load configuration")
        return
    if not check_load_config_reach(b, config):
        return
    flags = config.GuardFlags
    for bit, name in ((IMAGE_GUARD_CF_INSTRUMENTED, "CF_INSTRUMENTED"),
                      (IMAGE_GUARD_CF_FUNCTION_TABLE_PRESENT, "CF_FUNCTION_TABLE_PRESENT")):
        if not flags & bit:
            b.fail("guard flags %#x lack %s" % (flags, name))
    if config.GuardCFFunctionCount == 0 or config.GuardCFFunctionTable == 0:
        b.fail("an empty guard function table")
        return
    if config.GuardCFCheckFunctionPointer == 0:
        b.fail("no guard check pointer")
    if b.kind != "dll":
        return
    listed = set(guard_functions(b, config))
    exports = getattr(b.pe, "DIRECTORY_ENTRY_EXPORT", None)
    entry = {e.name.decode(): e.address for e in (exports.symbols if exports else []) if e.name}
    if entry.get(DLL_MAIN_FUNCTION[0]) not in listed:
        b.fail("%s is not in the guard's function table" % DLL_MAIN_FUNCTION[0])
    # Every function whose address the image holds (a pointer the loader relocates, to a
    # function's first byte: the host table's entries among them) may be called indirectly,
    # and is a valid target only when the table lists it. Pointers into a function's middle
    # are a switch's jump table.
    starts = function_starts(b)
    if not starts:
        b.fail("the PDB names no function: the address-taken ones cannot be told")
    taken = {to for _, to in relocated_pointers(b) if to in starts}
    for rva in sorted(taken - listed):
        b.fail("%s, whose address the image holds, is not in the guard's function table"
               % symbolize(b, b.base + rva)[0])
    if b.arch == "arm64":
        transfers = check_arm64_calls(b, config)
    else:
        transfers = check_x86_calls(b, config)
    b.note("GUARD_CF, %d guarded functions (%d address-taken), %d indirect transfers all checked"
           % (len(listed), len(taken), transfers))


def function_entries(b):
    """The addresses where functions begin, from the exception table (.pdata): on ARM64 each
    entry is the function's start and its unwind data, 8 bytes; on x64 its start, end and
    unwind data, 12."""
    starts = set()
    stride = 8 if b.arch == "arm64" else 12
    for section in b.pe.sections:
        if b.section_name(section) == ".pdata":
            data = section.get_data()[:section.Misc_VirtualSize]
            for at in range(0, len(data) - stride + 1, stride):
                starts.add(b.base + struct.unpack_from("<I", data, at)[0])
    return starts


ARM64_BRANCH = re.compile(r"(b(?:\.\w+)?|cbn?z|tbn?z)\s+(?:[^,]+,\s*)*0x([0-9a-f]+)")
ARM64_NO_DESTINATION = {"b", "br", "blr", "bl", "ret", "cbz", "cbnz", "tbz", "tbnz", "cmp", "cmn", "tst", "ccmp",
                        "ccmn", "nop", "hint", "brk", "udf", "dmb", "dsb", "isb", "prfm", "autiasp", "paciasp"}


X64_BRANCH = re.compile(r"(j[a-z]+)\s+0x([0-9a-f]+)")
X64_REGISTERS = {}
for _name in ("ax", "bx", "cx", "dx"):
    for _alias in ("r" + _name, "e" + _name, _name, _name[0] + "l", _name[0] + "h"):
        X64_REGISTERS[_alias] = "r" + _name
for _name in ("si", "di", "bp", "sp"):
    for _alias in ("r" + _name, "e" + _name, _name, _name + "l"):
        X64_REGISTERS[_alias] = "r" + _name
for _number in range(8, 16):
    for _suffix in ("", "d", "w", "b"):
        X64_REGISTERS["r%d%s" % (_number, _suffix)] = "r%d" % _number
# What a call may change on x64 (the Windows convention's volatile registers).
X64_VOLATILE = {"rax", "rcx", "rdx", "r8", "r9", "r10", "r11"}


class Flow:
    """The paths through a function's code: which instructions can come right before each
    one (the one above it unless that one never falls through, and every branch to it), and
    so which instructions last wrote a register on the way to a given one. ARM64 and x64."""

    def __init__(self, code, starts, arch):
        self.code, self.starts, self.arch = code, starts, arch
        self.sources = collections.defaultdict(list)
        branch = ARM64_BRANCH if arch == "arm64" else X64_BRANCH
        for i, (_, text) in enumerate(code):
            m = branch.match(text)
            if m:
                self.sources[int(m.group(2), 16)].append(i)
        self.index = {address: i for i, (address, _) in enumerate(code)}
        # Code no branch is seen to reach is a jump table's target: reached by the indirect
        # jumps of its function.
        self.entries = sorted(starts)
        jump = r"br x\d+$" if arch == "arm64" else r"(?:rex64 )?jmp[lq]? \*%"
        self.jumps = collections.defaultdict(list)
        for i, (address, text) in enumerate(code):
            if re.match(jump, text):
                self.jumps[self.function_of(address)].append(i)

    def function_of(self, address):
        at = bisect.bisect_right(self.entries, address)
        return self.entries[at - 1] if at else None

    def falls_through(self, text):
        mnemonic = text.split()[0]
        if self.arch == "arm64":
            return mnemonic not in ("b", "br", "ret", "retaa", "retab")
        return not re.match(r"(?:rex64 )?(?:jmp|ret|ud2|int3)", text)

    def writes(self, text, register):
        if self.arch == "arm64":
            return self.arm64_writes(text, register)
        text = text.split("#")[0].strip()
        mnemonic, _, operands = text.partition(" ")
        if mnemonic.startswith("call"):
            return register in X64_VOLATILE
        if re.match(r"(?:cmp|test|push|j|bt|nop|ud2|int3|ret)", mnemonic):
            return False
        last = operands.rsplit(",", 1)[-1].strip()
        return last.startswith("%") and X64_REGISTERS.get(last[1:]) == register

    @staticmethod
    def arm64_writes(text, register):
        mnemonic, _, operands = text.partition(" ")
        number = int(register[1:])
        if mnemonic in ("bl", "blr"):
            return number <= 18 or number == 30  # a call clobbers the caller-saved registers
        if mnemonic in ARM64_NO_DESTINATION or mnemonic.startswith("b.") or mnemonic.startswith("st"):
            return False
        named = [o.strip() for o in operands.split("[")[0].split(",")]
        written = named[:2] if mnemonic in ("ldp", "ldnp", "ldpsw", "ldaxp", "ldxp") else named[:1]
        return any(o in ("x%d" % number, "w%d" % number) for o in written)

    def last_writes(self, index, register):
        """The instructions that last wrote `register` on some path to `index`; None among them
        when a path starts at the function's entry or where no branch is seen (a jump table's
        target) without writing it."""
        found, seen, work = set(), set(), [index]
        while work:
            j = work.pop()
            if self.code[j][0] in self.starts:
                found.add(None)
                continue
            before = ([j - 1] if j > 0 and self.falls_through(self.code[j - 1][1]) else [])
            before += self.sources.get(self.code[j][0], [])
            if not before:
                before = self.jumps.get(self.function_of(self.code[j][0]), [])
            if not before:
                found.add(None)
            for p in before:
                if p in seen:
                    continue
                seen.add(p)
                if self.writes(self.code[p][1], register):
                    found.add(p)
                else:
                    work.append(p)
        return found

    def x64_switch(self, index, register, tables):
        """Whether %`register` at `index` is a table's address plus an offset read from that
        table (addq %T after movslq (%T,%I,4), %T a leaq of an address in `tables`) on every
        path."""
        def every(at, reg, pattern):
            found = self.last_writes(at, reg)
            pairs = [(d, d is not None and re.match(pattern, self.code[d][1])) for d in found]
            return pairs if found and all(m for _, m in pairs) else None
        for added, m in every(index, register, r"addq %(\w+), %" + register + "$") or [(None, None)]:
            if added is None:
                return False
            table = X64_REGISTERS.get(m.group(1))
            for read, _ in every(added, register, r"movslq \(%\w+,%\w+,4\), %" + register + "$") or [(None, None)]:
                if read is None or X64_REGISTERS.get(re.match(r"movslq \(%(\w+)", self.code[read][1]).group(1)) != table:
                    return False
                for _, lea in every(read, table, r"leaq -?0x[0-9a-f]+\(%rip\), %\w+ # 0x([0-9a-f]+)\b") or [(None, None)]:
                    if lea is None or not any(lo <= int(lea.group(1), 16) < hi for lo, hi in tables):
                        return False
        return True

    def slots(self, index, register):
        """The addresses `register` holds the contents of at `index`, each loaded by an ldr
        from a page an adrp named; None when some path gives it otherwise."""
        addresses = set()
        for d in self.last_writes(index, register):
            m = d is not None and re.match(r"ldr\s+%s, \[(x\d+)(?:, #(0x[0-9a-f]+|\d+))?\]$" % register,
                                            self.code[d][1])
            if not m:
                return None
            for page in self.last_writes(d, m.group(1)):
                n = page is not None and re.match(r"adrp\s+%s, 0x([0-9a-f]+)$" % m.group(1), self.code[page][1])
                if not n:
                    return None
                addresses.add(int(n.group(1), 16) + int(m.group(2) or "0", 0))
        return addresses or None


def check_arm64_calls(b, config):
    check = config.GuardCFCheckFunctionPointer
    dispatch = config.GuardCFDispatchFunctionPointer
    plain = b.pe.get_qword_at_rva(dispatch - b.base) if dispatch else None
    slots = b.import_slots()
    code = b.code()
    flow = Flow(code, function_entries(b), "arm64")
    transfers = 0
    for index, (address, text) in enumerate(code):
        m = re.match(r"(blr|br)\s+(x\d+)$", text)
        if not m:
            continue
        transfers += 1
        instruction, register = m.group(1), m.group(2)
        loaded = flow.slots(index, register)
        if loaded and loaded <= slots | {check}:
            continue  # an import through its slot, or the guard's check
        if address == plain:
            continue  # the plain dispatch, which the loader replaces where the guard is enforced
        window = [t for _, t in code[max(0, index - 4):index]]
        if (any(re.match(r"adr\s+%s, " % register, t) for t in window)
                and re.match(r"add\s+%s, %s, x\d+, lsl #2$" % (register, register), window[-1])):
            continue  # a switch: a branch into a table of branches right behind it
        # The target handed to the check in x15, the check called, then the target.
        calls = [i for i in range(max(0, index - 12), index) if re.match(r"blr\s+x\d+$", code[i][1])]
        if calls:
            last = calls[-1]
            called = code[last][1].split()[1]
            handed = any(re.match(r"mov\s+x15, %s$" % register, t) for _, t in code[max(0, last - 4):last])
            if flow.slots(last, called) == {check} and handed:
                continue
        b.fail("%x: %s %s is not checked by the guard" % (address, instruction, register))
    return transfers


def x64_code_tables(b, lines):
    """The switches' tables that lie in .text (x64 COFF keeps them beside their function):
    [(start, end)] of each, whose bytes are offsets, not instructions. A table is the address
    a leaq gives the register a movslq right behind it reads entries of; it runs as long as
    its entries, added to it, lead into the code section."""
    code = next((s for s in b.pe.sections if b.section_name(s) == ".text"), None)
    if code is None:
        return []
    lo, hi = b.base + code.VirtualAddress, b.base + code.VirtualAddress + code.Misc_VirtualSize
    tables = []
    for index, line in enumerate(lines):
        m = re.search(r"\sleaq\s+-?0x[0-9a-f]+\(%rip\), %(\w+)\s+# 0x([0-9a-f]+)", line)
        if not m or not lo <= int(m.group(2), 16) < hi:
            continue
        if not any(re.search(r"\smovslq\s+\(%%%s,%%\w+,4\)" % m.group(1), l) for l in lines[index + 1:index + 8]):
            continue
        start = end = int(m.group(2), 16)
        while end + 4 <= hi:
            entry = struct.unpack("<i", b.pe.get_data(end - b.base, 4))[0]
            if not lo <= start + entry < hi:
                break
            end += 4
        tables.append((start, end))
    return tables


def check_x86_calls(b, config):
    check = config.GuardCFCheckFunctionPointer
    dispatch = config.GuardCFDispatchFunctionPointer
    slots = b.import_slots()
    read_only = [(s.VirtualAddress + b.base, s.VirtualAddress + b.base + s.Misc_VirtualSize)
                 for s in b.pe.sections if not s.Characteristics & IMAGE_SCN_MEM_WRITE]
    lines = run(OBJDUMP, "-d", "--no-show-raw-insn", "--section=.text", b.image).splitlines()
    flow = Flow(b.code(), function_entries(b), "x64") if b.arch == "x64" else None
    tables = x64_code_tables(b, lines) if b.arch == "x64" else []
    transfers = []
    for line in lines:
        m = re.match(r"\s*([0-9a-f]+):\s+(call[lq]?|jmp[lq]?|rex64 jmp[lq]?)\s+\*(\S+)(.*)", line)
        if m and not any(lo <= int(m.group(1), 16) < hi for lo, hi in tables):
            transfers.append((int(m.group(1), 16), m.group(2), m.group(3), m.group(4)))
    for address, instruction, operand, comment in transfers:
        target = None
        m = re.search(r"#\s*0x([0-9a-f]+)", comment)
        if m:
            target = int(m.group(1), 16)  # rip-relative: the disassembler gives the slot
        elif re.fullmatch(r"0x[0-9a-f]+", operand):
            target = int(operand, 16)
        if target is not None:
            if target in (check, dispatch) or target in slots:
                continue
            b.fail("%x: %s through %#x, neither the guard nor an import" % (address, instruction, target))
            continue
        table = re.fullmatch(r"0x([0-9a-f]+)\(,%\w+,[48]\)", operand)
        if table and any(lo <= int(table.group(1), 16) < hi for lo, hi in read_only):
            continue  # a switch's jump table, in read-only data
        if re.fullmatch(r"%\w+", operand) and b.arch == "x86":
            # The call before this one, with only the arguments pushed between, must be the
            # check's, of the target in ecx.
            index = next(i for i, l in enumerate(lines) if l.strip().startswith("%x:" % address))
            before = [l for l in lines[max(0, index - 16):index] if re.search(r"\scall", l)]
            if operand == "%ecx" and before and re.search(r"call[l]?\s+\*0x%x\b" % check, before[-1]):
                continue
        if re.fullmatch(r"%\w+", operand) and b.arch == "x64":
            index = next(i for i, l in enumerate(lines) if l.strip().startswith("%x:" % address))
            window = lines[max(0, index - 6):index]
            register = re.escape(operand)
            # A tail call through the dispatch: its pointer loaded into the register.
            loaded = r"movq\s+0x[0-9a-f]+\(%rip\), " + register + r"\s+# " + hex(dispatch) + "$"
            if dispatch and any(re.search(loaded, l) for l in window):
                continue
            # A switch: the target is an entry of a table of offsets added to the table's
            # address, the table in a section nothing writes (code or read-only data).
            if flow.x64_switch(flow.index[address], operand[1:], read_only):
                continue
            # The plain dispatch itself, which the loader replaces where the guard is enforced.
            if dispatch and address == b.pe.get_qword_at_rva(dispatch - b.base) and instruction.startswith("jmp"):
                continue
        b.fail("%x: %s *%s is not checked by the guard" % (address, instruction, operand))
    return len(transfers)


def check_no_writable_pointers(b):
    writable = [s for s in b.pe.sections if s.Characteristics & IMAGE_SCN_MEM_WRITE]
    for block in getattr(b.pe, "DIRECTORY_ENTRY_BASERELOC", []):
        for entry in block.entries:
            if entry.type == 0:
                continue  # padding
            for section in writable:
                if section.VirtualAddress <= entry.rva < section.VirtualAddress + section.Misc_VirtualSize:
                    b.fail("a pointer in writable %s at RVA %#x" % (b.section_name(section), entry.rva))


def check_exception_handling(b):
    if b.arch == "x86":
        config = b.config()
        safe_seh = config is not None and (config.SEHandlerCount or 0) > 0
        if not (b.pe.OPTIONAL_HEADER.DllCharacteristics & IMAGE_DLLCHARACTERISTICS_NO_SEH or safe_seh):
            b.fail("x86 image with neither NO_SEH nor a SafeSEH table")
    if b.arch == "x64":
        cet = False
        for entry in getattr(b.pe, "DIRECTORY_ENTRY_DEBUG", []):
            if entry.struct.Type == IMAGE_DEBUG_TYPE_EX_DLLCHARACTERISTICS:
                data = b.pe.get_dword_at_rva(entry.struct.AddressOfRawData)
                cet = bool(data & IMAGE_DLLCHARACTERISTICS_EX_CET_COMPAT)
        if not cet:
            b.fail("not CET shadow-stack compatible")


def symbol_store_key(b):
    """The GUID and age the debug directory names the PDB by, checked against the PDB."""
    pdb_name = b.stem + ".pdb"
    codeview = [e for e in getattr(b.pe, "DIRECTORY_ENTRY_DEBUG", [])
                if e.struct.Type == IMAGE_DEBUG_TYPE_CODEVIEW]
    if not codeview:
        b.fail("no CodeView debug entry")
        return None
    record = codeview[0].entry
    if record is None or record.CvSignature != b"RSDS":
        b.fail("the CodeView entry is no RSDS record")
        return None
    name = record.PdbFileName.rstrip(b"\0").decode("ascii", "replace")
    if name != pdb_name:
        b.fail("the debug directory names the PDB %r, not %r" % (name, pdb_name))
    raw = b.pe.get_data(codeview[0].struct.AddressOfRawData + 4, 16)  # behind "RSDS"
    guid = "%08X%04X%04X%s" % (int.from_bytes(raw[0:4], "little"), int.from_bytes(raw[4:6], "little"),
                               int.from_bytes(raw[6:8], "little"), raw[8:].hex().upper())
    if set(guid) == {"0"}:
        b.fail("a PDB GUID of zeros")
    pdb = os.path.join(b.folder, pdb_name)
    if not os.path.exists(pdb):
        b.fail("no %s beside the image" % pdb_name)
        return None
    summary = run(PDBUTIL, "dump", "--summary", pdb)
    pdb_guid = re.search(r"GUID: \{([0-9A-F-]+)\}", summary)
    pdb_age = re.search(r"Age: (\d+)", summary)
    if pdb_guid is None or pdb_age is None:
        b.fail("the PDB has no GUID and age")
        return None
    # The RSDS record holds the GUID's first three fields little-endian; the PDB shows them
    # as written.
    if pdb_guid.group(1).replace("-", "") != guid or int(pdb_age.group(1)) != record.Age:
        b.fail("the PDB (%s, age %s) does not match the image (%s, age %d)"
               % (pdb_guid.group(1), pdb_age.group(1), guid, record.Age))
        return None
    return "%s%X" % (guid, record.Age)


def check_symbols(b):
    if b.pe.FILE_HEADER.TimeDateStamp == 0:
        b.fail("time stamp 0: no symbol-store key")
    key = symbol_store_key(b)
    if key is None:
        return
    b.note("symbol-store key %s" % key)
    if b.kind != "dll":
        return
    # An address inside the DLL's main function resolves, through the PDB alone, to that
    # function and a line of its source file.
    function, source = DLL_MAIN_FUNCTION
    exports = getattr(b.pe, "DIRECTORY_ENTRY_EXPORT", None)
    rva = {e.name.decode(): e.address for e in (exports.symbols if exports else []) if e.name}.get(function)
    if rva is None:
        b.fail("no %s to resolve" % function)
        return
    name, place = symbolize(b, b.base + rva)
    if function not in name:
        b.fail("the address of %s resolves to %r" % (function, name))
    m = re.match(r"(.*):(\d+):\d+$", place)
    if m is None or int(m.group(2)) == 0 or not m.group(1).endswith(source):
        b.fail("%s resolves to no line of %s: %r" % (function, source, place))
    else:
        b.note("%s at %s resolves to %s" % (function, hex(b.base + rva), place))


def check_checksum(b):
    if b.pe.OPTIONAL_HEADER.CheckSum != b.pe.generate_checksum():
        b.fail("the checksum %#x is not the image's (%#x)" % (b.pe.OPTIONAL_HEADER.CheckSum, b.pe.generate_checksum()))


def check_version_resource(b):
    if not any(entry.id == RT_VERSION for entry in b.resources()):
        b.fail("no version resource")


def check_imports(b):
    known = facts()
    system = set(known["dll_system_imports"].split()) | set(known["program_system_imports"].split())
    imported = set()
    for module in getattr(b.pe, "DIRECTORY_ENTRY_IMPORT", []):
        dll = module.dll.decode().lower()
        if dll not in system:
            b.fail("imports %s, which is not a system DLL" % dll)
        for symbol in module.imports:
            if symbol.name:
                imported.add("%s:%s" % (dll, symbol.name.decode()))
    if b.kind == "dll":
        own = {entry.split(":")[0].lower() + ":" + entry.split(":")[1]
               for entry in known["dll_own_imports_" + b.arch].split()}
        if imported != own:
            b.fail("the imports are not exactly the library's own: missing %s, extra %s"
                   % (sorted(own - imported), sorted(imported - own)))


def check_subsystem(b):
    header = b.pe.OPTIONAL_HEADER
    wanted = IMAGE_SUBSYSTEM_WINDOWS_GUI if b.kind == "dll" else IMAGE_SUBSYSTEM_WINDOWS_CUI
    if header.Subsystem != wanted:
        b.fail("subsystem %d, not %s" % (header.Subsystem, "Windows GUI" if b.kind == "dll" else "console"))
    for what, version in (("subsystem", (header.MajorSubsystemVersion, header.MinorSubsystemVersion)),
                          ("OS", (header.MajorOperatingSystemVersion, header.MinorOperatingSystemVersion))):
        if version != WINDOWS_VERSION:
            b.fail("the %s version is %d.%d, not %d.%d" % ((what,) + version + WINDOWS_VERSION))


def check_nothing_runs_at_load(b):
    if getattr(b.pe, "DIRECTORY_ENTRY_TLS", None) is not None:
        b.fail("a TLS directory")
    for section in b.pe.sections:
        name = section.Name.rstrip(b"\0")
        if any(name.startswith(unwanted) for unwanted in UNWANTED_SECTIONS):
            b.fail("a %s section" % name.decode())
    # The constructor and destructor lists: nothing between the marker and the terminator.
    pdb = b.pdb()
    if pdb is None:
        return  # the symbols rule says so
    lists = 0
    for name in INITIALISER_LISTS:
        found = pdb.publics.get(name) or pdb.publics.get("_" + name)
        if found is None:
            continue  # no list at all: nothing to run
        lists += 1
        at = rva_of(b, found[0], found[1])
        marker, first = b.pointer_at(at), b.pointer_at(at + b.width())
        if marker != (1 << (8 * b.width())) - 1 or first != 0:
            b.fail("%s is not empty: a static initialiser would run at load" % name)
    b.note("no TLS directory, %d empty initialiser lists" % lists)


def character_array_functions(b):
    """The functions with a character array of GUARDED_ARRAY_BYTES or more among their locals
    (or those of what was inlined into them), by the PDB: [(name, rva, size, array sizes)]."""
    pdb = b.pdb()
    found = []
    for name, section, offset, size, locals_ in pdb.functions:
        held = [(pdb.arrays[t][0], inlinee) for t, inlinee in locals_
                if t in pdb.arrays and pdb.arrays[t][1] and pdb.arrays[t][0] >= GUARDED_ARRAY_BYTES]
        if held:
            found.append((name, rva_of(b, section, offset), size, held))
    return found


def check_stack_protection(b):
    """Every function with a character array on its stack reads the guard, the cookie the
    load configuration names, to check it before it returns."""
    pdb, config = b.pdb(), b.config()
    if pdb is None:
        b.fail("no PDB: the functions with a character array cannot be told")
        return
    if not pdb.functions:
        b.fail("the PDB describes no function")
        return
    cookie = config.SecurityCookie if config is not None else None
    if not cookie:
        b.fail("the load configuration names no cookie for the protector to check")
        return
    guarded = character_array_functions(b)
    code = b.code()
    addresses = [address for address, _ in code]
    for name, rva, size, held in guarded:
        start = bisect.bisect_left(addresses, b.base + rva)
        stop = bisect.bisect_left(addresses, b.base + rva + size)
        lines = code[start:stop]
        if not any(cookie in named for named in referenced_addresses(b, lines)):
            b.fail("%s, with a character array of %s bytes on its stack, does not read the guard"
                   % (name, " and ".join(str(n) for n, _ in held)))
        # The guard is checked when the function that owns the array returns: inlined into
        # its caller, the array's damage would be found only when the caller returns, after
        # the caller had acted on what the array held.
        for n, inlinee in held:
            if inlinee is not None:
                b.fail("%s's %d-byte character array is inlined into %s: its guard is checked only when %s returns"
                       % (inlinee, n, name, name))
    b.note("%d functions with a character array (%s bytes) read the guard, each a function of its own"
           % (len(guarded), ", ".join(sorted({str(n) for _, _, _, held in guarded for n, _ in held}, key=int))))


def check_security_cookie(b):
    """The stack guard gets a value of its own in each process from the loader: the load
    configuration's SecurityCookie, as far as the loader reads the structure, names it,
    inside the image, in a section the loader can write, holding the value the loader
    replaces. That the guarded functions read this cookie is the stack protection's rule."""
    config = b.config()
    width = b.width()
    cookie = config.SecurityCookie if config is not None else None
    if not cookie:
        b.fail("the load configuration names no SecurityCookie within the %d bytes a loader reads of it: no loader "
               "can give the stack guard a value of its own" % (config.reach if config else 0))
        return
    rva = cookie - b.base
    section = b.section_of(rva, width)
    if section is None:
        b.fail("SecurityCookie %#x points outside the image's sections" % cookie)
        return
    name = b.section_name(section)
    if not section.Characteristics & IMAGE_SCN_MEM_WRITE:
        b.fail("SecurityCookie points into read-only %s, where the loader cannot write" % name)
    value = b.pointer_at(rva)
    if value != DEFAULT_COOKIES[b.arch]:
        b.fail("the cookie in %s holds %s, not the default %#x that the loader replaces"
               % (name, "nothing" if value is None else hex(value), DEFAULT_COOKIES[b.arch]))
    # A program's C runtime names its guard; where the PDB has the name, it is the cookie.
    pdb = b.pdb()
    named = pdb and (pdb.publics.get(STACK_GUARD_SYMBOL) or pdb.publics.get("_" + STACK_GUARD_SYMBOL))
    if named and rva_of(b, named[0], named[1]) != rva:
        b.fail("SecurityCookie points at RVA %#x, not at %s" % (rva, STACK_GUARD_SYMBOL))
    b.note("the cookie is at RVA %#x, in %s" % (rva, name))


def signature_bytes(b):
    """The bytes of the Authenticode signature appended to a signed image (its certificate
    table, which lies outside the image the loader maps), 0 when unsigned."""
    table = b.pe.OPTIONAL_HEADER.DATA_DIRECTORY[IMAGE_DIRECTORY_ENTRY_SECURITY]
    if table.VirtualAddress and table.VirtualAddress + table.Size == os.path.getsize(b.image):
        return table.Size
    return 0


def check_size(b):
    known = facts()
    size = os.path.getsize(b.image) - signature_bytes(b)
    budget = int(known["dll_budget_" + b.arch])
    if size > budget:
        b.fail("zeruviva.dll is %d bytes, over its budget of %d" % (size, budget))
    sections = [b.section_name(s) for s in b.pe.sections]
    if sections != known["dll_sections_" + b.arch].split():
        b.fail("the sections are %s, not %s" % (" ".join(sections), known["dll_sections_" + b.arch]))
    # What fills the writable sections: by the PDB's record of which bytes the link filled,
    # only the cookie the load configuration names.
    pdb, config = b.pdb(), b.config()
    if pdb is None or config is None or not config.SecurityCookie:
        return  # the symbols and the cookie's rules say so
    cookie = config.SecurityCookie - b.base
    writable = {i + 1 for i, s in enumerate(b.pe.sections) if s.Characteristics & IMAGE_SCN_MEM_WRITE}
    filled = set()
    for section, offset, length in re.findall(r"mod = \d+, (\d+):(\d+), size = (\d+)",
                                              run(PDBUTIL, "dump", "--section-contribs", pdb.path)):
        if int(section) in writable and int(length) > 0:
            filled.add((rva_of(b, int(section), int(offset)), int(length)))
    if filled != {(cookie, b.width())}:
        b.fail("the writable data is %s, not the stack guard alone (RVA %#x, %d bytes)"
               % (", ".join("%d bytes at RVA %#x" % (n, at) for at, n in sorted(filled)) or "nothing",
                  cookie, b.width()))


def check_program(b):
    manifest = None
    for kind in b.resources():
        if kind.id == RT_MANIFEST:
            leaf = kind.directory.entries[0].directory.entries[0].data.struct
            manifest = b.pe.get_data(leaf.OffsetToData, leaf.Size).decode("utf-8", "replace")
    if manifest is None:
        b.fail("no application manifest")
    else:
        if 'level="asInvoker"' not in manifest:
            b.fail("the manifest does not ask for asInvoker")
        if SUPPORTED_OS_WINDOWS_10 not in manifest or SUPPORTED_OS_WINDOWS_7 not in manifest:
            b.fail("the manifest lacks the supported OS list")
        if "<activeCodePage" in manifest:
            b.fail("the manifest sets an activeCodePage")
    tls = getattr(b.pe, "DIRECTORY_ENTRY_TLS", None)
    if tls is not None:
        size = 8 if b.pe.OPTIONAL_HEADER.Magic == OPTIONAL_HEADER_MAGIC_PE32_PLUS else 4
        at = tls.struct.AddressOfCallBacks - b.base
        callbacks = []
        while True:
            value = b.pe.get_qword_at_rva(at) if size == 8 else b.pe.get_dword_at_rva(at)
            if not value:
                break
            callbacks.append(value)
            at += size
        names = [symbolize(b, c)[0] for c in callbacks]
        if len(callbacks) > C_RUNTIME_TLS_CALLBACKS or any("pthread" in n for n in names):
            b.fail("TLS callbacks beyond the C runtime's own: %s" % ", ".join(names))
    # A program that links a runtime (whose start-up brings the TLS directory) ships the
    # notices of what it links; zeruviva-check.exe links none.
    notices = os.path.join(b.source_folder, b.stem + "-notices.txt")
    if tls is not None and (not os.path.exists(notices) or os.path.getsize(notices) == 0):
        b.fail("no %s beside it" % os.path.basename(notices))


def check_entry_point(b):
    """The loader calls the DLL's own DllMain, the image's entry point with no runtime start-up
    code around it, for every reason it has, and each call answers 1: seen in Wine's relay
    trace of a host that loads the DLL, starts and ends a thread, and unloads it."""
    prefix, wine_arch, host = b.wine
    environment = dict(os.environ, WINEPREFIX=prefix, WINEARCH=wine_arch,
                       WINEDLLOVERRIDES="mscoree,mshtml=;winebrowser.exe=d")
    wine = "wine"
    if wine_arch == "arm64":
        # Debian's Wine for arm64, where tools/install-deps unpacked it (tools/wine-arm64.env).
        out = subprocess.run(["bash", "-c", 'source "$0"; printf "%s\\n%s" "$wine_arm64_loader" "$wine_arm64_server"',
                              os.path.join(SOURCE, "tools", "wine-arm64.env")],
                             check=True, capture_output=True, text=True).stdout
        wine, server = out.split("\n")
        environment.update(WINEARCH="win64", WINELOADER=wine, WINESERVER=server)
    for variable in ("DISPLAY", "WAYLAND_DISPLAY"):
        environment.pop(variable, None)
    key = "HKCU\\Software\\Wine\\Debug"
    quiet = dict(env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # Relay only a function nobody calls: the trace keeps the loader's entry-point lines alone.
    subprocess.run([wine, "reg", "add", key, "/v", "RelayInclude", "/d", "kernel32.Beep", "/f"], **quiet)
    try:
        out = subprocess.run([wine, host], env=dict(environment, WINEDEBUG="+relay"), cwd=os.path.dirname(host),
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace").stdout
    finally:
        subprocess.run([wine, "reg", "delete", key, "/v", "RelayInclude", "/f"], **quiet)
    trace = [line for line in out.splitlines() if 'L"zeruviva.dll"' in line]
    entry = b.pe.OPTIONAL_HEADER.AddressOfEntryPoint
    for reason in ENTRY_REASONS:
        line = next((l for l in trace if re.match(r"[0-9a-f]*:Ret  PE DLL .*reason=%s," % reason, l)), None)
        if line is None:
            b.fail("no call for %s in the trace:\n%s" % (reason, "\n".join(trace)))
            continue
        if not line.endswith("retval=1"):
            b.fail("%s did not answer 1: %s" % (reason, line))
        m = re.search(r"proc=([0-9a-fA-F]+),module=([0-9a-fA-F]+)", line)
        if m is None:
            b.fail("%s: no address in: %s" % (reason, line))
        elif int(m.group(1), 16) - int(m.group(2), 16) != entry:
            b.fail("%s went to %s, not to the image's entry point +%#x" % (reason, m.group(1), entry))
    b.note("the entry point (+%#x) answered 1 for process and thread attach and detach" % entry)


Rule = collections.namedtuple("Rule", "id kinds arches check under_wine what x86 x64_arm64 checked_here windows_only")
EVERY = ("dll", "exe")
ALL_ARCHES = ("x86", "x64", "arm64")

RULES = [
    Rule("machine-and-exports", EVERY, ALL_ARCHES, check_machine_and_exports, False,
         "machine and exports", "`I386`; the DLL exports `LaunchPDF` alone, at ordinal 1 (base 1), under the module "
         "name `zeruviva.dll`", "`AMD64`, `ARM64`; the same", "the machine; the export directory's name, base and "
         "entries", ""),
    Rule("aslr", EVERY, ALL_ARCHES, check_aslr, False,
         "ASLR", "`DYNAMIC_BASE`, relocation table", "`DYNAMIC_BASE`, `HIGH_ENTROPY_VA`, relocation table",
         "the flags and the table", "that the image moves"),
    Rule("dep", EVERY, ALL_ARCHES, check_dep, False,
         "DEP", "`NX_COMPAT`; no section both writable and executable", "the same",
         "the flag and every section", ""),
    Rule("control-flow-guard", EVERY, ALL_ARCHES, check_control_flow_guard, False,
         "Control Flow Guard", "`GUARD_CF`; every indirect call of the DLL checked; the function table (`LaunchPDF` and "
         "every function whose address the image holds) in the load configuration of `host/runtime/LoadConfig.cpp`, "
         "which reaches through the tables the linker fills",
         "the same, through the dispatch pointer on x64 and the check pointer on ARM64",
         "the load configuration as the loader reads it (no field beyond its `Size`, which must reach through "
         "`GuardLongJumpTargetCount`), the flag, the guard flags (`CF_INSTRUMENTED`, function table present), that "
         "`LaunchPDF` and every function a relocated pointer of the image names (the PDB says where functions begin) "
         "are in the table, and that every indirect call and jump in the DLL's `.text` goes, on every path to it, "
         "through the guard, an import's slot or a read-only jump table",
         "the enforcement: Wine loads the image and ignores the guard"),
    Rule("no-writable-function-pointers", ("dll",), ALL_ARCHES, check_no_writable_pointers, False,
         "no writable function pointers", "the host table is the platform's own, in read-only data; the guard's "
         "pointers in read-only `.rdata`", "the same", "no base relocation falls in a writable section of the DLL", ""),
    Rule("exception-handling", EVERY, ALL_ARCHES, check_exception_handling, False,
         "exception handling", "`NO_SEH` on the DLL and on `launchpdf.exe`: x86 mingw code unwinds with DWARF tables, "
         "not SEH handlers", "table-based unwinding (`.pdata`); x64: CET shadow-stack compatible (`/cetcompat`)",
         "the flag; the extended DLL characteristics", "that the shadow stack is on"),
    Rule("symbols", EVERY, ALL_ARCHES, check_symbols, False,
         "symbols", "a PDB for each binary, named in the debug directory (RSDS, GUID, age) without a folder; the time "
         "stamp and the GUID a hash of the content (lld's `/Brepro`)", "the same",
         "the debug entry, the PDB's GUID and age against it, a non-zero time stamp, and that the address of "
         "`LaunchPDF` resolves through the PDB alone to `launcher\\LaunchPDF.cpp` and a line", ""),
    Rule("checksum", EVERY, ALL_ARCHES, check_checksum, False,
         "checksum", "valid, written after the link (`cmake/pe-checksum.sh`)", "the same",
         "against the image's own sum (and by `MapFileAndCheckSumA` under Wine)", ""),
    Rule("version-resource", EVERY, ALL_ARCHES, check_version_resource, False,
         "version resource", "the project's version in every binary", "the same", "that there is one", ""),
    Rule("imports", EVERY, ALL_ARCHES, check_imports, False,
         "imports", "system DLLs only; the DLL exactly the %d functions `release/dll-facts` lists: what its code calls, and "
         "the substring search's import, which lld keeps though no call of `LaunchPDF` reaches it"
         % own_import_count("x86"), "the same: %d on x64, %d on ARM64" % (own_import_count("x64"), own_import_count("arm64")),
         "every imported DLL and function", ""),
    Rule("subsystem", EVERY, ALL_ARCHES, check_subsystem, False,
         "subsystem", "the DLL Windows GUI, `launchpdf.exe` console; subsystem and OS version 6.1 (Windows 7)",
         "the same", "the subsystem and both versions", ""),
    Rule("nothing-runs-at-load", ("dll",), ALL_ARCHES, check_nothing_runs_at_load, False,
         "nothing runs at load", "the DLL has no start-up code: no TLS directory, no initialiser sections (`.ctors`, "
         "`.init_array`, `.CRT`) and no static initialiser anywhere in it; no DWARF sections (the symbols "
         "are in the PDB)", "the same", "the image's directories and sections, and that the constructor and "
         "destructor lists the linker gathers (`__CTOR_LIST__`, `__DTOR_LIST__`, by the PDB) are empty", ""),
    Rule("entry-point", ("dll",), ALL_ARCHES, check_entry_point, True,
         "entry point", "the DLL's own `DllMain`, which the loader calls for process and thread attach and detach, "
         "each answered 1", "the same",
         "under Wine, each of the loader's calls in its relay trace, its address and its answer", ""),
    Rule("size", ("dll",), ALL_ARCHES, check_size, False,
         "size", "within its budget (the signature a release adds not counted); read-only data in one section, `.rdata` (the build id, the guard's pointers "
         "and the load configuration merged into it), writable data only the stack guard (`release/dll-facts`; "
         "`bench/run` shows them)", "the same, with the unwind table `.pdata`",
         "the file's size, the list of its sections, and (from the PDB's record of what the link filled) that the "
         "writable section holds the cookie alone", ""),
    Rule("launchpdf-exe", ("exe",), ALL_ARCHES, check_program, False,
         "`launchpdf.exe`", "an application manifest (`asInvoker`, Windows 7 to 11; no `activeCodePage`, so that it "
         "reads names in the code page a host gets); the C++ runtime in its win32 thread model, so no winpthreads and "
         "no TLS callback but the C runtime's own two, an exception to the DLL's rule kept with its reason: the "
         "mingw-w64 start-up it links registers one for the TLS initialisers (`__dyn_tls_init`) and one for the "
         "destructors at a thread's exit (`__dyn_tls_dtor`), where the DLL and `zeruviva-check.exe` link no "
         "runtime and have none; the licence notices of what it links beside it "
         "(`bin/launchpdf-notices.txt`)", "the same (no `launchpdf.exe` for ARM64)",
         "the manifest, the callbacks, the notices beside it", ""),
    Rule("stack-protection", ("dll",), ALL_ARCHES, check_stack_protection, False,
         "stack protection", "the stack protector on every function with a character array: the 1024-byte settings "
         "value area and the 260-byte full-path area; a damaged guard ends the process, by the fail-fast from "
         "Windows 8, by `TerminateProcess` on Windows 7", "the same",
         "that every function the PDB gives a character array of %d bytes or more (the protector's threshold) reads "
         "the cookie the load configuration names; under Wine (`tests/wine/GuardHost.c`), that a guard changed during the "
         "settings lookup or the full-path resolution ends the process with `STATUS_STACK_BUFFER_OVERRUN` before the "
         "call returns, running no handler of the host's (the Windows 7 path: Wine's shared page says 6.1); which "
         "versions take the fail-fast, against each one's shared page (`tests/KernelSharedPageTest.cpp`)"
         % GUARDED_ARRAY_BYTES, "the fail-fast path"),
    Rule("security-cookie", EVERY, ALL_ARCHES, check_security_cookie, False,
         "stack guard's value", "one the loader makes for each process: the load configuration's `SecurityCookie` "
         "points at the guard, in writable data, where it starts at the default cookie value `0x%X`, the one "
         "the loader replaces" % DEFAULT_COOKIES["x86"], "the same, with the default `0x%016X`" % DEFAULT_COOKIES["x64"],
         "that `SecurityCookie`, within the bytes a loader reads, points into the image (where a program's PDB names "
         "`__stack_chk_guard`, at it), in a writable "
         "section, holding the default; under Wine, that the DLL's guard is no longer the default once loaded, and "
         "not one value across five processes (`tests/wine/GuardHost.c`)", "that Windows' loader replaces it"),
]


def table():
    out = ["| what | x86 | x64 and ARM64 | checked here | only Windows shows |", "|---|---|---|---|---|"]
    out += ["| %s |" % " | ".join((r.what, r.x86, r.x64_arm64, r.checked_here, r.windows_only)) for r in RULES]
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--table", action="store_true", help="print the rules as docs/release.md shows them")
    parser.add_argument("--arch", choices=ALL_ARCHES)
    parser.add_argument("--kind", choices=EVERY)
    parser.add_argument("--pdb", help="the image's PDB, where it does not lie beside the image")
    parser.add_argument("--under-wine", nargs=3, metavar=("PREFIX", "WINEARCH", "HOST"),
                        help="check the rules that need the image loaded, by HOST in the Wine prefix PREFIX")
    parser.add_argument("image", nargs="?")
    args = parser.parse_args()
    if args.table:
        sys.stdout.write(table())
        return 0
    if not (args.arch and args.kind and args.image):
        parser.error("--arch, --kind and an image are needed")
    wine = tuple(os.path.abspath(p) if i != 1 else p for i, p in enumerate(args.under_wine or ()))
    import pefile

    folder = tempfile.mkdtemp()
    try:
        b = Binary(pefile, args.image, args.arch, args.kind, folder, wine, args.pdb)
        rules = [r for r in RULES if args.kind in r.kinds and args.arch in r.arches
                 and r.under_wine == bool(args.under_wine)]
        if not rules:
            b.rule = "gate"
            b.fail("no rule for a %s %s %s" % (args.arch, args.kind, "under Wine" if args.under_wine else ""))
        for rule in rules:
            b.rule = rule.id
            rule.check(b)
        for message in b.failures:
            print("FAIL: %s: %s" % (b.name, message))
        if b.failures:
            return 1
        print("%s %s: %d rules pass (%s); %s" % (b.name, args.arch, len(rules), ", ".join(r.id for r in rules),
                                                 "; ".join(b.notes)))
        return 0
    finally:
        shutil.rmtree(folder)


if __name__ == "__main__":
    sys.exit(main())
