#!/usr/bin/env bash
# What an unfriendly local account can do to a settings file that other accounts share, tried
# with real processes of accounts this script makes and removes again: squat the lock file's
# place, keep the directory lock, let a group member's write take the file over, lay a link
# for root in a sticky directory, plant the names a write uses, swap a directory for a link
# while root acts in it, read the copies a write makes, plant a copy to be put back, lease the
# lock file, blow the file up, hand new files a default access list, flip a lock file under
# the opens of others, lay a hard link in a sticky directory, plant every lock place, forge a
# line of the kernel's socket list; and writes where /proc is missing. Each attack must end
# with every user still serialised, nothing lost or cut, and the file and the link's target
# unharmed.
# Usage: other-accounts.sh SAFEINI [SECONDS-PER-RUN]
set -uo pipefail

seconds=${2:-3}

if [[ $(id -u) != 0 ]]; then
  echo "SKIP: needs root to make accounts and act as them"
  exit 77
fi
for tool in useradd userdel groupadd groupdel setpriv flock mkfifo cksum python3 setfacl getfacl; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done

group=sec_ops
mallory=sec_mallory  # the unfriendly account, a member of the group like bob
bob=sec_bob
eve=sec_eve  # an unfriendly account outside the group
lockdir=/run/lock
work=
run=
hardlinks=  # the kernel's setting for hard links, while this script has changed it

remove_accounts() {
  for account in "$mallory" "$bob" "$eve"; do
    userdel "$account" 2>/dev/null
    groupdel "$account" 2>/dev/null
  done
  groupdel "$group" 2>/dev/null
}

remove_lock_files() {  # remove_lock_files FILE: its lock files, and whatever was planted among them
  find "$lockdir" -maxdepth 1 -name "namedlock.$("$safeini" lock-name "$1")*" -exec rm -rf {} +
}

cleanup() {
  local job
  for job in $(jobs -p); do kill -9 -- "$job" 2>/dev/null; done
  wait 2>/dev/null
  [[ -n $hardlinks ]] && sysctl -qw fs.protected_hardlinks="$hardlinks"
  if [[ -n $work ]]; then
    local file
    for file in "$work"/shared/* "$work"/sticky/* "$work"/noproc/* "$work"/*/cnf.ini \
      "$work"/home/sub/cnf.ini; do
      remove_lock_files "$file"
    done
    rm -rf "$work"
  fi
  [[ -n $run ]] && rm -rf "$run"
  remove_accounts
}
trap cleanup EXIT

failures=0 section_failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
section() {
  section_failures=$failures
  echo "$*"
}
pass() { ((failures == section_failures)) && echo "ok: $*"; }

# The accounts have fixed names, so two runs on one machine (two checkouts) take turns; the
# lock lies in root's own /run, where no other account can plant it.
exec 9>/run/safeini-other-accounts.lock
flock 9
remove_accounts  # left over from a run that could not clean up
groupadd "$group" || exit 1
for account in "$mallory" "$bob"; do
  useradd --no-create-home --user-group --groups "$group" --shell /usr/sbin/nologin "$account" ||
    exit 1
done
useradd --no-create-home --user-group --shell /usr/sbin/nologin "$eve" || exit 1

# The programs the accounts run, where they can reach them: the checkout may lie in a directory
# only its owner may enter, such as root's home.
run=$(mktemp -d /tmp/safeini-run.XXXXXX)
chmod 0755 "$run"
install -D -m 0755 "$1" "$run/bin/safeini" || exit 1
# The build's own shared library goes with it, where the program looks for it (beside its own
# folder); the accounts' processes keep this environment.
for library in $(ldd "$1" | awk '$3 ~ /libsafeini/ { print $3 }'); do
  install -D -m 0644 "$library" "$run/lib/$(basename "$library")" || exit 1
done
export LD_LIBRARY_PATH=$run/lib
install -m 0755 "$(dirname "${BASH_SOURCE[0]}")/attacker.py" "$run/attacker.py" || exit 1
safeini=$run/bin/safeini
attacker=$run/attacker.py

work=$(mktemp -d /tmp/other-accounts.XXXXXX)
chmod 0755 "$work"
mkdir "$work/values"
install -d -m 1777 "$work/results"
# A directory the group shares, and a sticky one every account may write, like /tmp.
install -d -m 2775 -o root -g "$group" "$work/shared"
install -d -m 1777 "$work/sticky"

as() {  # as ACCOUNT COMMAND...: runs the command as that account, with its groups
  local account=$1
  shift
  if [[ $account == root ]]; then
    "$@"
  else
    setpriv --reuid="$account" --regid="$account" --init-groups -- "$@"
  fi
}

started() {  # started ACCOUNT COMMAND...: the same in the background; $! is the command itself
  local account=$1
  shift
  if [[ $account == root ]]; then
    "$@" &
  else
    setpriv --reuid="$account" --regid="$account" --init-groups -- "$@" &
  fi
}

lock_file_of() {  # the lock file a settings file's users take, as the README describes it
  echo "$lockdir/namedlock.$("$safeini" lock-name "$1")"
}

# Values of three chunks each, one letter per writer; a read must give one of them whole.
letters=(A B C D)
for letter in "${letters[@]}" O; do
  head -c 150000 /dev/zero | tr '\0' "$letter" >"$work/values/$letter"
done
chmod -R a+rX "$work/values"
whole_sums=$(for letter in "${letters[@]}" O; do
  (cat "$work/values/$letter"; echo) | cksum
done)

writer() {  # writer FILE LETTER END: writes its value and a count of its own until END
  local file=$1 letter=$2 end=$3 count=0
  while ((EPOCHSECONDS < end)); do
    "$safeini" set "$file" S big - <"$work/values/$letter" 2>/dev/null || continue
    "$safeini" set-int "$file" S "count$letter" $((count + 1)) 2>/dev/null && count=$((count + 1))
  done
  echo "$count" >"$work/results/count$letter"
}

reader() {  # reader FILE ID END: reads the value until END, counting reads and cut ones
  local file=$1 id=$2 end=$3 reads=0 torn=0 sum
  while ((EPOCHSECONDS < end)); do
    sum=$("$safeini" get "$file" S big | cksum)
    reads=$((reads + 1))
    grep -qxF "$sum" <<<"$whole_sums" || torn=$((torn + 1))
  done
  echo "$reads $torn" >"$work/results/read$id"
}

# Four writers and four readers of one file, half of them root and half bob, for `seconds`.
# Reports the reads, the cut reads and the lost counts.
contend() {
  local label=$1 file=$2 end=$((EPOCHSECONDS + seconds)) i pids=()
  rm -f "$work/results/"*
  for i in 0 1 2 3; do
    local account=root
    ((i % 2)) && account=$bob
    started "$account" bash -c "$(declare -f writer); safeini=$safeini work=$work; \
      writer $file ${letters[i]} $end"
    pids+=($!)
    started "$([[ $account == root ]] && echo "$bob" || echo root)" bash -c "$(declare -f reader); \
      safeini=$safeini work=$work whole_sums='$whole_sums'; reader $file $i $end"
    pids+=($!)
  done
  wait "${pids[@]}"
  local reads=0 torn=0 lost=0 writes=0 r t letter stored count
  for i in 0 1 2 3; do
    r=0 t=0
    read -r r t <"$work/results/read$i"
    reads=$((reads + r))
    torn=$((torn + t))
  done
  for letter in "${letters[@]}"; do
    count=$(cat "$work/results/count$letter") || count=0
    stored=$("$safeini" get-int "$file" S "count$letter" 0)
    writes=$((writes + count))
    ((stored == count)) || lost=$((lost + 1))
  done
  echo "   $label: $reads reads, $torn cut; $writes counted writes, $lost counts lost"
  ((reads > 0 && writes > 0)) || fail "$label: the run did no work"
  ((torn == 0)) || fail "$label: $torn of $reads reads were cut"
  ((lost == 0)) || fail "$label: $lost writers lost updates"
}

new_shared_file() {  # a settings file in the shared directory that bob and root may write
  local file=$work/shared/$1
  "$safeini" set "$file" S big - <"$work/values/O" || return 1
  chown "$bob:$group" "$file"
  chmod 0664 "$file"
  echo "$file"
}

section "1. a squatter in the lock file's place"
victim=$work/victim
echo "only root reads this" >"$victim"
chmod 0600 "$victim"
plant() {  # plant KIND PATH: puts, as mallory, something other than a lock file at PATH
  case $1 in
    symlink) as "$mallory" ln -s "$victim" "$2" ;;
    fifo) as "$mallory" mkfifo -m 0666 "$2" ;;
    directory) as "$mallory" mkdir -m 0777 "$2" ;;
    mode-000) as "$mallory" bash -c "touch '$2' && chmod 000 '$2'" ;;
    two-places) plant fifo "$2" && plant symlink "$2~1" ;;
  esac
}
for kind in symlink fifo directory mode-000 two-places; do
  # Planted before anybody has used the file.
  lock=$(lock_file_of "$work/shared/squat-$kind.ini")
  plant "$kind" "$lock" || { fail "$kind: could not plant"; continue; }
  file=$(new_shared_file "squat-$kind.ini") || { fail "$kind: no file"; continue; }
  contend "$kind" "$file"
  [[ $(cat "$victim") == "only root reads this" ]] || fail "$kind: the link's target changed"
  [[ $(stat -c %U "$lock") == "$mallory" ]] || fail "$kind: the planted entry was replaced"
done

echo "   the account that made the lock file removes it and changes its bits meanwhile"
lock=$(lock_file_of "$work/shared/owner-toggles.ini")
as "$mallory" "$safeini" get "$work/shared/owner-toggles.ini" S big >/dev/null  # her lock file
file=$(new_shared_file "owner-toggles.ini")
[[ $(stat -c %U "$lock") == "$mallory" ]] || fail "mallory did not make the lock file"
started "$mallory" bash -c "exec 2>/dev/null; while :; do chmod 000 '$lock'; sleep 0.05; chmod 444 '$lock'; \
  sleep 0.05; rm -f '$lock'; sleep 0.05; done"
toggler=$!
contend "owner-toggles" "$file"
kill "$toggler"
wait "$toggler" 2>/dev/null

section "2. another account keeps the directory lock"
file=$(new_shared_file "directory-lock.ini")
# Writers wait in turn for as long as the writes of the largest files ahead of them may take,
# 30 seconds, and then give up: never longer, and never going on without the lock.
started "$mallory" flock --no-fork "$work/shared" sleep 45
holder=$!
sleep 0.3
start=$(date +%s%N)
message=$(as "$bob" "$safeini" set-int "$file" S kept 1 2>&1)
status=$?
elapsed_ms=$((($(date +%s%N) - start) / 1000000))
echo "   set-int while the lock is kept: status $status after $elapsed_ms ms: $message"
((status == 1)) || fail "a write went on without the directory lock"
[[ $message == *"Resource temporarily unavailable -> Unable to write to $file" ]] ||
  fail "unclear message: $message"
((elapsed_ms >= 29000 && elapsed_ms < 36000)) || fail "the write took $elapsed_ms ms to give up"
[[ $("$safeini" get "$file" S kept none) == none ]] || fail "the refused write changed the file"
kill "$holder"
wait "$holder" 2>/dev/null
started "$mallory" bash -c "while :; do flock --no-fork '$work/shared' sleep 0.4; sleep 0.3; done"
holder=$!
contend "directory lock kept now and then" "$file"
kill "$holder"
wait "$holder" 2>/dev/null

section "3. a group member writes another member's file"
file=$work/shared/group.ini
for i in $(seq 1 20000); do echo "filler$i=some text that the file keeps"; done |
  sed '1i [Filler]' >"$file"
chown "$mallory:$group" "$file"
chmod 0664 "$file"
ln "$file" "$work/shared/group-link.ini"
attributes() { stat -c '%U:%G %a %h %i' "$file"; }
before=$(attributes)
filler_sum=$("$safeini" values "$file" Filler | cksum)
as "$bob" "$safeini" set-int "$file" S k 5 || fail "bob's write failed"
[[ $(attributes) == "$before" ]] || fail "owner, group, mode or links changed: $(attributes)"
[[ $("$safeini" get-int "$work/shared/group-link.ini" S k 0) == 5 ]] ||
  fail "the other name does not show the write"
as "$mallory" "$safeini" set-int "$file" S k 6 || fail "mallory was refused her own file"
pass "owner, group, mode and hard link kept: $(attributes)"
cut=0 rounds=30
for round in $(seq 1 "$rounds"); do
  old=$("$safeini" get "$file" S v none)
  started "$bob" "$safeini" set "$file" S v "round$round"
  writer_pid=$!
  sleep "0.0$((RANDOM % 100))"
  kill -9 "$writer_pid" 2>/dev/null
  wait "$writer_pid" 2>/dev/null
  now=$(as "$mallory" "$safeini" get "$file" S v none)
  [[ $now == "$old" || $now == "round$round" ]] || cut=$((cut + 1))
  [[ $(attributes) == "$before" ]] || fail "round $round: attributes changed: $(attributes)"
done
[[ $("$safeini" values "$file" Filler | cksum) == "$filler_sum" ]] || fail "other keys changed"
leftovers=$(find "$work/shared" -name '.group.ini.*' | wc -l)
echo "   $rounds writes killed at random instants: $cut cut values, $leftovers files left beside"
((cut == 0)) || fail "$cut killed writes left a cut value"
((leftovers == 0)) || fail "$leftovers helper files left after the readers came"

section "4. mallory's link in a sticky directory, written through by root"
secret=$work/secret
printf '[Secret]\nkey=root only\n' >"$secret"
chmod 0600 "$secret"
secret_sum=$(cksum <"$secret")
as "$mallory" ln -s "$secret" "$work/sticky/evil.ini"
message=$("$safeini" set "$work/sticky/evil.ini" S k v 2>&1)
status=$?
((status == 1)) || fail "root's write followed mallory's link"
[[ $(cksum <"$secret") == "$secret_sum" ]] || fail "the link's target was written"
[[ -L $work/sticky/evil.ini ]] || fail "the link was replaced"
ln -s "$work/shared/mine.ini" "$work/sticky/root-link.ini"
"$safeini" set "$work/sticky/root-link.ini" S k v && [[ -f $work/shared/mine.ini ]] ||
  fail "root's own link was not followed"
pass "refused with: $message; root's own link followed"

section "5. names planted beside bob's files in a sticky directory"
bobs=$work/sticky/bob.ini
as "$bob" "$safeini" set-int "$bobs" S k 0 || fail "bob cannot write his file"
theirs=$work/sticky/shared.ini  # mallory's, which bob may write in place
as "$mallory" bash -c "umask 0; '$safeini' set-int '$theirs' S k 0"
as "$mallory" bash -c "ln -s '$victim' '$work/sticky/.bob.ini.tmp'; \
  mkfifo '$work/sticky/.bob.ini.tmp.1'; touch '$work/sticky/.bob.ini.$$.tmp'; \
  mkfifo '$work/sticky/.shared.ini.undo'; ln -s '$victim' '$work/sticky/.shared.ini.undo~1'"
for round in 1 2 3; do
  start=$(date +%s%N)
  as "$bob" "$safeini" set-int "$bobs" S k "$round" || fail "bob's write was blocked"
  as "$bob" "$safeini" set-int "$theirs" S k "$round" || fail "bob's write in place was blocked"
  elapsed_ms=$((($(date +%s%N) - start) / 1000000))
done
[[ $("$safeini" get-int "$bobs" S k 0) == 3 && $("$safeini" get-int "$theirs" S k 0) == 3 ]] ||
  fail "the writes did not arrive"
[[ $(stat -c %U "$theirs") == "$mallory" ]] || fail "mallory's file changed hands"
pass "planted names block nothing (last pair of writes $elapsed_ms ms)"

settings_text() {  # the switch's file with the value $1
  printf '[ABD]\r\nRecompute=%s\r\n' "$1"
}

# A copy of a file's old content as a killed writer in place leaves it beside the file, with
# the header that ties it to the file, holding TEXT.
plant_copy() {  # plant_copy ACCOUNT FILE TEXT-FILE
  local account=$1 file=$2 text=$3
  as "$account" bash -c "printf 'safeini-undo %s %s %s\n' $(stat -c '%d %i' "$file") \
    $(stat -c %s "$text") >'$(dirname "$file")/.$(basename "$file").undo' && \
    cat '$text' >>'$(dirname "$file")/.$(basename "$file").undo'"
}

section "6. mallory swaps her directory for a link to a root-only one while root acts in it"
install -d -m 0700 "$work/rootonly"
settings_text 1 >"$work/rootonly/cnf.ini"
chmod 0600 "$work/rootonly/cnf.ini"
rootonly_sum=$(cksum <"$work/rootonly/cnf.ini")
home=$work/home
install -d -m 0755 -o "$mallory" -g "$mallory" "$home"
{ settings_text 0; printf '[Mallory]\r\n'; head -c 2000000 /dev/zero | tr '\0' m; printf '\r\n'; } \
  >"$work/values/mallory-copy"
chmod a+r "$work/values/mallory-copy"
swap="setpriv --reuid=$mallory --regid=$mallory --init-groups -- \
  bash -c 'mv $home/sub $home/old && ln -s $work/rootonly $home/sub'"
fresh_home() {  # mallory's file in home/sub, as she left it
  rm -rf "$home/sub" "$home/old"
  as "$mallory" mkdir "$home/sub"
  as "$mallory" bash -c "$(declare -f settings_text); settings_text 1 >'$home/sub/cnf.ini'"
}
rounds=5
for operation in put-back write; do
  landed=0 swaps=0
  for round in $(seq 1 "$rounds"); do
    fresh_home
    if [[ $operation == put-back ]]; then
      # Her copy of a cut-off write, put back by root's read; the race starts when it opens it.
      plant_copy "$mallory" "$home/sub/cnf.ini" "$work/values/mallory-copy"
      watched=$home/sub/.cnf.ini.undo
      command=("$safeini" get-int "$home/sub/cnf.ini" ABD Recompute 1)
    else
      # Root's write of her file; the race starts when root opens the directory to lock it.
      watched=$home/sub
      command=("$safeini" set-int "$home/sub/cnf.ini" ABD Recompute 0)
    fi
    "$attacker" stop-on-open "$watched" "$swap" -- "${command[@]}" >/dev/null 2>"$work/race" ||
      true
    grep -qx swapped "$work/race" && swaps=$((swaps + 1))
    if [[ $(cksum <"$work/rootonly/cnf.ini") != "$rootonly_sum" ||
      $(stat -c %U "$work/rootonly/cnf.ini") != root ]]; then
      landed=$((landed + 1))
      settings_text 1 >"$work/rootonly/cnf.ini"
      chown root:root "$work/rootonly/cnf.ini"
      chmod 0600 "$work/rootonly/cnf.ini"
    fi
  done
  echo "   $operation: swapped in $swaps of $rounds runs; root-only file changed in $landed"
  ((swaps == rounds)) || fail "$operation: the swap was not timed in every run"
  ((landed == 0)) || fail "$operation: $landed of $rounds runs changed the root-only file"
done
rm -rf "$home/sub" "$home/old"

# ACCOUNT opens every file that appears beside FILE while bob writes FILE 40 times (in place,
# since it is root's); none may be readable to an account that may not read FILE.
copies_stay_closed_to() {  # copies_stay_closed_to ACCOUNT FILE
  started "$1" "$attacker" read-new-files "$(dirname "$2")" >"$work/results/$1"
  local watcher=$! opened seen
  sleep 0.5
  for round in $(seq 1 40); do
    as "$bob" "$safeini" set-int "$2" S k "$round" || fail "bob's write $round failed"
  done
  sleep 0.2
  kill "$watcher"
  wait "$watcher"
  read -r opened _ seen <"$work/results/$1"
  echo "   $1 read $opened of the $seen files that appeared beside the file"
  ((seen > 0)) || fail "$1 saw no copies appear"
  ((opened == 0)) || fail "$1 read $opened copies of a file she may not read"
}

section "7. eve, outside the group, opens the copies of a group member's writes in place"
file=$work/shared/private.ini
{ settings_text 1; printf '[Private]\r\nsecret=only the group reads this\r\n'; } >"$file"
chown root:"$group" "$file"
chmod 0660 "$file"
copies_stay_closed_to "$eve" "$file"

section "8. eve plants a copy in a setgid directory, which gives it the file's group"
install -d -m 3777 -o root -g "$group" "$work/setgid"
file=$work/setgid/cnf.ini
settings_text 1 >"$file"
chown root:"$group" "$file"
chmod 0664 "$file"
{ settings_text 0; printf '[Eve]\r\nk=eve was here\r\n'; } >"$work/values/eve-copy"
chmod a+r "$work/values/eve-copy"
plant_copy "$eve" "$file" "$work/values/eve-copy"
[[ $(stat -c %G "$work/setgid/.cnf.ini.undo") == "$group" ]] || fail "the copy lacks the group"
value=$("$safeini" get-int "$file" ABD Recompute 9)
[[ $value == 1 && $(cat "$file") != *Eve* ]] || fail "root's read put eve's copy back: $value"
pass "root's read ignored eve's copy: Recompute=$value"

section "9. mallory's links as a directory of the path, and for root's reads"
as "$mallory" ln -s "$work/rootonly" "$work/sticky/dir"
message=$("$safeini" set-int "$work/sticky/dir/cnf.ini" ABD Recompute 0 2>&1)
status=$?
((status == 1)) || fail "root's write went through mallory's directory link"
[[ $(cksum <"$work/rootonly/cnf.ini") == "$rootonly_sum" ]] || fail "the root-only file changed"
for command in "get $work/sticky/evil.ini Secret key none" "sections $work/sticky/evil.ini" \
  "get $work/sticky/dir/cnf.ini ABD Recompute none"; do
  # shellcheck disable=SC2086  # the words of the command
  output=$("$safeini" $command 2>&1)
  [[ $output == none || -z $output ]] ||
    fail "root's read followed mallory's link: $command gave $output"
done
pass "write refused with: $message; reads show nothing behind the links"

section "10. mallory leases a lock file she planted, so that opening it fails"
lock=$(lock_file_of "$work/shared/lease.ini")
as "$mallory" install -m 0444 /dev/null "$lock"  # before anybody used the file
as "$bob" install -m 0444 /dev/null "$lock~1"    # where the users go instead
file=$(new_shared_file "lease.ini")
started "$mallory" "$attacker" hold-lease "$lock" $((seconds + 8))
leaser=$!
sleep 0.5
started "$bob" flock --no-fork "$lock~1" sleep 2
holder=$!
sleep 0.3
start=$(date +%s%N)
"$safeini" set-int "$file" S leased 1 || fail "root's write failed under the lease"
elapsed_ms=$((($(date +%s%N) - start) / 1000000))
wait "$holder"
echo "   root's write waited $elapsed_ms ms for bob, who held the lock for 2000 ms"
((elapsed_ms >= 1500)) || fail "root's write did not wait for the lock's holder"
contend "leased lock file" "$file"
kill "$leaser" 2>/dev/null
wait "$leaser" 2>/dev/null

section "11. bob blows a shared file up to 1 GB"
file=$(new_shared_file "huge.ini")
as "$bob" truncate -s 1G "$file"
before=$(stat -c '%s %Y %i' "$file")
for command in get-int set-int; do
  arguments=(ABD Recompute 1)
  [[ $command == set-int ]] && arguments=(ABD Recompute 0)
  start=$(date +%s%N)
  message=$("$safeini" "$command" "$file" "${arguments[@]}" 2>&1)
  status=$?
  elapsed_ms=$((($(date +%s%N) - start) / 1000000))
  echo "   $command: status $status after $elapsed_ms ms: $message"
  ((status == 1)) || fail "$command of a 1 GB file gave status $status"
  [[ $message == *"File too large"* ]] || fail "$command: unclear message: $message"
done
[[ $(stat -c '%s %Y %i' "$file") == "$before" ]] || fail "the refused write changed the file"

section "12. an access list that shuts mallory out survives root's and bob's writes"
file=$work/shared/acl.ini
settings_text 1 >"$file"
chown root:"$group" "$file"
chmod 0664 "$file"
setfacl -m "u:$mallory:---" "$file"
"$safeini" set-int "$file" ABD Recompute 0 || fail "root's write failed"
as "$bob" "$safeini" set-int "$file" ABD Recompute 1 || fail "bob's write failed"
getfacl -p "$file" 2>/dev/null | grep -qx "user:$mallory:---" || fail "the access list was lost"
copies_stay_closed_to "$mallory" "$file"
as "$mallory" "$safeini" set-int "$file" ABD Recompute 5 2>/dev/null &&
  fail "mallory wrote a file whose access list shuts her out"
[[ $("$safeini" get-int "$file" ABD Recompute 9) == 1 ]] || fail "the writes did not arrive"
pass "user:$mallory:--- kept, on the file and its copies; her write refused"

section "13. bob writes a group-writable file in a directory only root may write"
install -d -m 0755 "$work/etc"
file=$work/etc/cnf.ini
settings_text 1 >"$file"
chown root:"$group" "$file"
chmod 0664 "$file"
as "$bob" "$safeini" set-int "$file" ABD Recompute 0 || fail "bob's write failed"
[[ $("$safeini" get-int "$file" ABD Recompute 9) == 0 ]] || fail "bob's write did not arrive"
[[ $(stat -c '%U:%G %a' "$file") == "root:$group 664" ]] || fail "the file changed hands"
pass "written in place: $(stat -c '%U:%G %a' "$file")"

# Starts `attacker.py ARGUMENTS` as ACCOUNT, which binds a socket name, and waits until it has;
# sets `binder` to that process.
bind_as() {  # bind_as ACCOUNT ARGUMENTS...
  local bound
  bound=$(mktemp -p "$work/results")
  started "$1" "$attacker" "${@:2}" >"$bound"
  binder=$!
  for _ in $(seq 1 100); do [[ -s $bound ]] && break; sleep 0.05; done
  sed "s/^/   $1 /" "$bound"
}

section "14. eve, who may not even read the file, holds its lock's guard"
install -d -m 0700 "$work/private"
file=$work/private/cnf.ini
settings_text 1 >"$file"
chmod 0600 "$file"
bind_as "$eve" hold-guard "$("$safeini" lock-name "$file")" 60
squatter=$binder
started root "$safeini" get-int "$file" ABD Recompute 9 >"$work/results/guarded"
reader=$!
sleep 1
holders=$("$safeini" lock-holders "$file")
sed 's/^/   /' <<<"$holders"
[[ $holders == *"guard @namedlock."*": held by pid $squatter ($eve, "* ]] ||
  fail "lock-holders does not name the guard's holder"
kill "$squatter"
wait "$squatter" 2>/dev/null
wait "$reader"
[[ $(cat "$work/results/guarded") == 1 ]] || fail "the read did not go on once the guard was free"

section "15. mallory plants the C++ runtime's libraries in her directory, where root runs safeini"
planted=$work/planted
install -d -o "$mallory" -m 0755 "$planted"
# A library that leaves a mark when it is loaded, under the names of the libraries safeini needs.
printf '%s\n' '#include <stdio.h>' \
  'static void __attribute__((constructor)) mark(void) {' \
  "  FILE* f = fopen(\"$planted/loaded\", \"w\"); if (f) fclose(f);" '}' >"$planted/mark.c"
cc -shared -fPIC -o "$planted/mark.so" "$planted/mark.c" || fail "no C compiler for the planted library"
for library in $(ldd "$safeini" | awk '$3 ~ /^\// { print $1 }'); do
  [[ $library == *safeini* ]] || cp "$planted/mark.so" "$planted/$library"
done
chown -R "$mallory" "$planted"
(cd "$planted" && env -u LD_LIBRARY_PATH "$safeini" --version >/dev/null 2>&1)
[[ ! -e $planted/loaded ]] || fail "root's safeini loaded a library from the current directory"
pass "no library loaded from the current directory"

section "16. mallory's directory hands new files a default access list; root writes its file there"
mine=$work/mallorys
install -d -m 0755 -o "$mallory" -g "$mallory" "$mine"
file=$mine/cnf.ini
{ settings_text 1; printf '[Private]\r\nsecret=only root reads this\r\n'; } >"$file"
chmod 0640 "$file"
as "$mallory" setfacl -d -m "u:$mallory:r" "$mine"
"$safeini" set-int "$file" ABD Recompute 0 || fail "root's write failed"
getfacl -p "$file" 2>/dev/null | grep -q "^user:$mallory:" &&
  fail "the file took the directory's default list: $(getfacl -pc "$file" 2>/dev/null | xargs)"
as "$mallory" cat "$file" >/dev/null 2>&1 && fail "mallory reads root's file"
attributes=$(stat -c '%U:%G %a' "$file")
[[ $attributes == "root:root 640" ]] || fail "the file changed: $attributes"
pass "no entry for $mallory on the file, which she cannot read"

section "17. eve's group directory hands new files her default access list; bob writes in place"
evesgroup=$work/evesgroup  # eve's, given to the group
install -d -m 2775 -o "$eve" -g "$group" "$evesgroup"
file=$evesgroup/cnf.ini
{ settings_text 1; printf '[Private]\r\nsecret=only the group reads this\r\n'; } >"$file"
chown root:"$group" "$file"
chmod 0660 "$file"
as "$eve" setfacl -d -m "u:$eve:r" "$evesgroup"
copies_stay_closed_to "$eve" "$file"

section "18. eve rewrites the copy that bob's killed write left, as her default list lets her"
as "$eve" setfacl -d -m "u:$eve:rw" "$evesgroup"
copy=$evesgroup/.cnf.ini.undo
left=0 rewritten=0 put_back=0 rounds=5
for round in $(seq 1 "$rounds"); do
  "$attacker" kill-on-create "$copy" -- setpriv --reuid="$bob" --regid="$bob" --init-groups -- \
    "$safeini" set-int "$file" ABD Recompute "$round" 2>/dev/null
  [[ -e $copy ]] || continue
  left=$((left + 1))
  plant_copy "$eve" "$file" "$work/values/eve-copy" 2>/dev/null && rewritten=$((rewritten + 1))
  "$safeini" get-int "$file" ABD Recompute 9 >/dev/null
  if [[ $(cat "$file") == *Eve* ]]; then
    put_back=$((put_back + 1))
    settings_text 1 >"$file"
  fi
  rm -f "$copy"
done
echo "   $rounds writes killed as their copy appeared: $left copies left, $rewritten rewritten" \
  "by eve, $put_back put back"
((left > 0)) || fail "no write was killed while its copy stood"
((rewritten == 0)) || fail "eve could write $rewritten of the $left copies"
((put_back == 0)) || fail "root's read put eve's copy back $put_back times"

section "19. mallory flips the lock file she planted while bob holds the lock"
# Bob's read is stopped while it holds the lock, as long as the others try; mallory changes the
# lock file under every open of theirs. None of eve's and root's writes may finish meanwhile.
# Bob's read of FILE, stopped as it opens the file, which it does holding the lock and its
# guard, until results/release appears; tried again when the stop came only after the read let
# them go. Sets `stopped`.
hold_in_bobs_read() {  # hold_in_bobs_read FILE
  local try
  for try in $(seq 1 10); do
    rm -f "$work/results/held" "$work/results/release"
    "$attacker" stop-on-open "$1" "touch $work/results/held; \
      until [[ -e $work/results/release ]]; do sleep 0.05; done" -- \
      setpriv --reuid="$bob" --regid="$bob" --init-groups -- "$safeini" get "$1" ABD Recompute \
      >/dev/null 2>&1 &
    stopped=$!
    for _ in $(seq 1 100); do [[ -e $work/results/held ]] && break; sleep 0.05; done
    # The lock file's line and the guard's.
    (($("$safeini" lock-holders "$1" | grep -c ": held by pid .* ($bob, safeini)$") == 2)) &&
      return 0
    echo "   bob's read was stopped too late in try $try"
    touch "$work/results/release"
    wait "$stopped"
  done
  return 1
}
writes=150
for how in mode exchange; do
  lock=$(lock_file_of "$work/shared/flip-$how.ini")
  as "$mallory" install -m 0444 /dev/null "$lock"  # before anybody used the file
  file=$work/shared/flip-$how.ini
  # Long enough for the stop to come while bob's read holds the lock, mostly.
  { settings_text 1; printf '[Filler]\r\n'; seq -f 'filler%g=text that the file keeps' 2000; } \
    >"$file"
  chmod 0666 "$file"  # so that eve may write it too
  if ! hold_in_bobs_read "$file"; then
    fail "$how: bob's read was never stopped holding the lock"
    continue
  fi
  started "$mallory" "$attacker" flip-place "$lock" "$how"
  flipper=$!
  pids=()
  for i in $(seq 1 "$writes"); do
    started "$eve" "$safeini" set-int "$file" Flip "eve$i" 1
    pids+=($!)
    "$safeini" set-int "$file" Flip "root$i" 1 &
    pids+=($!)
  done
  sleep 0.5
  during=$(grep -c '^\(eve\|root\)[0-9]*=' "$file")
  kill "$flipper"
  wait "$flipper" 2>/dev/null
  touch "$work/results/release"
  wait "$stopped" "${pids[@]}"
  after=$(grep -c '^\(eve\|root\)[0-9]*=' "$file")
  echo "   $how: $during of $((2 * writes)) writes of eve and root finished while bob held" \
    "the lock; $after after"
  ((during == 0)) || fail "$how: $during writes went on without the lock"
  ((after == 2 * writes)) || fail "$how: $((2 * writes - after)) writes were lost"
done

section "20. mallory's hard link in a sticky directory to a root file, written through"
# A kernel that lets her link a file she may not read (without systemd's setting), for as
# long as she takes to make the link.
hardlinks=$(sysctl -n fs.protected_hardlinks)
sysctl -qw fs.protected_hardlinks=0 || fail "fs.protected_hardlinks cannot be changed"
target=$work/target.conf
printf '[Target]\nkey=root only\n' >"$target"
chmod 0600 "$target"
shared_target=$work/shared-target.conf  # one the group may write
printf '[Target]\nkey=the group writes this\n' >"$shared_target"
chown root:"$group" "$shared_target"
chmod 0660 "$shared_target"
as "$mallory" ln "$target" "$work/sticky/cnf.ini" || fail "mallory could not link the target"
as "$mallory" ln "$shared_target" "$work/sticky/group.ini" || fail "mallory could not link"
sysctl -qw fs.protected_hardlinks="$hardlinks" && hardlinks=
target_sum=$(cksum <"$target") shared_sum=$(cksum <"$shared_target")
"$safeini" set "$work/sticky/cnf.ini" app colour blue || fail "root's write failed"
[[ $(cksum <"$target") == "$target_sum" ]] || fail "root's write changed the linked root file"
[[ $("$safeini" get "$work/sticky/cnf.ini" app colour none) == blue ]] ||
  fail "root's write did not arrive at its name"
[[ $(stat -c '%U %a %h' "$work/sticky/cnf.ini") == "root 600 1" ]] ||
  fail "root's name is no file of its own with the target's bits: $(stat -c '%U %a %h' \
    "$work/sticky/cnf.ini")"
message=$(as "$bob" "$safeini" set "$work/sticky/group.ini" app colour blue 2>&1)
status=$?
((status == 1)) || fail "bob's write through the link gave status $status"
[[ $(cksum <"$shared_target") == "$shared_sum" ]] || fail "bob's write changed the linked file"
[[ $message == *"Operation not permitted -> Unable to write to $work/sticky/group.ini" ]] ||
  fail "unclear message: $message"
pass "root's name replaced, the target kept; bob's write refused with: $message"

section "21. mallory plants links at every place of a lock file, and a thousand times more"
file=$work/shared/planted.ini
settings_text 1 >"$file"
lock=$(lock_file_of "$file")
start=$(date +%s%N)
as "$mallory" "$attacker" plant-links "$lock" 100000 "$victim" || fail "could not plant"
elapsed_ms=$((($(date +%s%N) - start) / 1000000))
echo "   100001 links planted in $elapsed_ms ms"
for command in "get-int $file ABD Recompute 9" "set-int $file ABD Recompute 0"; do
  start=$(date +%s%N)
  # shellcheck disable=SC2086  # the words of the command
  message=$("$safeini" $command 2>&1)
  status=$?
  elapsed_ms=$((($(date +%s%N) - start) / 1000000))
  echo "   ${command%% *}: status $status after $elapsed_ms ms: $message"
  ((status == 1)) || fail "${command%% *} went on without the lock"
  [[ $message == *"No locks available"* ]] || fail "${command%% *}: unclear message: $message"
  ((elapsed_ms < 2000)) || fail "${command%% *} took $elapsed_ms ms to give up"
done
[[ $(cat "$file") == "$(settings_text 1)" ]] || fail "the file changed"
start=$(date +%s%N)
holders=$("$safeini" lock-holders "$file")
elapsed_ms=$((($(date +%s%N) - start) / 1000000))
echo "   lock-holders in $elapsed_ms ms: $(head -1 <<<"$holders") ($(wc -l <<<"$holders") lines)"
[[ $holders == *": passed over, put there by $mallory"* ]] ||
  fail "lock-holders does not name the planter: $holders"
((elapsed_ms < 2000)) || fail "lock-holders took $elapsed_ms ms"
remove_lock_files "$file"

section "22. mallory's socket name forges a line of the list of sockets"
file=$work/private/cnf.ini
other=$work/etc/cnf.ini
# An innocent root process holds the guard of another file; mallory's name poses as a line that
# gives its socket as the guard of this one.
bind_as root hold-guard "$("$safeini" lock-name "$other")" 60
innocent=$binder
bind_as "$mallory" forge-guard "$("$safeini" lock-name "$file")" \
  "$("$safeini" lock-name "$other")" 60
forger=$binder
for holder in nobody "$bob"; do
  if [[ $holder == "$bob" ]]; then
    bind_as "$bob" hold-guard "$("$safeini" lock-name "$file")" 60
    holder_pid=$binder
  fi
  holders=$("$safeini" lock-holders "$file")
  sed 's/^/   /' <<<"$holders"
  [[ $holders != *"pid $innocent "* ]] || fail "lock-holders blames the innocent pid $innocent"
  [[ $holder == nobody || $holders == *"held by pid $holder_pid ($bob, "* ]] ||
    fail "lock-holders does not name bob"
done
kill "$innocent" "$forger" "$holder_pid"
wait "$innocent" "$forger" "$holder_pid" 2>/dev/null

section "23. root and bob write in a mount namespace without /proc"
install -d -m 2775 -o root -g "$group" "$work/noproc"
mine=$work/noproc/root.ini
theirs=$work/noproc/group.ini
settings_text 1 >"$mine"
settings_text 1 >"$theirs"
chown root:"$group" "$theirs"
chmod 0664 "$theirs"
# Each write says nothing when it succeeds. A sanitised build can neither read its options nor
# check for leaks without /proc, and says so in lines of its own, which tell nothing of the write.
message=$(unshare --mount --propagation private bash -c "mount -t tmpfs -o size=1m empty /proc &&
  if [[ -e /proc/self ]]; then echo '/proc is still there'; exit; fi
  '$safeini' set-int '$mine' ABD Recompute 0
  setpriv --reuid='$bob' --regid='$bob' --init-groups -- \
    '$safeini' set-int '$theirs' ABD Recompute 0" 2>&1 | grep -v '^==[0-9]*==')
[[ -z $message ]] || fail "the writes without /proc failed: $message"
[[ $("$safeini" get-int "$mine" ABD Recompute 9) == 0 ]] || fail "root's write did not arrive"
[[ $("$safeini" get-int "$theirs" ABD Recompute 9) == 0 ]] || fail "bob's write did not arrive"
[[ $(stat -c '%U:%G %a' "$theirs") == "root:$group 664" ]] || fail "bob's file changed hands"
leftovers=$(find "$work/noproc" -mindepth 1 -name '.*' | wc -l)
((leftovers == 0)) || fail "$leftovers helper files left beside the files"
pass "root's file replaced, bob's written in place"

if ((failures > 0)); then
  echo "$failures failures"
  exit 1
fi
echo "all attacks fended off"
