"""Prints the files that d88info's JSON document lists for a disk and that
d88get writes (neither deleted, a directory nor a volume label), one line
each: the size, whether it is complete (1 or 0), and the host path.

    python3 listed_files.py DOCUMENT DISK
"""
import json
import sys

sys.stdout.reconfigure(encoding="utf-8", errors="surrogateescape")
with open(sys.argv[1], encoding="utf-8", errors="surrogateescape") as document:
    disk = json.load(document)["disks"][int(sys.argv[2])]
files = disk["fileSystem"]["files"] if disk.get("fileSystem") else []
for entry in files:
    if entry["deleted"] or entry["directory"] or "volumeLabel" in entry["flags"]:
        continue
    print("%d\t%d\t%s" % (entry["size"], 1 if entry["complete"] else 0, entry["path"]))
