# Sourced by the k2vhost tests that check what a run leaves behind.

# The Linux pids of the processes whose command line matches, the Windows
# programs a test started (Wine shows a program's command line as its own),
# each named by a folder of the test's.
pids_of() { pgrep -f "$1" | tr '\n' ' '; }

# A process that ended may stay a zombie until its parent reaps it; it runs
# nothing and holds nothing.
running() { [ -n "$(ps -o stat= -p "$1" 2>/dev/null | grep -v '^Z')" ]; }

wait_for_line() {  # FILE PATTERN: until FILE has a matching line, at most a minute
  for _ in $(seq 600); do
    grep -qE "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}
