#!/usr/bin/env python3
"""What a Windows shop's binary gate reads in a shipped binary, read back from the file.

    check-hardening.py --arch x86|x64|arm64 --kind dll|exe IMAGE
    check-hardening.py --table          the rules, as the table docs/release.md shows

For zeruviva.dll and launchpdf.exe alike, the rules of the README's hardening table:
  - ASLR: DYNAMIC_BASE with a relocation table; HIGH_ENTROPY_VA on 64-bit;
  - DEP: NX_COMPAT, and no section both writable and executable;
  - a valid checksum, a version resource, OS and subsystem version 6.1;
  - imports from system DLLs only (tests/wine/dll-facts), and for the DLL exactly its own;
  - Control Flow Guard: the GUARD_CF characteristic, a load configuration whose guard flags
    say instrumented with a function table, the table not empty;
  - x86: NO_SEH or a SafeSEH table; x64: CET shadow-stack compatible;
  - symbols: a CodeView (RSDS) debug entry naming the PDB without a folder, a GUID, an age;
    the PDB beside the image carries the same GUID and age; the time stamp is not 0;
  - an address inside the image's main function resolves, through the PDB alone, to that
    function and a line of its source file.
For zeruviva.dll also:
  - the machine of its architecture, an export directory naming it zeruviva.dll with
    LaunchPDF alone at ordinal 1 (base 1), no TLS directory, no sections of start-up code or
    debug data, subsystem Windows GUI, and a size within its budget (tests/wine/dll-facts);
  - the function table lists LaunchPDF and every entry of the platform's host table;
  - every indirect call and jump in .text goes through the guard (a call of the check
    pointer right before it, or the dispatch pointer), through an import's slot, or is a
    jump table in read-only data;
  - no pointer lives in writable data: no base relocation falls in a writable section.
For launchpdf.exe also: a console program for 6.1, an application manifest asking for
asInvoker with the supported OS list, and no TLS callback but the C runtime's own.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile


IMAGE_DLLCHARACTERISTICS_GUARD_CF = 0x4000
IMAGE_DLLCHARACTERISTICS_NO_SEH = 0x400
IMAGE_GUARD_CF_INSTRUMENTED = 0x100
IMAGE_GUARD_CF_FUNCTION_TABLE_PRESENT = 0x400
IMAGE_DEBUG_TYPE_CODEVIEW = 2
IMAGE_DEBUG_TYPE_EX_DLLCHARACTERISTICS = 20
IMAGE_DLLCHARACTERISTICS_EX_CET_COMPAT = 0x1
IMAGE_SCN_MEM_WRITE = 0x80000000
IMAGE_SUBSYSTEM_WINDOWS_CUI = 3
RT_MANIFEST = 24

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))

# The rules, as the README's hardening table (docs/release.md) shows them: --table prints
# this, and a test checks that the table there is this one.
RULES = [
    ("ASLR", "`DYNAMIC_BASE`, relocation table", "`DYNAMIC_BASE`, `HIGH_ENTROPY_VA`, relocation table",
     "the flags and the table", "that the image moves"),
    ("DEP", "`NX_COMPAT`; no section both writable and executable", "the same",
     "the flag and every section", ""),
    ("Control Flow Guard", "`GUARD_CF`; every indirect call of the DLL checked; the function table (`LaunchPDF` and "
     "the host table's functions) in the load configuration of `host/LoadConfig.cpp`",
     "the same, through the dispatch pointer on x64 and the check pointer on ARM64",
     "the flag, the guard flags (`CF_INSTRUMENTED`, function table present), that `LaunchPDF` and every entry of the "
     "host table are in the table, and that every indirect call and jump in the DLL's `.text` goes through the guard, "
     "an import's slot or a read-only jump table",
     "the enforcement: Wine loads the image and ignores the guard"),
    ("no writable function pointers", "the host table is the platform's own, in read-only data; the guard's pointers "
     "in read-only `.00cfg`", "the same", "no base relocation falls in a writable section of the DLL", ""),
    ("exception handling", "`NO_SEH` on the DLL and on `launchpdf.exe`: x86 mingw code unwinds with DWARF tables, "
     "not SEH handlers", "table-based unwinding (`.pdata`); x64: CET shadow-stack compatible (`/cetcompat`)",
     "the flag; the extended DLL characteristics", "that the shadow stack is on"),
    ("symbols", "a PDB for each binary, named in the debug directory (RSDS, GUID, age) without a folder; the time "
     "stamp and the GUID a hash of the content (lld's `/Brepro`)", "the same",
     "the debug entry, the PDB's GUID and age against it, a non-zero time stamp, and that the address of `LaunchPDF` "
     "resolves through the PDB alone to `launcher\\LaunchPDF.cpp` and a line", ""),
    ("checksum", "valid, written after the link (`cmake/pe-checksum.sh`)", "the same",
     "against the image's own sum (and by `MapFileAndCheckSumA` under Wine)", ""),
    ("version resource", "the project's version in every binary", "the same", "that there is one", ""),
    ("imports", "system DLLs only; the DLL exactly its own 20 functions (`tests/wine/dll-facts`)", "the same",
     "every imported DLL and function", ""),
    ("subsystem", "the DLL Windows GUI, `launchpdf.exe` console; subsystem and OS version 6.1 (Windows 7)",
     "the same", "the versions", ""),
    ("`launchpdf.exe`", "an application manifest (`asInvoker`, Windows 7 to 11; no `activeCodePage`, so that it "
     "reads names in the code page a host gets); the C++ runtime in its win32 thread model, so no winpthreads and "
     "no TLS callback but the C runtime's own two; the licence notices of what it links beside it "
     "(`bin/launchpdf-notices.txt`)", "the same (no `launchpdf.exe` for ARM64)",
     "the manifest, the callbacks, the notices installed", ""),
    ("stack protection", "the stack protector on every function with a character array: the 1024-byte settings "
     "value area and the 260-byte full-path area; fail-fast from Windows 8, `TerminateProcess` on Windows 7",
     "the same", "that both areas read the guard", "the Windows 7 path"),
]


def table():
    out = ["| what | x86 | x64 and ARM64 | checked here | only Windows shows |", "|---|---|---|---|---|"]
    out += ["| %s |" % " | ".join(rule) for rule in RULES]
    return "\n".join(out) + "\n"


failures = []


def fail(message):
    failures.append(message)


def run(tool, *args, cwd=None):
    return subprocess.run([tool, *args], check=True, capture_output=True, text=True, cwd=cwd).stdout


def host_table_entries():
    """The functions the platform's host table is filled with: its address-taken functions."""
    names = []
    for name in ("HostServices.cpp", "HostServices_win32.inc"):
        with open(os.path.join(SOURCE, "host", name)) as source:
            names += re.findall(r"^\s*s\.\w+ = (\w+);", source.read(), re.M)
    return names


def symbolize(symbolizer, folder, image, address):
    out = run(symbolizer, "--obj=" + image, "--functions=linkage", "--demangle", hex(address), cwd=folder)
    lines = [line for line in out.splitlines() if line.strip()]
    return (lines[0], lines[1]) if len(lines) >= 2 else ("??", "??:0")


IMAGE_DLLCHARACTERISTICS_HIGH_ENTROPY_VA = 0x20
IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE = 0x40
IMAGE_DLLCHARACTERISTICS_NX_COMPAT = 0x100
RT_VERSION = 16


def facts():
    """What tests/wine/dll-facts says a DLL must be, read as the shell would source it."""
    out = subprocess.run(["bash", "-c", 'source "$0"; for v in ${!dll_@} ${!program_@}; do printf "%s=%s\\0" "$v" "${!v}"; done',
                          os.path.join(HERE, "dll-facts")], check=True, capture_output=True, text=True).stdout
    return dict(entry.split("=", 1) for entry in out.split("\0") if "=" in entry)


def check_headers(pe, arch, kind):
    if pe.FILE_HEADER.Machine != MACHINES[arch]:
        fail("machine %#x, not %s" % (pe.FILE_HEADER.Machine, arch))
    characteristics = pe.OPTIONAL_HEADER.DllCharacteristics
    if not characteristics & IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE:
        fail("no DYNAMIC_BASE: ASLR cannot move the image")
    if not getattr(pe, "DIRECTORY_ENTRY_BASERELOC", None):
        fail("no relocations: ASLR cannot move the image")
    if arch != "x86" and not characteristics & IMAGE_DLLCHARACTERISTICS_HIGH_ENTROPY_VA:
        fail("no HIGH_ENTROPY_VA")
    if not characteristics & IMAGE_DLLCHARACTERISTICS_NX_COMPAT:
        fail("no NX_COMPAT")
    if pe.OPTIONAL_HEADER.CheckSum != pe.generate_checksum():
        fail("the checksum %#x is not the image's (%#x)" % (pe.OPTIONAL_HEADER.CheckSum, pe.generate_checksum()))
    if (pe.OPTIONAL_HEADER.MajorOperatingSystemVersion, pe.OPTIONAL_HEADER.MinorOperatingSystemVersion) != (6, 1):
        fail("the OS version is not 6.1")
    if (pe.OPTIONAL_HEADER.MajorSubsystemVersion, pe.OPTIONAL_HEADER.MinorSubsystemVersion) != (6, 1):
        fail("the subsystem version is not 6.1")
    resources = pe.DIRECTORY_ENTRY_RESOURCE.entries if hasattr(pe, "DIRECTORY_ENTRY_RESOURCE") else []
    if not any(entry.id == RT_VERSION for entry in resources):
        fail("no version resource")
    known = facts()
    system = set(known["dll_system_imports"].split()) | set(known["program_system_imports"].split())
    imported = set()
    for module in getattr(pe, "DIRECTORY_ENTRY_IMPORT", []):
        dll = module.dll.decode().lower()
        if dll not in system:
            fail("imports %s, which is not a system DLL" % dll)
        for symbol in module.imports:
            if symbol.name:
                imported.add("%s:%s" % (dll, symbol.name.decode()))
    if kind == "dll":
        own = {entry.split(":")[0].lower() + ":" + entry.split(":")[1]
               for entry in known["dll_own_imports_" + arch].split()}
        if imported != own:
            fail("the imports are not exactly the library's own: missing %s, extra %s"
                 % (sorted(own - imported), sorted(imported - own)))


MACHINES = {"x86": 0x14C, "x64": 0x8664, "arm64": 0xAA64}
IMAGE_SUBSYSTEM_WINDOWS_GUI = 2
# Sections of start-up code the DLL must not need (it has none to run them) and debug
# sections that belong in the PDB.
UNWANTED_SECTIONS = (b".tls", b".CRT", b".ctors", b".dtors", b".init_array", b".eh_frame", b".debug_")


def check_library(pe, arch, size):
    """zeruviva.dll as a host sees it: its one export, no start-up code, its size budget."""
    exports = getattr(pe, "DIRECTORY_ENTRY_EXPORT", None)
    if exports is None:
        fail("no export directory")
        return
    if pe.get_string_at_rva(exports.struct.Name) != b"zeruviva.dll":
        fail("the export directory does not name the module zeruviva.dll")
    if exports.struct.Base != 1:
        fail("ordinal base %d, not 1" % exports.struct.Base)
    listed = [(e.name, e.ordinal) for e in exports.symbols]
    if listed != [(b"LaunchPDF", 1)]:
        fail("the exports are %s, not LaunchPDF alone at ordinal 1" % listed)
    if getattr(pe, "DIRECTORY_ENTRY_TLS", None) is not None:
        fail("a TLS directory")
    for section in pe.sections:
        name = section.Name.rstrip(b"\0")
        if any(name.startswith(unwanted) for unwanted in UNWANTED_SECTIONS):
            fail("a %s section" % name.decode())
    if pe.OPTIONAL_HEADER.Subsystem != IMAGE_SUBSYSTEM_WINDOWS_GUI:
        fail("subsystem %d, not Windows GUI" % pe.OPTIONAL_HEADER.Subsystem)
    budget = int(facts()["dll_budget_" + arch])
    if size > budget:
        fail("zeruviva.dll is %d bytes, over its budget of %d" % (size, budget))


def check_sections(pe):
    for section in pe.sections:
        if section.Characteristics & 0x20000000 and section.Characteristics & IMAGE_SCN_MEM_WRITE:
            fail("section %s is writable and executable" % section.Name.rstrip(b"\0").decode())


def check_guard(pe):
    if not pe.OPTIONAL_HEADER.DllCharacteristics & IMAGE_DLLCHARACTERISTICS_GUARD_CF:
        fail("no GUARD_CF characteristic")
    config = getattr(pe, "DIRECTORY_ENTRY_LOAD_CONFIG", None)
    if config is None:
        fail("no load configuration")
        return None, 0
    flags = config.struct.GuardFlags
    for bit, name in ((IMAGE_GUARD_CF_INSTRUMENTED, "CF_INSTRUMENTED"),
                      (IMAGE_GUARD_CF_FUNCTION_TABLE_PRESENT, "CF_FUNCTION_TABLE_PRESENT")):
        if not flags & bit:
            fail("guard flags %#x lack %s" % (flags, name))
    if config.struct.GuardCFFunctionCount == 0 or config.struct.GuardCFFunctionTable == 0:
        fail("an empty guard function table")
    if config.struct.GuardCFCheckFunctionPointer == 0:
        fail("no guard check pointer")
    return config, flags


def guard_functions(pe, config, flags):
    """The RVAs of the guard's function table; each entry has (flags >> 28) extra bytes."""
    base = pe.OPTIONAL_HEADER.ImageBase
    stride = 4 + ((flags >> 28) & 0xF)
    table = config.struct.GuardCFFunctionTable - base
    return [pe.get_dword_at_rva(table + i * stride) for i in range(config.struct.GuardCFFunctionCount)]


def check_exceptions(pe, arch):
    if arch == "x86":
        config = getattr(pe, "DIRECTORY_ENTRY_LOAD_CONFIG", None)
        safe_seh = config is not None and config.struct.SEHandlerCount > 0
        if not (pe.OPTIONAL_HEADER.DllCharacteristics & IMAGE_DLLCHARACTERISTICS_NO_SEH or safe_seh):
            fail("x86 image with neither NO_SEH nor a SafeSEH table")
    if arch == "x64":
        cet = False
        for entry in getattr(pe, "DIRECTORY_ENTRY_DEBUG", []):
            if entry.struct.Type == IMAGE_DEBUG_TYPE_EX_DLLCHARACTERISTICS:
                data = pe.get_dword_at_rva(entry.struct.AddressOfRawData)
                cet = bool(data & IMAGE_DLLCHARACTERISTICS_EX_CET_COMPAT)
        if not cet:
            fail("not CET shadow-stack compatible")


def check_symbols(pe, image, pdb_name, pdbutil):
    if pe.FILE_HEADER.TimeDateStamp == 0:
        fail("time stamp 0: no symbol-store key")
    codeview = [e for e in getattr(pe, "DIRECTORY_ENTRY_DEBUG", [])
                if e.struct.Type == IMAGE_DEBUG_TYPE_CODEVIEW]
    if not codeview:
        fail("no CodeView debug entry")
        return None
    record = codeview[0].entry
    if record is None or record.CvSignature != b"RSDS":
        fail("the CodeView entry is no RSDS record")
        return None
    name = record.PdbFileName.rstrip(b"\0").decode("ascii", "replace")
    if name != pdb_name:
        fail("the debug directory names the PDB %r, not %r" % (name, pdb_name))
    raw = pe.get_data(codeview[0].struct.AddressOfRawData + 4, 16)  # behind "RSDS"
    guid = "%08X%04X%04X%s" % (int.from_bytes(raw[0:4], "little"), int.from_bytes(raw[4:6], "little"),
                               int.from_bytes(raw[6:8], "little"), raw[8:].hex().upper())
    if set(guid) == {"0"}:
        fail("a PDB GUID of zeros")
    pdb = os.path.join(os.path.dirname(image), pdb_name)
    if not os.path.exists(pdb):
        fail("no %s beside the image" % pdb_name)
        return None
    summary = run(pdbutil, "dump", "--summary", pdb)
    pdb_guid = re.search(r"GUID: \{([0-9A-F-]+)\}", summary)
    pdb_age = re.search(r"Age: (\d+)", summary)
    if pdb_guid is None or pdb_age is None:
        fail("the PDB has no GUID and age")
        return None
    # The RSDS record holds the GUID's first three fields little-endian; the PDB shows them
    # as written.
    if pdb_guid.group(1).replace("-", "") != guid or int(pdb_age.group(1)) != record.Age:
        fail("the PDB (%s, age %s) does not match the image (%s, age %d)"
             % (pdb_guid.group(1), pdb_age.group(1), guid, record.Age))
    return "%s%X" % (guid, record.Age)


def indirect_transfers(objdump, image):
    """(address, instruction, operand, comment) for each indirect call or jump in .text."""
    out = run(objdump, "-d", "--no-show-raw-insn", "--section=.text", image)
    found = []
    for line in out.splitlines():
        m = re.match(r"\s*([0-9a-f]+):\s+(call[lq]?|jmp[lq]?|rex64 jmp[lq]?)\s+\*(\S+)(.*)", line)
        if m:
            found.append((int(m.group(1), 16), m.group(2), m.group(3), m.group(4)))
    return out.splitlines(), found


def arm64_slot(lines, index, register):
    """The address `register` was loaded from, by an ldr from a page an adrp named, in the
    instructions just before `index`; None when it was not loaded so."""
    base = offset = None
    for line in reversed(lines[max(0, index - 96):index]):
        if re.search(r"\sret$", line):
            return None  # the function's start has been passed
        if base is None:
            m = re.search(r"\sldr\s+%s, \[(x\d+)(?:, #0x([0-9a-f]+))?\]$" % register, line)
            if m:
                base, offset = m.group(1), int(m.group(2) or "0", 16)
                continue
            if re.search(r"\s%s," % register, line):
                return None  # written by something else
            continue
        m = re.search(r"\sadrp\s+%s, 0x([0-9a-f]+)$" % base, line)
        if m:
            return int(m.group(1), 16) + offset
        if re.search(r"\s(?:ldr|mov|add|sub|ldp)\s+(?:[^,]*, )?%s," % base, line) and not line.strip().endswith("]"):
            return None  # the base written by something else
    return None


def check_arm64_calls(pe, objdump, image, config):
    base = pe.OPTIONAL_HEADER.ImageBase
    check = config.struct.GuardCFCheckFunctionPointer
    dispatch = config.struct.GuardCFDispatchFunctionPointer
    plain = pe.get_qword_at_rva(dispatch - base) if dispatch else None
    slots = {symbol.address for module in getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])
             for symbol in module.imports}
    lines = run(objdump, "-d", "--no-show-raw-insn", "--section=.text", image).splitlines()
    transfers = checked = 0
    for index, line in enumerate(lines):
        m = re.match(r"\s*([0-9a-f]+):\s+(blr|br)\s+(x\d+)$", line)
        if not m:
            continue
        transfers += 1
        address, instruction, register = int(m.group(1), 16), m.group(2), m.group(3)
        slot = arm64_slot(lines, index, register)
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
            if arm64_slot(lines, last, called) == check and handed:
                continue
        fail("%x: %s %s is not checked by the guard" % (address, instruction, register))
    if checked == 0:
        fail("no call of the guard at all")
    return transfers


def check_indirect_calls(pe, objdump, image, config, arch):
    if arch == "arm64":
        return check_arm64_calls(pe, objdump, image, config)
    base = pe.OPTIONAL_HEADER.ImageBase
    check = config.struct.GuardCFCheckFunctionPointer
    dispatch = config.struct.GuardCFDispatchFunctionPointer
    slots = set()
    for module in getattr(pe, "DIRECTORY_ENTRY_IMPORT", []):
        for symbol in module.imports:
            slots.add(symbol.address)
    read_only = [(s.VirtualAddress + base, s.VirtualAddress + base + s.Misc_VirtualSize)
                 for s in pe.sections if not s.Characteristics & IMAGE_SCN_MEM_WRITE]
    lines, transfers = indirect_transfers(objdump, image)
    text = "\n".join(lines)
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
            fail("%x: %s through %#x, neither the guard nor an import" % (address, instruction, target))
            continue
        table = re.fullmatch(r"0x([0-9a-f]+)\(,%\w+,[48]\)", operand)
        if table and any(lo <= int(table.group(1), 16) < hi for lo, hi in read_only):
            continue  # a switch's jump table, in read-only data
        if re.fullmatch(r"%\w+", operand) and arch == "x86":
            # The call before this one, with only the arguments pushed between, must be the
            # check's, of the target in ecx.
            index = next(i for i, l in enumerate(lines) if l.strip().startswith("%x:" % address))
            before = [l for l in lines[max(0, index - 16):index] if re.search(r"\scall", l)]
            if operand == "%ecx" and before and re.search(r"call[l]?\s+\*0x%x\b" % check, before[-1]):
                continue
        if re.fullmatch(r"%\w+", operand) and arch == "x64":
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
            if dispatch and address == pe.get_qword_at_rva(dispatch - base) and instruction.startswith("jmp"):
                continue
        fail("%x: %s *%s is not checked by the guard" % (address, instruction, operand))
    if checked == 0:
        fail("no call of the guard at all")
    return len(transfers)


def check_no_pointer_in_writable_data(pe):
    writable = [s for s in pe.sections if s.Characteristics & IMAGE_SCN_MEM_WRITE]
    for block in getattr(pe, "DIRECTORY_ENTRY_BASERELOC", []):
        for entry in block.entries:
            if entry.type == 0:
                continue  # padding
            for section in writable:
                if section.VirtualAddress <= entry.rva < section.VirtualAddress + section.Misc_VirtualSize:
                    fail("a pointer in writable %s at RVA %#x" % (section.Name.rstrip(b"\0").decode(), entry.rva))


def check_program(pe, symbolizer, folder, image):
    if pe.OPTIONAL_HEADER.Subsystem != IMAGE_SUBSYSTEM_WINDOWS_CUI:
        fail("not a console program")
    if (pe.OPTIONAL_HEADER.MajorSubsystemVersion, pe.OPTIONAL_HEADER.MinorSubsystemVersion) != (6, 1):
        fail("subsystem version %d.%d, not 6.1" % (pe.OPTIONAL_HEADER.MajorSubsystemVersion,
                                                  pe.OPTIONAL_HEADER.MinorSubsystemVersion))
    manifest = None
    resources = pe.DIRECTORY_ENTRY_RESOURCE.entries if hasattr(pe, "DIRECTORY_ENTRY_RESOURCE") else []
    for kind in resources:
        if kind.id == RT_MANIFEST:
            leaf = kind.directory.entries[0].directory.entries[0].data.struct
            manifest = pe.get_data(leaf.OffsetToData, leaf.Size).decode("utf-8", "replace")
    if manifest is None:
        fail("no application manifest")
    else:
        if 'level="asInvoker"' not in manifest:
            fail("the manifest does not ask for asInvoker")
        if "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a" not in manifest or "35138b9a-5d96-4fbd-8e2d-a2440225f93a" not in manifest:
            fail("the manifest lacks the supported OS list")
    tls = getattr(pe, "DIRECTORY_ENTRY_TLS", None)
    if tls is not None:
        base = pe.OPTIONAL_HEADER.ImageBase
        size = 8 if pe.OPTIONAL_HEADER.Magic == 0x20B else 4
        at = tls.struct.AddressOfCallBacks - base
        callbacks = []
        while True:
            value = pe.get_qword_at_rva(at) if size == 8 else pe.get_dword_at_rva(at)
            if not value:
                break
            callbacks.append(value)
            at += size
        names = [symbolize(symbolizer, folder, image, c)[0] for c in callbacks]
        if len(callbacks) > 2 or any("pthread" in n for n in names):
            fail("TLS callbacks beyond the C runtime's two: %s" % ", ".join(names))


def main():
    global pefile
    import pefile
    parser = argparse.ArgumentParser()
    parser.add_argument("--arch", choices=["x86", "x64", "arm64"])
    parser.add_argument("--kind", choices=["dll", "exe"])
    parser.add_argument("image", nargs="?")
    if "--table" in sys.argv:
        sys.stdout.write(table())
        return 0
    args = parser.parse_args()
    objdump, symbolizer, pdbutil = "llvm-objdump-16", "llvm-symbolizer-16", "llvm-pdbutil-16"

    # The image and its PDB alone, in a folder of their own: nothing else to resolve from.
    folder = tempfile.mkdtemp()
    try:
        stem = os.path.splitext(os.path.basename(args.image))[0]
        image = os.path.join(folder, os.path.basename(args.image))
        shutil.copy(args.image, image)
        pdb_source = os.path.join(os.path.dirname(args.image), stem + ".pdb")
        if os.path.exists(pdb_source):
            shutil.copy(pdb_source, folder)
        pe = pefile.PE(image)
        check_headers(pe, args.arch, args.kind)
        check_sections(pe)
        config, flags = check_guard(pe)
        check_exceptions(pe, args.arch)
        key = check_symbols(pe, image, stem + ".pdb", pdbutil)
        base = pe.OPTIONAL_HEADER.ImageBase
        summary = "%s %s: GUARD_CF" % (os.path.basename(image), args.arch)
        if args.kind == "dll":
            check_library(pe, args.arch, os.path.getsize(image))
            directory = getattr(pe, "DIRECTORY_ENTRY_EXPORT", None)
            symbols = directory.symbols if directory is not None else []
            exports = {e.name.decode(): e.address for e in symbols if e.name}
            main_rva, main_name, main_file = exports.get("LaunchPDF"), "LaunchPDF", "launcher\\LaunchPDF.cpp"
            if config is not None:
                listed = set(guard_functions(pe, config, flags))
                if main_rva not in listed:
                    fail("LaunchPDF is not in the guard's function table")
                names = {symbolize(symbolizer, folder, image, base + rva)[0] for rva in listed}
                for entry in host_table_entries():
                    if not any(re.search(r"\b%s\b" % entry, n) for n in names):
                        fail("the host table's %s is not in the guard's function table" % entry)
                transfers = check_indirect_calls(pe, objdump, image, config, args.arch)
                summary += ", %d guarded functions, %d indirect transfers all checked" % (len(listed), transfers)
            check_no_pointer_in_writable_data(pe)
        else:
            main_rva = pe.OPTIONAL_HEADER.AddressOfEntryPoint
            main_name, main_file = None, None
            check_program(pe, symbolizer, folder, image)
        if main_rva is not None and key is not None:
            function, place = symbolize(symbolizer, folder, image, base + main_rva)
            if main_name is not None and main_name not in function:
                fail("the address of %s resolves to %r" % (main_name, function))
            m = re.match(r"(.*):(\d+):\d+$", place)
            if m is None or int(m.group(2)) == 0 or (main_file and not m.group(1).endswith(main_file)):
                if main_file is not None:
                    fail("%s resolves to no line of %s: %r" % (main_name, main_file, place))
            elif main_file is not None:
                summary += "; %s at %s resolves to %s" % (main_name, hex(base + main_rva), place)
        if key is not None:
            summary += "; symbol-store key %s" % key
        for message in failures:
            print("FAIL: %s: %s" % (os.path.basename(image), message))
        if failures:
            return 1
        print(summary)
        return 0
    finally:
        shutil.rmtree(folder)


if __name__ == "__main__":
    sys.exit(main())
