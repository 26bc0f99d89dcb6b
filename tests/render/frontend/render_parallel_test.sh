#!/usr/bin/env bash
# A data set split as its makers split it gives, byte for byte, the results
# of one run over the whole: GNU parallel over this machine's cores and over
# --sshlogin hosts (an ssh that runs here stands in for the hosts), a job
# array's tasks each with a chunk of the list, a run stopped halfway and run
# again with --no-clobber, and two runs over the same set at once, each
# picture with drops of its own (--seed). With --pattern each, whose drops
# depend on a picture's place in the command, a split shows other drops:
# what the comparison would catch.
source "$(dirname "$0")/lib.sh"
# GNU parallel keeps its own files in ~/.parallel.
export HOME=$work
parallel=(parallel --will-cite)
seed=(--seed 2025)

# Pictures of several sizes, planes and formats, in folders, with names a
# list must carry: a space, a quote, a newline.
mkdir -p "set/day 1" set/day2/night
picture make "set/day 1/a.png" 64 48
picture make "set/day 1/b.png" 60 40 1
picture make set/day2/c.png 56 44
convert set/day2/c.png -quality 90 set/day2/c.jpg && rm set/day2/c.png
picture make set/day2/night/d.tif 50 30
picture make set/day2/night/e.png 44 36 4
vips copy set/day2/night/e.png set/day2/night/e.webp && rm set/day2/night/e.png
picture make "set/day2/it's"$'\n'"late.png" 40 30 4
picture make set/f.png 30 30 2
picture make set/g.png 20 40
count=8

mkdir one one-each
render "${seed[@]}" --recursive --out-dir one set
[ "$status" = 0 ] && [ "$(tail -1 said)" = "$count of $count pictures written" ] ||
  fail "one run: exit $status, said '$(tail -1 said)' ($(cat err))"

# The list, and its chunks as a job array's tasks take them.
find set -type f -print0 >all.list
split -t '\0' -n l/3 -d -a 3 all.list chunk.
[ "$(ls chunk.*)" = "$(printf 'chunk.%03d\n' 0 1 2)" ] || fail "split made $(ls chunk.*)"
cat >task.sh <<TASK
#!/usr/bin/env bash
# One task of a job array: the chunk of its number.
exec "$frontend" ${seed[*]} --recursive --null --files-from "\$(printf chunk.%03d "\$SLURM_ARRAY_TASK_ID")" --out-dir "\$1"
TASK
# For --sshlogin: the host's name, then the command, which runs here as
# sshd would run it, with the login shell in SHELL: GNU parallel's wrapper on
# the host runs each job with $SHELL, and where that is unset it counts the
# job done without running it.
cat >ssh <<'SSH'
#!/usr/bin/env bash
export SHELL=$BASH
while [[ $1 == -* ]]; do shift; done
shift
[ "$1" = -- ] && shift
exec bash -c "$*"
SSH
chmod +x task.sh ssh

# how | the commands, reading all.list and writing into $out
ways=(
  "GNU parallel, three names a command, three at once|\"\${parallel[@]}\" -0 -n 3 -j 3 \"\$frontend\" \"\${seed[@]}\" --recursive --out-dir \"\$out\" <all.list"
  "GNU parallel over two hosts|\"\${parallel[@]}\" --ssh ./ssh -S 2/hostA,2/hostB --workdir . -0 -n 2 \"\$frontend\" \"\${seed[@]}\" --recursive --out-dir \"\$out\" <all.list"
  "a job array's three tasks at once|for id in 0 1 2; do SLURM_ARRAY_TASK_ID=\$id ./task.sh \"\$out\" & done; wait"
  "stopped after a chunk, run again with --no-clobber|\"\$frontend\" \"\${seed[@]}\" --recursive --null --files-from chunk.000 --out-dir \"\$out\" && \"\$frontend\" \"\${seed[@]}\" -n --recursive --out-dir \"\$out\" set"
  "two runs over the whole set at once, --no-clobber|for run in 1 2; do \"\$frontend\" \"\${seed[@]}\" -n --recursive --out-dir \"\$out\" set >run\$run.said & done; wait"
)
for c in "${ways[@]}"; do
  IFS='|' read -r name commands <<<"$c"
  out=$work/split
  rm -rf "$out" run*.said && mkdir "$out"
  eval "$commands" >said 2>err
  status=$?
  [ "$status" = 0 ] || fail "$name: exit $status ($(head -3 err))"
  diff -r one "$out" >/dev/null || fail "$name: other results than one run's: $(diff -rq one "$out" 2>&1 | head -2)"
  [ -z "$(leftovers)" ] || fail "$name: left $(leftovers)"
done
# Each picture written once between the two runs at once: what one wrote,
# the other kept.
written=0
for run in run1.said run2.said; do
  summary=$(tail -1 "$run")
  [[ $summary =~ ^([0-9]+)\ of\ $count\ pictures\ written(\;\ ([0-9]+)\ kept,\ there\ already)?$ ]] ||
    fail "two runs at once: $run said '$summary'"
  written=$((written + BASH_REMATCH[1]))
done
[ "$written" = "$count" ] || fail "two runs at once wrote $written pictures between them, not $count"
# With the drops' masks: each result keeps the mask made with it, whichever
# run put the two in place; also where the set's results made without
# masks, or its masks alone, are there already: the runs make the other
# half, and what was there stays (linked to the first run's files, so a
# file replaced shows as one link fewer).
mkdir one-masked
render "${seed[@]}" --mask --recursive --out-dir one-masked set || fail "--mask, one run: exit $status ($(cat err))"
for there in nothing results masks; do
  for round in 1 2 3; do
    rm -rf split && mkdir split
    case $there in
      results) cp -al one/. split/ ;;
      masks) (cd one-masked && find . -name '*-mask.png' -exec cp -al --parents {} ../split/ \;) ;;
    esac
    linked=$(find split -type f -links 2 -printf x | wc -c)
    [ "$there" = nothing ] || [ "$linked" = "$count" ] || fail "two runs at once with --mask: $linked files of $there there, not $count"
    for run in 1 2; do "$frontend" "${seed[@]}" --mask -n --recursive --out-dir split set >/dev/null 2>&1 & done
    wait
    diff -r one-masked split >/dev/null ||
      fail "two runs at once with --mask, $there there, round $round: $(diff -rq one-masked split 2>&1 | head -2)"
    [ "$(find split -type f -links 2 -printf x | wc -c)" = "$linked" ] ||
      fail "two runs at once with --mask, $there there, round $round: a file there was replaced"
  done
done

# --pattern each: the split's pictures get the patterns of their places in
# their own commands.
render --pattern each --recursive --out-dir one-each set || fail "--pattern each, one run: exit $status ($(cat err))"
mkdir split-each
"${parallel[@]}" -0 -n 3 "$frontend" --pattern each --recursive --out-dir split-each <all.list >said 2>err ||
  fail "--pattern each, split: exit $? ($(head -3 err))"
[ "$(diff -rq one-each split-each | wc -l)" -ge 4 ] ||
  fail "--pattern each: a split differs from one run in $(diff -rq one-each split-each | wc -l) pictures, not 4 or more"

finish
