#!/usr/bin/env python3
"""The binary gate: every rule a Windows shop's gate reads in a shipped binary, checked
against the file, and the table docs/release.md shows of them.

    binary-gate.py --arch x86|x64|arm64 --kind dll|exe [--objects 'OBJ|OBJ|...'] IMAGE
    binary-gate.py --arch ARCH --kind dll --under-wine PREFIX WINEARCH HOST IMAGE
    binary-gate.py --table

RULES below is the one list: each entry names the binaries it applies to, the function
that checks it and the columns of its row in docs/release.md. A plain run checks every rule
of the binary that reads the file (the DLL's also read the objects it is linked from, given
by --objects); --under-wine checks the rules that need the image loaded, by a host that
loads it, in a Wine prefix. --table prints the rows.
"""
import argparse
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
# The C runtime's own TLS callbacks in launchpdf.exe; winpthreads would add its own.
C_RUNTIME_TLS_CALLBACKS = 2
# Sections of start-up code the DLL must not need (it has none to run them) and debug
# sections that belong in the PDB.
UNWANTED_SECTIONS = (b".tls", b".CRT", b".ctors", b".dtors", b".init_array", b".eh_frame", b".debug_")
# The sections an object needing code run at load brings.
INITIALISER_SECTIONS = (".ctors", ".dtors", ".init_array", ".fini_array", ".tls")
# The objects whose stack work areas the stack protector guards: the settings value area and
# the full-path area.
GUARDED_OBJECTS = ("LaunchDecision", "FilePath")
STACK_GUARD_SYMBOL = "__stack_chk_guard"
# The one object with writable data in the DLL: the stack guard's.
WRITABLE_DATA_OBJECT = "StackGuard.cpp.obj"
# The platform's default cookie value (DEFAULT_SECURITY_COOKIE), the one a loader replaces,
# and the offset of the load configuration's SecurityCookie field.
def default_cookies():
    """The default cookies as host/runtime/DefaultCookie.h defines them for the guard."""
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "host", "runtime",
                           "DefaultCookie.h")) as header:
        found = dict(re.findall(r"#define ZERUVIVA_DEFAULT_COOKIE_(\w+) (0x[0-9A-Fa-f]+)", header.read()))
    return {"x86": int(found["X86"], 16), "x64": int(found["64"], 16), "arm64": int(found["64"], 16)}


DEFAULT_COOKIES = default_cookies()
SECURITY_COOKIE_FIELD = {"x86": 0x3C, "x64": 0x58, "arm64": 0x58}
# The function every binary's symbols are tried on: the DLL's export, and its source file.
DLL_MAIN_FUNCTION = ("LaunchPDF", "launcher\\LaunchPDF.cpp")
ENTRY_REASONS = ("PROCESS_ATTACH", "THREAD_ATTACH", "THREAD_DETACH", "PROCESS_DETACH")
OBJDUMP, SYMBOLIZER, PDBUTIL = "llvm-objdump-16", "llvm-symbolizer-16", "llvm-pdbutil-16"

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, ".."))


class Binary:
    """One binary under the gate: the image and its PDB, copied alone into a folder of their
    own (nothing else to resolve from), what it is, and what each rule says of it."""

    def __init__(self, pefile, path, arch, kind, folder, objects, wine):
        self.arch, self.kind, self.folder = arch, kind, folder
        self.name = os.path.basename(path)
        self.stem = os.path.splitext(self.name)[0]
        self.image = os.path.join(folder, self.name)
        self.source_folder = os.path.dirname(os.path.abspath(path))
        shutil.copy(path, self.image)
        pdb = os.path.join(self.source_folder, self.stem + ".pdb")
        if os.path.exists(pdb):
            shutil.copy(pdb, folder)
        self.pe = pefile.PE(self.image)
        self.base = self.pe.OPTIONAL_HEADER.ImageBase
        self.objects, self.wine = objects, wine
        self.failures, self.notes = [], []
        self.rule = None

    def fail(self, message):
        self.failures.append("%s: %s" % (self.rule, message))

    def note(self, message):
        self.notes.append(message)

    def config(self):
        return getattr(self.pe, "DIRECTORY_ENTRY_LOAD_CONFIG", None)

    def import_slots(self):
        return {symbol.address for module in getattr(self.pe, "DIRECTORY_ENTRY_IMPORT", [])
                for symbol in module.imports}

    def resources(self):
        return self.pe.DIRECTORY_ENTRY_RESOURCE.entries if hasattr(self.pe, "DIRECTORY_ENTRY_RESOURCE") else []

    def section_name(self, section):
        return section.Name.rstrip(b"\0").decode()


def run(tool, *args, cwd=None):
    return subprocess.run([tool, *args], check=True, capture_output=True, text=True, cwd=cwd).stdout


def facts():
    """What release/dll-facts says a DLL must be, read as the shell would source it."""
    out = subprocess.run(["bash", "-c", 'source "$0"; for v in ${!dll_@} ${!program_@}; do printf "%s=%s\\0" "$v" "${!v}"; done',
                          os.path.join(HERE, "dll-facts")], check=True, capture_output=True, text=True).stdout
    return dict(entry.split("=", 1) for entry in out.split("\0") if "=" in entry)


def symbolize(b, address):
    out = run(SYMBOLIZER, "--obj=" + b.image, "--functions=linkage", "--demangle", hex(address), cwd=b.folder)
    lines = [line for line in out.splitlines() if line.strip()]
    return (lines[0], lines[1]) if len(lines) >= 2 else ("??", "??:0")


def host_table_entries():
    """The functions the platform's host table is filled with: its address-taken functions."""
    names = []
    for name in ("HostServices.cpp", "HostServices_win32.inc"):
        with open(os.path.join(SOURCE, "host", name)) as source:
            names += re.findall(r"^\s*s\.\w+ = (\w+);", source.read(), re.M)
    return names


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
    stride = 4 + ((config.struct.GuardFlags >> 28) & 0xF)
    table = config.struct.GuardCFFunctionTable - b.base
    return [b.pe.get_dword_at_rva(table + i * stride) for i in range(config.struct.GuardCFFunctionCount)]


def check_control_flow_guard(b):
    if not b.pe.OPTIONAL_HEADER.DllCharacteristics & IMAGE_DLLCHARACTERISTICS_GUARD_CF:
        b.fail("no GUARD_CF characteristic")
    config = b.config()
    if config is None:
        b.fail("no load configuration")
        return
    flags = config.struct.GuardFlags
    for bit, name in ((IMAGE_GUARD_CF_INSTRUMENTED, "CF_INSTRUMENTED"),
                      (IMAGE_GUARD_CF_FUNCTION_TABLE_PRESENT, "CF_FUNCTION_TABLE_PRESENT")):
        if not flags & bit:
            b.fail("guard flags %#x lack %s" % (flags, name))
    if config.struct.GuardCFFunctionCount == 0 or config.struct.GuardCFFunctionTable == 0:
        b.fail("an empty guard function table")
    if config.struct.GuardCFCheckFunctionPointer == 0:
        b.fail("no guard check pointer")
    if b.kind != "dll":
        return
    listed = set(guard_functions(b, config))
    exports = getattr(b.pe, "DIRECTORY_ENTRY_EXPORT", None)
    entry = {e.name.decode(): e.address for e in (exports.symbols if exports else []) if e.name}
    if entry.get(DLL_MAIN_FUNCTION[0]) not in listed:
        b.fail("%s is not in the guard's function table" % DLL_MAIN_FUNCTION[0])
    names = {symbolize(b, b.base + rva)[0] for rva in listed}
    for function in host_table_entries():
        if not any(re.search(r"\b%s\b" % function, n) for n in names):
            b.fail("the host table's %s is not in the guard's function table" % function)
    if b.arch == "arm64":
        transfers = check_arm64_calls(b, config)
    else:
        transfers = check_x86_calls(b, config)
    b.note("GUARD_CF, %d guarded functions, %d indirect transfers all checked" % (len(listed), transfers))


def arm64_function_starts(b):
    """The addresses where functions begin, from the exception table (.pdata): on ARM64 each
    entry is the function's start and its unwind data, 8 bytes."""
    starts = set()
    for section in b.pe.sections:
        if b.section_name(section) == ".pdata":
            data = section.get_data()[:section.Misc_VirtualSize]
            for at in range(0, len(data) - 7, 8):
                starts.add(b.base + struct.unpack_from("<I", data, at)[0])
    return starts


def arm64_slot(lines, index, register, starts):
    """The address `register` was loaded from, by an ldr from a page an adrp named, in the
    instructions of its function before `index`; None when it was not loaded so. An early
    return's epilogue on the way back (what restores the saved registers before a ret) is
    not the path that led here: the code behind a ret is reached by a branch from before it."""
    base = offset = None
    epilogue = False
    # Back to the function's start, which comes first in any function the compiler makes: a
    # long one keeps the check's page in a register from its start.
    for line in reversed(lines[max(0, index - 400):index]):
        m = re.match(r"\s*([0-9a-f]+):", line)
        start = m is not None and int(m.group(1), 16) in starts
        if re.search(r"\sret$", line):
            epilogue = True
            continue
        if epilogue:
            if re.search(r"\s(?:ldp|ldr|add|autiasp)\b.*\bsp\b", line) or re.search(r"\sautiasp$", line):
                continue
            epilogue = False
        if base is None:
            m = re.search(r"\sldr\s+%s, \[(x\d+)(?:, #0x([0-9a-f]+))?\]$" % register, line)
            if m:
                base, offset = m.group(1), int(m.group(2) or "0", 16)
            elif re.search(r"\s%s," % register, line):
                return None  # written by something else
            if start:
                return None
            continue
        m = re.search(r"\sadrp\s+%s, 0x([0-9a-f]+)$" % base, line)
        if m:
            return int(m.group(1), 16) + offset
        if re.search(r"\s(?:ldr|mov|add|sub|ldp)\s+(?:[^,]*, )?%s," % base, line) and not line.strip().endswith("]"):
            return None  # the base written by something else
        if start:
            return None  # the function's first instruction: nothing before it leads here
    return None


def check_arm64_calls(b, config):
    check = config.struct.GuardCFCheckFunctionPointer
    dispatch = config.struct.GuardCFDispatchFunctionPointer
    plain = b.pe.get_qword_at_rva(dispatch - b.base) if dispatch else None
    slots = b.import_slots()
    lines = run(OBJDUMP, "-d", "--no-show-raw-insn", "--section=.text", b.image).splitlines()
    starts = arm64_function_starts(b)
    transfers = checked = 0
    for index, line in enumerate(lines):
        m = re.match(r"\s*([0-9a-f]+):\s+(blr|br)\s+(x\d+)$", line)
        if not m:
            continue
        transfers += 1
        address, instruction, register = int(m.group(1), 16), m.group(2), m.group(3)
        slot = arm64_slot(lines, index, register, starts)
        if slot == check:
            checked += 1
            continue
        if slot in slots:
            continue  # an import, through its slot
        if address == plain:
            continue  # the plain dispatch, which the loader replaces where the guard is enforced
        window = lines[max(0, index - 4):index]
        if (any(re.search(r"\sadr\s+%s, " % register, l) for l in window)
                and re.search(r"\sadd\s+%s, %s, x\d+, lsl #2$" % (register, register), window[-1])):
            continue  # a switch: a branch into a table of branches right behind it
        # The target handed to the check in x15, the check called, then the target.
        calls = [i for i in range(max(0, index - 12), index) if re.search(r"\sblr\s+x\d+$", lines[i])]
        if calls:
            last = calls[-1]
            called = re.search(r"\sblr\s+(x\d+)$", lines[last]).group(1)
            handed = any(re.search(r"\smov\s+x15, %s$" % register, l) for l in lines[max(0, last - 4):last])
            if arm64_slot(lines, last, called, starts) == check and handed:
                continue
        b.fail("%x: %s %s is not checked by the guard" % (address, instruction, register))
    if checked == 0:
        b.fail("no call of the guard at all")
    return transfers


def check_x86_calls(b, config):
    check = config.struct.GuardCFCheckFunctionPointer
    dispatch = config.struct.GuardCFDispatchFunctionPointer
    slots = b.import_slots()
    read_only = [(s.VirtualAddress + b.base, s.VirtualAddress + b.base + s.Misc_VirtualSize)
                 for s in b.pe.sections if not s.Characteristics & IMAGE_SCN_MEM_WRITE]
    lines = run(OBJDUMP, "-d", "--no-show-raw-insn", "--section=.text", b.image).splitlines()
    transfers = []
    for line in lines:
        m = re.match(r"\s*([0-9a-f]+):\s+(call[lq]?|jmp[lq]?|rex64 jmp[lq]?)\s+\*(\S+)(.*)", line)
        if m:
            transfers.append((int(m.group(1), 16), m.group(2), m.group(3), m.group(4)))
    checked = 0
    for address, instruction, operand, comment in transfers:
        target = None
        m = re.search(r"#\s*0x([0-9a-f]+)", comment)
        if m:
            target = int(m.group(1), 16)  # rip-relative: the disassembler gives the slot
        elif re.fullmatch(r"0x[0-9a-f]+", operand):
            target = int(operand, 16)
        if target is not None:
            if target in (check, dispatch) or target in slots:
                checked += target in (check, dispatch)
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
            # A switch: an entry of a table of offsets, added to the table's address.
            entry = r"movslq\s+\(%\w+,%\w+,4\), " + register + "$"
            added = r"addq\s+%\w+, " + register + "$"
            if any(re.search(entry, l) for l in window) and re.search(added, window[-1]):
                continue
            # The plain dispatch itself, which the loader replaces where the guard is enforced.
            if dispatch and address == b.pe.get_qword_at_rva(dispatch - b.base) and instruction.startswith("jmp"):
                continue
        b.fail("%x: %s *%s is not checked by the guard" % (address, instruction, operand))
    if checked == 0:
        b.fail("no call of the guard at all")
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
        safe_seh = config is not None and config.struct.SEHandlerCount > 0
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
    for path in b.objects:
        sections = [line.split()[1] for line in run(OBJDUMP, "-h", path).splitlines()
                    if re.match(r"\s+\d+ \S", line)]
        needing = [s for s in sections if s.startswith(INITIALISER_SECTIONS)]
        if needing:
            b.fail("%s needs initialising at load: %s" % (os.path.basename(path), " ".join(needing)))
    b.note("%d objects, none with a static initialiser" % len(b.objects))


def check_stack_protection(b):
    for guarded in GUARDED_OBJECTS:
        found = [path for path in b.objects if path.endswith("/%s.cpp.obj" % guarded)]
        if not found:
            b.fail("no object %s.cpp.obj among the DLL's" % guarded)
        elif STACK_GUARD_SYMBOL not in run(OBJDUMP, "-r", found[0]):
            b.fail("%s's stack work area is not guarded" % guarded)


def public_symbol_rva(b, name):
    """The RVA of the PDB's public symbol `name` (x86 decorates it with one more underscore),
    or None."""
    pdb = os.path.join(b.folder, b.stem + ".pdb")
    if not os.path.exists(pdb):
        return None
    out = run(PDBUTIL, "dump", "--publics", pdb)
    m = re.search(r"S_PUB32 \[[^\]]*\] `_?%s`\s+flags = [^,]*, addr = (\d+):(\d+)" % re.escape(name), out)
    if m is None or not 1 <= int(m.group(1)) <= len(b.pe.sections):
        return None
    return b.pe.sections[int(m.group(1)) - 1].VirtualAddress + int(m.group(2))


def check_security_cookie(b):
    """The stack guard gets a value of its own in each process from the loader: the load
    configuration's SecurityCookie names it, inside the image, in a section the loader can
    write, holding the value the loader replaces."""
    config = b.config()
    width = 4 if b.arch == "x86" else 8
    if config is None or config.struct.Size < SECURITY_COOKIE_FIELD[b.arch] + width \
            or not config.struct.SecurityCookie:
        b.fail("the load configuration names no SecurityCookie: no loader can give the stack guard a value of its own")
        return
    rva = config.struct.SecurityCookie - b.base
    section = next((s for s in b.pe.sections
                    if s.VirtualAddress <= rva and rva + width <= s.VirtualAddress + s.Misc_VirtualSize), None)
    if section is None:
        b.fail("SecurityCookie %#x points outside the image's sections" % config.struct.SecurityCookie)
        return
    name = b.section_name(section)
    if not section.Characteristics & IMAGE_SCN_MEM_WRITE:
        b.fail("SecurityCookie points into read-only %s, where the loader cannot write" % name)
    value = b.pe.get_dword_at_rva(rva) if width == 4 else b.pe.get_qword_at_rva(rva)
    if value != DEFAULT_COOKIES[b.arch]:
        b.fail("the cookie in %s holds %s, not the default %#x that the loader replaces"
               % (name, "nothing" if value is None else hex(value), DEFAULT_COOKIES[b.arch]))
    guard = public_symbol_rva(b, STACK_GUARD_SYMBOL)
    if guard is None:
        b.fail("the PDB names no %s" % STACK_GUARD_SYMBOL)
    elif guard != rva:
        b.fail("SecurityCookie points at RVA %#x, not at the stack protector's guard (%#x)" % (rva, guard))
    else:
        b.note("the cookie is the stack guard, in %s" % name)


def check_size(b):
    known = facts()
    size = os.path.getsize(b.image)
    budget = int(known["dll_budget_" + b.arch])
    if size > budget:
        b.fail("zeruviva.dll is %d bytes, over its budget of %d" % (size, budget))
    sections = [b.section_name(s) for s in b.pe.sections]
    if sections != known["dll_sections_" + b.arch].split():
        b.fail("the sections are %s, not %s" % (" ".join(sections), known["dll_sections_" + b.arch]))
    # What fills the writable sections, by the objects the PDB says each byte comes from.
    pdb = os.path.join(b.folder, b.stem + ".pdb")
    if not os.path.exists(pdb):
        return  # the symbols rule says so
    modules = dict(re.findall(r"Mod (\d+) \| `([^`]+)`", run(PDBUTIL, "dump", "--modules", pdb)))
    writable = {"%04X" % (i + 1) for i, s in enumerate(b.pe.sections) if s.Characteristics & IMAGE_SCN_MEM_WRITE}
    filling = set()
    for module, section, size in re.findall(r"mod = (\d+), ([0-9A-F]{4}):[0-9A-F]+, size = (\d+)",
                                            run(PDBUTIL, "dump", "--section-contribs", pdb)):
        if section in writable and int(size) > 0:
            filling.add(modules.get("%04d" % int(module), module))
    if filling != {WRITABLE_DATA_OBJECT}:
        b.fail("the writable data comes from %s, not %s alone" % (sorted(filling), WRITABLE_DATA_OBJECT))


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
         "the host table's functions) in the load configuration of `host/runtime/LoadConfig.cpp`",
         "the same, through the dispatch pointer on x64 and the check pointer on ARM64",
         "the flag, the guard flags (`CF_INSTRUMENTED`, function table present), that `LaunchPDF` and every entry of the "
         "host table are in the table, and that every indirect call and jump in the DLL's `.text` goes through the guard, "
         "an import's slot or a read-only jump table",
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
         "imports", "system DLLs only; the DLL exactly its own 20 functions (`release/dll-facts`)", "the same",
         "every imported DLL and function", ""),
    Rule("subsystem", EVERY, ALL_ARCHES, check_subsystem, False,
         "subsystem", "the DLL Windows GUI, `launchpdf.exe` console; subsystem and OS version 6.1 (Windows 7)",
         "the same", "the subsystem and both versions", ""),
    Rule("nothing-runs-at-load", ("dll",), ALL_ARCHES, check_nothing_runs_at_load, False,
         "nothing runs at load", "the DLL has no start-up code: no TLS directory, no initialiser tables (`.ctors`, "
         "`.init_array`) and no static initialiser in any object it is linked from; no DWARF sections (the symbols "
         "are in the PDB)", "the same", "the image's directories and sections, and every object's sections", ""),
    Rule("entry-point", ("dll",), ALL_ARCHES, check_entry_point, True,
         "entry point", "the DLL's own `DllMain`, which the loader calls for process and thread attach and detach, "
         "each answered 1", "the same",
         "under Wine, each of the loader's calls in its relay trace, its address and its answer", ""),
    Rule("size", ("dll",), ALL_ARCHES, check_size, False,
         "size", "within its budget; read-only data in one section, `.rdata` (the build id, the guard's pointers "
         "and the load configuration merged into it), writable data only the stack guard (`release/dll-facts`; "
         "`bench/run` shows them)", "the same, with the unwind table `.pdata`",
         "the file's size, the list of its sections, and (from the PDB) the objects that fill the writable one", ""),
    Rule("launchpdf-exe", ("exe",), ALL_ARCHES, check_program, False,
         "`launchpdf.exe`", "an application manifest (`asInvoker`, Windows 7 to 11; no `activeCodePage`, so that it "
         "reads names in the code page a host gets); the C++ runtime in its win32 thread model, so no winpthreads and "
         "no TLS callback but the C runtime's own two; the licence notices of what it links beside it "
         "(`bin/launchpdf-notices.txt`)", "the same (no `launchpdf.exe` for ARM64)",
         "the manifest, the callbacks, the notices beside it", ""),
    Rule("stack-protection", ("dll",), ALL_ARCHES, check_stack_protection, False,
         "stack protection", "the stack protector on every function with a character array: the 1024-byte settings "
         "value area and the 260-byte full-path area; a damaged guard ends the process, by the fail-fast from "
         "Windows 8, by `TerminateProcess` on Windows 7", "the same",
         "that both areas read the guard; under Wine (`tests/wine/GuardHost.c`), that a guard changed during the "
         "settings lookup or the full-path resolution ends the process with `STATUS_STACK_BUFFER_OVERRUN` before the "
         "call returns, running no handler of the host's (the Windows 7 path: Wine's shared page says 6.1); which "
         "versions take the fail-fast, against each one's shared page (`tests/KernelSharedPageTest.cpp`)",
         "the fail-fast path"),
    Rule("security-cookie", EVERY, ALL_ARCHES, check_security_cookie, False,
         "stack guard's value", "one the loader makes for each process: the load configuration's `SecurityCookie` "
         "points at the guard, in writable data, where it starts at the default cookie value `0x%X`, the one "
         "the loader replaces" % DEFAULT_COOKIES["x86"], "the same, with the default `0x%016X`" % DEFAULT_COOKIES["x64"],
         "that `SecurityCookie` points into the image at the guard (the PDB's `__stack_chk_guard`), in a writable "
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
    parser.add_argument("--objects", default="", help="the DLL's objects, separated by |")
    parser.add_argument("--under-wine", nargs=3, metavar=("PREFIX", "WINEARCH", "HOST"),
                        help="check the rules that need the image loaded, by HOST in the Wine prefix PREFIX")
    parser.add_argument("image", nargs="?")
    args = parser.parse_args()
    if args.table:
        sys.stdout.write(table())
        return 0
    if not (args.arch and args.kind and args.image):
        parser.error("--arch, --kind and an image are needed")
    objects = [path for path in args.objects.split("|") if path]
    if args.kind == "dll" and not objects and not args.under_wine:
        parser.error("the DLL's rules read the objects it is linked from: --objects")
    wine = tuple(os.path.abspath(p) if i != 1 else p for i, p in enumerate(args.under_wine or ()))
    import pefile

    folder = tempfile.mkdtemp()
    try:
        b = Binary(pefile, args.image, args.arch, args.kind, folder, objects, wine)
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
