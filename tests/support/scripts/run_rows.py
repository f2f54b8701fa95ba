"""The rows a k2vhost run or report writes beside its picture (rows.json),
read for the tests as the data they are, never from the printed table.

  run_rows.py FILE count                  the number of rows
  run_rows.py FILE failed                 the number of rows that did not pass
  run_rows.py FILE codes                  the mode codes seen, one word each, in order
  run_rows.py FILE timed-codes            the rows of a mode code with a delay, a hold and the band back
  run_rows.py FILE expect EXPORT N CHECK...
      the Nth row of EXPORT (from 1) meets every CHECK: FIELD=VALUE for a field
      that is VALUE, FIELD~TEXT for one that holds TEXT; each one it does not
      meet is printed as FAILED and the exit status is 1
"""
import json
import sys

FORMAT, VERSION = "k2vhost rows", 1
MODE_CODES = ("StartCode", "InterlaceCode", "StopCode")


def load(path):
    """The rows of the file, each a dict of the run's columns."""
    with open(path, encoding="utf-8") as file:
        rows = json.load(file)
    if rows.get("format") != FORMAT or rows.get("version") != VERSION:
        sys.exit(f"FAILED: {path} is not a {FORMAT} file of version {VERSION}")
    return rows["rows"]


def text(value):
    """A field as the checks name it: true and false in lower case, null as -."""
    if value is None:
        return "-"
    if isinstance(value, bool):
        return "true" if value else "false"
    return str(value)


def row_of(rows, export, occurrence):
    matching = [row for row in rows if row["export"] == export]
    return matching[occurrence - 1] if 0 < occurrence <= len(matching) else None


def expect(rows, export, occurrence, checks):
    row = row_of(rows, export, occurrence)
    if row is None:
        print(f"FAILED: no row {occurrence} of {export}")
        return 1
    failed = 0
    for check in checks:
        contains = "~" in check and ("=" not in check or check.index("~") < check.index("="))
        field, wanted = check.split("~" if contains else "=", 1)
        value = text(row.get(field))
        if field not in row or (wanted not in value if contains else value != wanted):
            print(f"FAILED: row {occurrence} of {export}: {field} is '{value}', not {'holding ' if contains else ''}"
                  f"'{wanted}': {json.dumps(row)}")
            failed = 1
    return failed


def main(argv):
    rows = load(argv[1])
    what = argv[2]
    if what == "count":
        print(len(rows))
    elif what == "failed":
        print(sum(1 for row in rows if not row["passed"]))
    elif what == "codes":
        print(" ".join(row["code_seen"] for row in rows if row["code_seen"] in MODE_CODES))
    elif what == "timed-codes":
        print(sum(1 for row in rows if row["code_seen"] in MODE_CODES and row["after_ms"] is not None and
                  row["hold_ms"] is not None and row["restored"]))
    elif what == "expect":
        return expect(rows, argv[3], int(argv[4]), argv[5:])
    else:
        sys.exit(f"run_rows.py: no such query '{what}'")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
