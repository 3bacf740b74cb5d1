# shellcheck shell=sh
# make_numbers COUNT FILE: writes COUNT random whole numbers of 1 to 10
# digits, as many of each length, no leading zeros, one a line: the same
# numbers for the same COUNT on every run. Several awk processes write parts
# of it at once, each with its own seed, so that a file of 10^9 numbers takes
# minutes, not a quarter of an hour. Source this file; it runs nothing by
# itself.

make_numbers() { # COUNT FILE
  numbers_parts="$(nproc)"
  numbers_part=0
  while [ "$numbers_part" -lt "$numbers_parts" ]; do
    awk -v count="$(($1 / numbers_parts + (numbers_part < $1 % numbers_parts ? 1 : 0)))" \
      -v seed="$((20261222 + numbers_part))" 'BEGIN {
      srand(seed)
      for (i = 0; i < count; i++) {
        digits = 1 + int(rand() * 10)
        low = 10 ^ (digits - 1)
        printf "%.0f\n", low + int(rand() * 9 * low)
      }
    }' >"$2.part-$numbers_part" &
    numbers_part=$((numbers_part + 1))
  done
  wait
  numbers_part=0
  : >"$2"
  while [ "$numbers_part" -lt "$numbers_parts" ]; do
    cat "$2.part-$numbers_part" >>"$2"
    rm -f "$2.part-$numbers_part"
    numbers_part=$((numbers_part + 1))
  done
}
