#!/usr/bin/env python3
"""The binary gate refuses a DLL that breaks one of its rules: copies of a DLL that passes
it, each with one fault planted (and its checksum made right again, so that the fault is
the only one), each of which the gate must fail by the rule the fault breaks.

    check-gate-refuses.py ARCH DLL

The faults are what a change of the sources could bring back unseen: the load
configuration's Size cut short of the guard's tables (a loader then reads no field past it),
its directory's size cut so, the cookie pointed into read-only data, NX_COMPAT dropped, the
export at another ordinal.
"""
import os
import shutil
import subprocess
import sys
import tempfile

import pefile

HERE = os.path.dirname(os.path.abspath(__file__))
IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG = 10
IMAGE_DLLCHARACTERISTICS_NX_COMPAT = 0x100
# Where the structure would end if it stopped right behind GuardFlags: what the loader then
# reads, the guard's address-taken import and long-jump tables left out.
THROUGH_GUARD_FLAGS = {4: 0x5C, 8: 0x94}


def cut_size(pe, width):
    pe.DIRECTORY_ENTRY_LOAD_CONFIG.struct.Size = THROUGH_GUARD_FLAGS[width]


def cut_directory(pe, width):
    pe.OPTIONAL_HEADER.DATA_DIRECTORY[IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG].Size = THROUGH_GUARD_FLAGS[width]


def cookie_in_read_only(pe, width):
    rdata = next(s for s in pe.sections if s.Name.rstrip(b"\0") == b".rdata")
    pe.DIRECTORY_ENTRY_LOAD_CONFIG.struct.SecurityCookie = pe.OPTIONAL_HEADER.ImageBase + rdata.VirtualAddress


def no_nx(pe, width):
    pe.OPTIONAL_HEADER.DllCharacteristics &= ~IMAGE_DLLCHARACTERISTICS_NX_COMPAT


def ordinal_two(pe, width):
    pe.DIRECTORY_ENTRY_EXPORT.struct.Base = 2


# Each fault, the rule that must refuse it, and a word of the reason the gate must give.
FAULTS = [
    ("the load configuration's Size cut to end at GuardFlags", cut_size, "control-flow-guard", "a loader reads"),
    ("the load configuration's directory cut to end at GuardFlags", cut_directory, "control-flow-guard",
     "a loader reads"),
    ("SecurityCookie pointed into .rdata", cookie_in_read_only, "security-cookie", "read-only"),
    ("NX_COMPAT dropped", no_nx, "dep", "NX_COMPAT"),
    ("the export at ordinal 2", ordinal_two, "machine-and-exports", "ordinal"),
]


def main():
    arch, dll = sys.argv[1], sys.argv[2]
    pdb = os.path.splitext(dll)[0] + ".pdb"
    failed = False
    work = tempfile.mkdtemp()
    try:
        for what, plant, rule, reason in FAULTS:
            folder = os.path.join(work, plant.__name__)
            os.mkdir(folder)
            planted = os.path.join(folder, os.path.basename(dll))
            pe = pefile.PE(dll)
            plant(pe, 8 if pe.OPTIONAL_HEADER.Magic == 0x20B else 4)
            pe.OPTIONAL_HEADER.CheckSum = 0
            pe.write(planted)
            pe.close()
            pe = pefile.PE(planted)
            pe.OPTIONAL_HEADER.CheckSum = pe.generate_checksum()
            pe.write(planted + ".sum")
            pe.close()
            os.replace(planted + ".sum", planted)
            shutil.copy(pdb, folder)
            result = subprocess.run([sys.executable, os.path.join(HERE, "binary-gate.py"), "--arch", arch,
                                     "--kind", "dll", planted], capture_output=True, text=True)
            lines = [line for line in result.stdout.splitlines() if line.startswith("FAIL: ")]
            named = [line for line in lines if (": %s: " % rule) in line and reason in line]
            if result.returncode == 0 or not named:
                failed = True
                print("FAIL: %s: the gate did not refuse it by %s:\n%s" % (what, rule, result.stdout + result.stderr))
            else:
                print("refused (%s): %s" % (what, named[0][len("FAIL: "):]))
    finally:
        shutil.rmtree(work)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
