#!/usr/bin/env bash
# Save List (Ctrl+S) in the real program onto a full disk: a 1 MiB file
# system of its own holds the list and, first with no room left, then with
# room for part of the list only, the old file stays byte for byte; with
# room again the list is saved. Needs the right to mount a tmpfs (root in
# CI); without it the test is skipped.
# Usage: e2e_fulldisk.sh PROGRAM
source "$(dirname "$0")/../support/e2e.sh"
program=$1

disk=$work/disk
mkdir "$disk"
if ! mount -t tmpfs -o size=1M,mode=0755 flickmarrow-e2e "$disk" 2>"$work/mount.err"; then
  echo "SKIP: cannot mount a tmpfs: $(cat "$work/mount.err")"
  exit 77
fi
# The program keeps its working folder on the disk: it goes first.
unmount() {
  if [[ -n $pid ]]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; pid=""; fi
  umount -l "$disk" || true
  e2e_cleanup
}
trap unmount EXIT

# 120 records with LF line ends: the program writes CRLF, so a save that
# went through changes the file.
list=$disk/list.csv
{
  echo '"Image";"Label";"Filename";"Reaction time"'
  for i in $(seq 1 120); do echo "$i;\"label $i\";\"pictures/picture-$i.jpg\";\"\""; done
} >"$list"
cp "$list" "$work/old.csv"
(($(stat -c %s "$list") > 4096)) || fail "the list fits in 4 KiB"

# Fills the disk with a file of zeros, then frees `1` bytes of it in a
# file of their own (tmpfs counts whole pages).
fill_disk() {
  rm -f "$disk/fill" "$disk/room"
  [[ $1 -eq 0 ]] || head -c "$1" /dev/zero >"$disk/room"
  dd if=/dev/zero of="$disk/fill" bs=4096 2>/dev/null || true
  rm -f "$disk/room"
  [[ $(df -B1 --output=avail "$disk" | tail -1 | tr -d ' ') -eq $1 ]] || fail "$1 bytes not free: $(df -B1 "$disk")"
}
# Ctrl+S, then Select All and Copy: the keys are handled in turn, so once
# the table is on the clipboard the save is over.
save() {
  printf 'before' | xclip -selection clipboard
  xdotool windowfocus --sync "$main" key ctrl+s
  copy_table
  until_true "[[ \$(clipboard | grep -c pictures/) -eq 120 ]]"
}

start_program "$program" "$list"
for free in 0 4096; do
  fill_disk "$free"
  save
  cmp "$work/old.csv" "$list" || fail "with $free bytes free the old list became $(stat -c %s "$list") bytes"
  [[ $(find "$disk" -mindepth 1 | sort) == "$disk/fill"$'\n'"$list" ]] || fail "left behind: $(ls -a "$disk")"
  echo "with $free bytes free the old list stayed byte for byte"
done

rm -f "$disk/fill"
save
until_true "[[ \$(tr -d '\r' <\"$list\") == \$(cat \"$work/old.csv\") ]] && ! cmp -s \"$work/old.csv\" \"$list\""
echo "with room again the list was saved"
