#!/usr/bin/env bash
# virmeya-cli help: the general help and `run --help` list every macro command of the registry, and
# `COMMAND --help` answers for every command.
source "$(dirname "$0")/lib.bash"

general=$("$cli" --help) || fail "--help exit code"
script=$("$cli" run --help) || fail "run --help exit code"
# One command of each tool of the macro registry: the studio's, the saving's and the Effects page's.
for command in "open PATH" "set ИМЯ=ЗНАЧЕНИЕ" "export bmp" "jpeg-optimize PATH" "effect category=C" "catalogue КНОПКА"; do
  grep -qF -- "  $command" <<< "$general" || fail "--help does not list «$command»"
  grep -qF -- "  $command" <<< "$script" || fail "run --help does not list «$command»"
done

# Every command named in the general help has its own help.
commands=$(sed -n '/^Команды:/,/^$/p' <<< "$general" | grep -E '^  [a-z]' | awk '{print $1}')
[ -n "$commands" ] || fail "no commands in --help"
for command in $commands; do
  out=$("$cli" "$command" --help) || fail "$command --help exit code"
  grep -qF -- "virmeya-cli $command" <<< "$out" || fail "$command --help: $out"
done

[ "$failures" -eq 0 ] || exit 1
echo "help: ok"
