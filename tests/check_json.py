"""Checks d88info's JSON document against its schema and against its text
listing of the same image.

    python3 check_json.py SCHEMA JSON [TEXT]
    python3 check_json.py SCHEMA JSON --golden GOLDEN

The JSON must parse and be valid under the schema (doc/d88info.schema.json,
with Debian's python3-jsonschema); with a TEXT, every fact and finding in it
must stand in the
text: the file's line with its size and its disks, each disk with its name,
each track's line with its count of sectors, each finding's message where
the text puts it, the counts of findings by code, the count of absent
tracks. Every document's count of disks must be that of its list, and each
disk's counts of findings those of its records and tracks. Exits 1 with the
first difference.
"""
import json
import os
import re
import sys

import jsonschema


def fail(message):
    print("check_json: " + message, file=sys.stderr)
    sys.exit(1)


def text_name(name):
    """The name as the text escapes it: printable ASCII, other bytes \\xNN."""
    out = ""
    for byte in name.encode("latin-1"):
        char = chr(byte)
        out += char if 0x20 <= byte < 0x7F and char not in '"\\' else "\\x%02x" % byte
    return out


def covers(line, track):
    """Whether a text line is about the track: 'track N' or 'tracks A-B'."""
    match = re.match(r"  tracks? +(\d+)(?:-(\d+))?[: ]", line)
    if not match:
        return False
    first = int(match.group(1))
    last = int(match.group(2) or first)
    return first <= track <= last


def names_sector(line, number):
    """Whether a sector line is about sector `number`: 'sector N (' or
    'sectors A-B,C,D-E:'."""
    match = re.search(r" sectors? +([\d,-]+)[:( ]", line)
    if not match:
        return False
    for part in match.group(1).split(","):
        first, _, last = part.partition("-")
        if int(first) <= number <= int(last or first):
            return True
    return False


def tally(disk):
    """The codes of a disk's record and track findings with their counts, in
    the order they first appear: each track's records, then the track. A
    finding of the records counts once for each record that has it."""
    counts = []
    for track in disk["tracks"]:
        findings = [(f["code"], len(f["records"])) for f in track.get("recordFindings", [])]
        findings += [(f["code"], 1) for f in track.get("findings", [])]
        for code, times in findings:
            for pair in counts:
                if pair[0] == code:
                    pair[1] += times
                    break
            else:
                counts.append([code, times])
    return [tuple(pair) for pair in counts]


def file_line(document):
    """The text's first line, as the document's file-level facts give it."""
    size, count, more = document["size"], document["diskCount"], document["bytesNotListed"]
    line = "file: " + ("%d bytes, " % size if size >= 0 else "")
    if count == 0:
        return line + "no disk found"
    if more:
        return line + "%d disks listed; the file holds %d more byte%s after them" % (
            count, more, "" if more == 1 else "s")
    repeat = document["repeatFrom"]
    if repeat is not None:
        which = "disk %d" % repeat if repeat == count - 1 else "disks %d-%d" % (repeat, count - 1)
        return line + "%d disks; %s the header of disk %d again, as its size of 0 leads back to it" % (
            count, which, repeat - 1)
    return line + "%d disk%s" % (count, "" if count == 1 else "s")


def check_boot_record(disk, lines):
    """The X1's boot record: its line, with its name, flag, size and start,
    where the document has one, and none where it has none."""
    said = [line for line in lines if line.startswith("  boot record: ")]
    boot = disk.get("bootRecord")
    if boot is None:
        if said:
            fail("disk %d: no bootRecord, but the text has %r" % (disk["index"], said[0]))
        return
    head = '  boot record: "%s" Sys, flag 0x%02x%s, %d byte%s, ' % (
        boot["name"], boot["flag"], " bootable" if boot["bootable"] else "", boot["size"],
        "" if boot["size"] == 1 else "s")
    tail = r", start sector %d(, |$)" % boot["startSector"]
    if len(said) != 1 or not said[0].startswith(head) or not re.search(tail, said[0]):
        fail("disk %d: boot record %r, expected %r ... %r" % (disk["index"], said, head, tail))


def check_file_system(disk, lines):
    """The file system's block: its title, evidence and findings, and a
    line for each file with its size, and its findings."""
    said = [line for line in lines if line.startswith("  files: ")]
    system = disk.get("fileSystem")
    if system is None:
        if said or any(line.startswith("  file ") for line in lines):
            fail("disk %d: no fileSystem, but the text lists files" % disk["index"])
        return
    if not said or not said[0].startswith("  files: %s, " % system["title"]):
        fail("disk %d: files line %r, expected the title %r" % (disk["index"], said[:1],
                                                                 system["title"]))
    for evidence in system["evidence"]:
        if "  files: evidence: " + evidence["message"] not in said:
            fail("evidence %r not in the text" % evidence["message"])
    for finding in system["findings"]:
        if "  files: " + finding["message"] not in said:
            fail("file system finding %r not in the text" % finding["message"])
    for entry in system["files"]:
        start = "  file %s: %s" % (entry["path"], "deleted " if entry["deleted"] else "")
        size = r", %d bytes?( from its sectors)?(, |$)" % entry["size"]
        if not any(line.startswith(start) and re.search(size, line) for line in lines):
            fail("file %r of %d bytes not in the text" % (entry["path"], entry["size"]))
        for finding in entry["findings"]:
            if "  file %s: %s" % (entry["path"], finding["message"]) not in lines:
                fail("file %r: finding %r not in the text" % (entry["path"], finding["message"]))


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        schema = json.load(f)
    with open(sys.argv[2], encoding="utf-8") as f:
        document = json.load(f)
    try:
        jsonschema.Draft202012Validator(schema).validate(document)
    except jsonschema.ValidationError as error:
        fail("not valid under the schema: %s at %s" % (error.message, list(error.absolute_path)))
    # A read error ends the document where the read stood: valid, but not
    # the whole image.
    if "readError" in document:
        return
    listed = document["repeatFrom"] if document["repeatFrom"] is not None else document["diskCount"]
    if listed != len(document["disks"]):
        fail("diskCount %d, repeatFrom %r, %d disks listed" % (
            document["diskCount"], document["repeatFrom"], len(document["disks"])))
    with open(sys.argv[2], encoding="utf-8") as f:
        ordered = json.load(f, object_pairs_hook=list)
    for disk, pairs in zip(document["disks"], dict(ordered)["disks"]):
        if "tracks" in disk and list(dict(pairs)["findingCounts"]) != tally(disk):
            fail("disk %d: findingCounts %r, its records and tracks %r" % (
                disk["index"], dict(pairs)["findingCounts"], tally(disk)))
    if len(sys.argv) < 4:
        return
    if sys.argv[3] == "--golden":
        # Every key, in its order, and every value; the file is the path's
        # placeholder there.
        with open(sys.argv[4], encoding="utf-8") as f:
            golden = json.load(f, object_pairs_hook=list)
        with open(sys.argv[2], encoding="utf-8") as f:
            got = json.load(f, object_pairs_hook=list)
        got = [("file", "IMAGE") if key == "file" else (key, value) for key, value in got]
        # WEXELCUT_UPDATE_GOLDEN=1 writes the document as the new golden one,
        # for a change that means to alter it; review its diff.
        if got != golden and os.environ.get("WEXELCUT_UPDATE_GOLDEN") == "1":
            with open(sys.argv[2], encoding="utf-8") as f:
                document = json.load(f)
            document["file"] = "IMAGE"
            with open(sys.argv[4], "w", encoding="utf-8") as f:
                f.write(json.dumps(document, indent=1) + "\n")
            return
        if got != golden:
            fail("the document differs from %s:\n%s" % (sys.argv[4], json.dumps(
                json.loads(json.dumps(dict(got))), indent=1)[:4000]))
        return
    # ASCII but for the names of files, which are UTF-8.
    with open(sys.argv[3], encoding="utf-8") as f:
        text = f.read().replace("\r\n", "\n")
    head, _, text = text.partition("\n")
    if head != file_line(document):
        fail("file line %r, expected %r" % (head, file_line(document)))
    blocks = text.split("\n\n")
    disks = document["disks"]
    if not isinstance(document["size"], int):
        fail("the file's size is not a number")
    if len(disks) != len(blocks) and not (not disks and text == ""):
        fail("%d disks in the JSON, %d in the text" % (len(disks), len(blocks)))
    for disk, block in zip(disks, blocks):
        lines = block.splitlines()
        head = 'disk %d: name "%s", media 0x%02x (%s)' % (
            disk["index"], text_name(disk["name"]), disk["media"], disk["mediaName"])
        if not lines[0].startswith(head):
            fail("disk line %r, expected %r" % (lines[0], head))
        for finding in disk["findings"]:
            if "  disk: " + finding["message"] not in lines:
                fail("disk finding %r not in the text" % finding["message"])
        counted = [line for line in lines if line.startswith("  findings by code: ")]
        said = ", ".join("%s %d" % pair for pair in tally(disk))
        if counted != (["  findings by code: " + said] if said else []):
            fail("disk %d: counts %r in the text, expected %r" % (disk["index"], counted, said))
        if "  absent tracks: %d" % disk["absentTracks"] not in lines:
            fail("absent tracks %d not in the text" % disk["absentTracks"])
        check_boot_record(disk, lines)
        check_file_system(disk, lines)
        if len(disk["tracks"]) != 164:
            fail("%d track entries, not 164" % len(disk["tracks"]))
        for track in disk["tracks"]:
            index, state = track["index"], track["state"]
            about = [line for line in lines if covers(line, index)]
            if state in ("absent", "notATrack"):
                if about:
                    fail("track %d is %s but the text has %r" % (index, state, about[0]))
                continue
            if not about:
                fail("track %d (%s) is not in the text" % (index, state))
            if state not in ("present", "unformatted"):
                continue
            records = track["records"]
            sectors = track["sectors"]
            shared = sum(run["count"] for run in track["shared"])
            if sectors != len(records) + shared:
                fail("track %d: %d sectors, %d listed and %d shared"
                     % (index, sectors, len(records), shared))
            if sectors:
                count = "%d sector%s" % (sectors, "" if sectors == 1 else "s")
                if count not in about[0]:
                    fail("track %d: %r has no %r" % (index, about[0], count))
                said = "%d listed before" % shared if records else "all listed before"
                if shared and said not in about[0]:
                    fail("track %d: %r has no %r" % (index, about[0], said))
            # Each run of records another walk lists is one line, naming its
            # places in this walk.
            for run in track["shared"]:
                first, last = run["first"] + 1, run["first"] + run["count"]
                places = "sector %2d" % first if first == last else "sectors %d-%d" % (first, last)
                line = "  track %3d %s: %s" % (index, places, run["message"])
                if line not in about:
                    fail("track %d: %r not in the text" % (index, line))
            for finding in track["findings"]:
                if finding["message"] not in about[0]:
                    fail("track %d: finding %r not in %r" % (index, finding["message"], about[0]))
            for number, record in enumerate(records, 1):
                for key in ("c", "h", "r", "n", "sectors", "length", "held", "dataOffset"):
                    if not isinstance(record[key], int):
                        fail("track %d sector %d: %s is not a number" % (index, number, key))
            # Each of the records' findings is one line of the text, which
            # names every record that has it.
            for finding in track["recordFindings"]:
                said = [line for line in about if line.endswith(": " + finding["message"])]
                if len(said) != 1:
                    fail("track %d: %r in %d lines of the text"
                         % (index, finding["message"], len(said)))
                for listed in finding["records"]:
                    place = records[listed]["place"]
                    if not names_sector(said[0], place + 1):
                        fail("track %d sector %d: %r not in the text"
                             % (index, place + 1, finding["message"]))


if __name__ == "__main__":
    main()
