#!/usr/bin/env python3
"""Writes the synthetic gauge of the example catchment, observed_discharge.txt:
the outlet discharge of a Korvo run of the whole example with slightly
different soil parameters, plus a gauging scatter of about 10 %.

    python3 make_observed.py [KORVO]

KORVO is the korvo program (default: build/korvo of this repository). Run it
after generate.py, which writes the station data the run reads. The run takes
place in a temporary copy of this folder; only observed_discharge.txt here is
rewritten. The scatter comes from the fixed-seed generator of generate.py, so
the same Korvo build gives the same file byte for byte.
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no cache folder in the example
import generate  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
OUTLET_COLUMN = 4  # subbasin 4 with everything routed to the outlet

# The "true" catchment differs from the example's parameter set: a slower
# recession of the saturated zone (m) and slower direct runoff (k_ELS_QD),
# one column per subbasin as in "[soil_model]".
SOIL_CHANGES = [
    ("0.025 0.03 0.03 0.035     m:", "0.03 0.035 0.035 0.04     m:"),
    ("12 18 18 24               k_ELS_QD:", "15 21 21 28               k_ELS_QD:"),
]


def run_korvo(korvo, folder):
    """Runs the example with the changed soil parameters in folder and returns
    the routed outlet discharge of every day [m3/s]."""
    for name in os.listdir(HERE):
        if name.endswith((".ctl", ".asc", ".txt")):
            shutil.copy(os.path.join(HERE, name), folder)
    os.mkdir(os.path.join(folder, "output"))
    path = os.path.join(folder, "catchment.ctl")
    with open(path) as f:
        control = f.read()
    for old, new in SOIL_CHANGES:
        if control.count(old) != 1:
            sys.exit("make_observed.py: line not found once in catchment.ctl: " + old)
        control = control.replace(old, new)
    with open(path, "w", newline="\n") as f:
        f.write(control)
    run = subprocess.run([korvo, "catchment.ctl"], cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if run.returncode != 0:
        sys.exit("make_observed.py: korvo ended with %d:\n%s" % (run.returncode, run.stdout.decode(errors="replace")))
    values = []
    with open(os.path.join(folder, "output", "routed_discharge.txt")) as f:
        lines = f.read().split("\n")[3:]
    for line in lines:
        if line.startswith("---"):
            break
        if line.strip():
            values.append(float(line.split()[3 + OUTLET_COLUMN]))
    return values


def main():
    korvo = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "..", "build", "korvo")
    korvo = os.path.abspath(korvo)
    with tempfile.TemporaryDirectory() as folder:
        discharge = run_korvo(korvo, folder)
    if len(discharge) != len(generate.dates()):
        sys.exit("make_observed.py: %d days of routed discharge, expected %d" % (len(discharge), len(generate.dates())))
    rng = generate.Lcg(106)
    generate.write_observed_file([q * generate.exp_(0.1 * rng.normal()) for q in discharge])


if __name__ == "__main__":
    main()
